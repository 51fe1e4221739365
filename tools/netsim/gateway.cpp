// The scripted gateway station on its shared directory.
#include "tools/netsim/gateway.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <system_error>

namespace fs = std::filesystem;

namespace {

constexpr char SOH = 0x01, STX = 0x02, ETX = 0x03, CR = 0x0D, DLE = 0x10;
constexpr size_t longestPacket = 490;
constexpr size_t shortestRecord = 20; // shorter: the mailbox file is damaged
constexpr size_t headerScan = 60;     // the header line's CR lies within these bytes
constexpr char cutMark = '-';         // over a record's first data byte: a packet of it was lost
const std::string denyName = "TZR_DENY.$$$";
const std::string badNameChars = " *+,/;<=>?|\":\\";

void say(Network &net, const Station &gw, const std::string &text) {
  if (net.log) net.log(gw.identity + " gateway: " + text);
}

std::string upper(std::string text) {
  for (char &c : text) c = char(std::toupper(static_cast<unsigned char>(c)));
  return text;
}

std::string hexDigits(const std::string &address) {
  std::string digits;
  for (char c : address) {
    if (c == '>') break;
    if (std::isxdigit(static_cast<unsigned char>(c))) digits += c;
  }
  return digits;
}

// The text without blanks and control characters, upper-cased (as Corvanel
// reads a job line).
std::string cleanField(const std::string &text) {
  std::string out;
  for (unsigned char c : text)
    if (c > ' ') out += char(std::toupper(c));
  return out;
}

std::string readFile(const fs::path &path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), {}};
}

// Writes the bytes as the whole new content of path: a hidden file beside it
// takes them first and then replaces it, so that a full disk leaves the old
// file as it was and no part of a new one. False when they could not go.
bool writeWhole(const fs::path &path, const std::string &bytes) {
  fs::path part = path.parent_path() / ("." + path.filename().string() + ".part");
  bool written = false;
  {
    std::ofstream out(part, std::ios::binary | std::ios::trunc);
    written = bool(out << bytes) && out.flush();
  }
  std::error_code ec;
  if (written) fs::rename(part, path, ec);
  if (written && !ec) return true;
  fs::remove(part, ec);
  return false;
}

// The entry of dir whose name equals name in any case, or an empty path.
fs::path findEntry(const fs::path &dir, const std::string &name) {
  std::error_code ec;
  for (const fs::directory_entry &e : fs::directory_iterator(dir, ec))
    if (upper(e.path().filename().string()) == upper(name)) return e.path();
  return {};
}

// The host file of a job line's path ("\DIR\NAME", a drive letter allowed)
// on the drive whose root is root; empty when it is missing or would leave
// the drive.
fs::path jobFilePath(const fs::path &root, std::string dosPath) {
  if (dosPath.size() >= 2 && dosPath[1] == ':') dosPath.erase(0, 2);
  fs::path at = root;
  size_t start = 0;
  while (start <= dosPath.size()) {
    size_t end = std::min(dosPath.find('\\', start), dosPath.size());
    std::string part = dosPath.substr(start, end - start);
    start = end + 1;
    if (part.empty()) continue;
    if (part == "." || part == "..") return {};
    at = findEntry(at, part);
    if (at.empty()) return {};
  }
  return fs::is_regular_file(at) ? at : fs::path();
}

// "DD.MM.YY,hh:mm:ss," of the local time, as a log line starts.
std::string logStamp() {
  std::time_t t = std::time(nullptr);
  std::tm local{};
  localtime_r(&t, &local);
  char text[32];
  std::strftime(text, sizeof text, "%d.%m.%y,%H:%M:%S,", &local);
  return text;
}

void appendLog(const Station &gw, const std::string &text) {
  fs::path log = findEntry(gw.setup.gatewayDir, "VEXA.LOG");
  if (log.empty()) log = fs::path(gw.setup.gatewayDir) / "VEXA.LOG";
  std::ofstream(log, std::ios::binary | std::ios::app) << logStamp() << text << "\r\n";
}

std::string escape(const std::string &bytes) {
  std::string out;
  for (char c : bytes) {
    if (c == SOH || c == STX || c == ETX || c == DLE) {
      out += DLE;
      out += char(c + 0x20);
    } else {
      out += c;
    }
  }
  return out;
}

std::string unescape(const std::string &data) {
  std::string out;
  for (size_t i = 0; i < data.size(); i++) {
    if (data[i] == DLE && i + 1 < data.size())
      out += char(static_cast<unsigned char>(data[++i]) - 0x20);
    else if (data[i] != STX)
      out += data[i];
  }
  return out;
}

// Sends one item and logs it (before its packets go, so that an echo that
// comes straight back is logged after it). False for a missing file.
bool sendItem(Network &net, Station &gw, const std::string &destination, const std::string &file,
              double now) {
  fs::path path = jobFilePath(gw.setup.driveRoot, file);
  if (path.empty() || !std::ifstream(path)) {
    say(net, gw, "job: no file " + file + " to read, line marked done");
    return false;
  }
  std::string name = file.substr(file.find_last_of("\\:") + 1);
  std::vector<std::string> packets =
      gatewayPackets(gw.setup.address, destination, name, readFile(path), headerTimeField());
  long bytes = 0;
  for (const std::string &packet : packets) bytes += long(packet.size());
  appendLog(gw, gw.setup.address + "," + destination + ",S " + std::to_string(bytes));
  say(net, gw,
      "sends " + file + " to " + destination + " (" + std::to_string(packets.size()) +
          " packet(s), " + std::to_string(bytes) + " bytes)");
  for (const std::string &packet : packets) {
    PacketReader reader;
    for (unsigned char b : packet)
      if (readPacketByte(reader, b, now)) routePacket(net, reader.packet, now);
  }
  return true;
}

// Writes "!" over the first byte of the job line at offset.
void markDone(const fs::path &job, size_t offset) {
  std::fstream f(job, std::ios::binary | std::ios::in | std::ios::out);
  f.seekp(std::streamoff(offset));
  f.put('!');
}

uint32_t lengthAt(const std::string &bytes, size_t at) {
  uint32_t v = 0;
  for (int i = 3; i >= 0; i--) v = v << 8 | static_cast<unsigned char>(bytes[at + size_t(i)]);
  return v;
}

std::string lengthBytes(uint32_t v) {
  return {char(v), char(v >> 8), char(v >> 16), char(v >> 24)};
}

// The header line of a message's first packet: sender, recipient, date and
// time from the packet's time field, each followed by a comma.
std::string mailboxHeader(const Packet &p) {
  size_t at = p.bytes.find(CR) + 1;
  auto bcd = [&](size_t i) {
    unsigned v = static_cast<unsigned char>(p.bytes[at + i]);
    return std::string{char('0' + v / 16), char('0' + v % 16)};
  };
  return p.sender + "," + p.recipient + "," + bcd(3) + "." + bcd(2) + "." + bcd(4) + "," + bcd(5) +
         ":" + bcd(6) + ",";
}

// Files the packet's data in the mailbox bytes: a first packet (or one without
// an open record) starts a record with length 0 and the header line; the last
// one sets the record's length. A length that points past the end is cut back
// to it, a stub of fewer than four bytes at the end is overwritten.
void fileInMailbox(std::string &box, const Packet &p, const std::string &data) {
  size_t at = 0, open = std::string::npos;
  while (at + 4 <= box.size()) {
    uint32_t length = lengthAt(box, at);
    if (length == 0) {
      open = at;
      break;
    }
    if (length > box.size() - at - 4) {
      box.replace(at, 4, lengthBytes(uint32_t(box.size() - at - 4)));
      at = box.size();
      break;
    }
    at += 4 + length;
  }
  if (open == std::string::npos) box.resize(at);
  if (p.startsMessage || open == std::string::npos) {
    if (open != std::string::npos)
      box.replace(open, 4, lengthBytes(uint32_t(box.size() - open - 4)));
    open = box.size();
    box += lengthBytes(0) + mailboxHeader(p);
  }
  box += data;
  if (p.terminator == ETX) box.replace(open, 4, lengthBytes(uint32_t(box.size() - open - 4)));
}

// Where a message's file field ("\NAME" or "\SUB\NAME") is written; empty for
// a field that names no file.
fs::path messageTarget(const Station &gw, const std::string &field) {
  size_t last = field.rfind('\\');
  if (last == std::string::npos || last > 3) return {};
  std::string name = upper(field.substr(last + 1));
  bool bad =
      name.empty() || name == "." || name == ".." ||
      std::any_of(name.begin(), name.end(), [](char c) {
        return static_cast<unsigned char>(c) < '!' || badNameChars.find(c) != std::string::npos;
      });
  if (bad) return {};
  if (name.starts_with("TZR") || name.starts_with("VEXA") || name.ends_with(".MMR"))
    name = denyName;
  fs::path dir = gw.setup.gatewayDir;
  std::string rest = field.substr(field[0] == '\\' ? 1 : 0);
  size_t slash = rest.find('\\');
  std::string sub = slash == std::string::npos ? "" : rest.substr(0, slash);
  bool plain = !sub.empty() && std::all_of(sub.begin(), sub.end(), [](char c) {
    return std::isalnum(static_cast<unsigned char>(c));
  });
  fs::path subDir = plain ? findEntry(dir, sub) : fs::path();
  if (!subDir.empty() && fs::is_directory(subDir)) dir = subDir;
  fs::path existing = findEntry(dir, name);
  return existing.empty() ? dir / name : existing;
}

// Writes out every complete message of the mailbox bytes that is not done
// yet and marks it done (00h over its first data byte). True when every
// record is done (or the file is damaged beyond them), so it can go.
bool writeOutMessages(Network &net, const Station &gw, std::string &box) {
  for (size_t at = 0; at + 4 <= box.size();) {
    uint32_t length = lengthAt(box, at);
    if (length == 0) return false; // a message still arriving
    if (length < shortestRecord || length > box.size() - at - 4) {
      say(net, gw, "a damaged mailbox record is dropped");
      return true;
    }
    std::string data = box.substr(at + 4, length);
    size_t cr = data.substr(0, headerScan).find(CR);
    if (data[0] == cutMark)
      say(net, gw, "a message that lost a packet: skipped");
    else if (data[0] != '\0' && cr == std::string::npos)
      say(net, gw, "a message without header: skipped");
    if (data[0] != '\0' && data[0] != cutMark && cr != std::string::npos) {
      std::array<std::string, 5> fields;
      std::string head = data.substr(0, cr);
      for (size_t i = 0, start = 0; i < fields.size(); i++) {
        size_t comma = i + 1 < fields.size() ? head.find(',', start) : std::string::npos;
        fields[i] = head.substr(start, comma == std::string::npos ? comma : comma - start);
        start = comma == std::string::npos ? head.size() : comma + 1;
      }
      fs::path target = messageTarget(gw, fields[4]);
      if (target.empty()) {
        say(net, gw, "a message from " + fields[0] + " names no file: skipped");
      } else {
        if (!writeWhole(target, data.substr(cr + 1))) {
          say(net, gw, "cannot write " + target.string() + ": the message stays");
          return false;
        }
        say(net, gw, "wrote " + target.filename().string() + " from " + fields[0]);
      }
      box[at + 4] = '\0';
    }
    at += 4 + length;
  }
  return true;
}

// Marks the open record of the mailbox file as cut, in place (one byte, so
// that a full disk cannot stop it): a packet of its message was lost.
void cutOpenRecord(const fs::path &path) {
  std::string box = readFile(path);
  for (size_t at = 0; at + 4 < box.size(); at += 4 + lengthAt(box, at)) {
    if (lengthAt(box, at) != 0) continue;
    std::fstream f(path, std::ios::binary | std::ios::in | std::ios::out);
    f.seekp(std::streamoff(at + 4));
    f.put(cutMark);
    return;
  }
}

} // namespace

std::string gatewayMailboxName(const std::string &sender) {
  return sender.substr(sender.size() - std::min<size_t>(sender.size(), 8)) + ".MMR";
}

std::vector<std::string> gatewayPackets(const std::string &sender, const std::string &destination,
                                        const std::string &name, const std::string &content,
                                        const std::string &timeField) {
  std::vector<std::string> packets;
  if (content.empty()) return packets;
  std::string header = hexDigits(sender) + "/" + hexDigits(destination) + CR + timeField + CR;
  std::string pending(1, STX);
  size_t sub = destination.find('>');
  if (sub != std::string::npos) pending += "\\" + destination.substr(sub + 1);
  pending += "\\" + name + CR + escape(content) + ETX;
  const size_t limit = longestPacket - header.size();
  while (pending.size() >= limit) {
    size_t n = limit;
    if (pending[n - 2] == DLE) n--; // never part an escape from its byte
    packets.push_back(header + pending.substr(0, n - 1) + SOH);
    pending.erase(0, n - 1);
  }
  packets.push_back(header + pending);
  return packets;
}

void gatewayPoll(Network &net, Station &gw, double now) {
  fs::path job = findEntry(gw.setup.gatewayDir, "VEXA.JOB");
  if (job.empty()) return;
  std::string bytes = readFile(job);
  for (size_t start = 0; start < bytes.size();) {
    size_t end = bytes.find_first_of("\r\n", start);
    if (end == std::string::npos) break; // a line still being written
    std::string line = bytes.substr(start, end - start);
    size_t comma = line.find(',');
    if (comma != std::string::npos && line.substr(0, comma) > "0" && line.substr(comma + 1) > "!") {
      sendItem(net, gw, cleanField(line.substr(0, comma)), cleanField(line.substr(comma + 1)), now);
      markDone(job, start);
    }
    start = end + 1;
    if (bytes[end] == '\r' && start < bytes.size() && bytes[start] == '\n') start++;
  }
}

void gatewayReceive(Network &net, Station &gw, const Packet &p) {
  std::string tail = p.sender.substr(p.sender.size() - std::min<size_t>(p.sender.size(), 8));
  bool fileable = tail.size() == 8 && std::all_of(tail.begin(), tail.end(), [](char c) {
                    return std::isalnum(static_cast<unsigned char>(c));
                  });
  if (!fileable) {
    say(net, gw, "a packet from " + p.sender + " cannot be filed: dropped");
    return;
  }
  fs::path path = findEntry(gw.setup.gatewayDir, gatewayMailboxName(p.sender));
  if (path.empty()) path = fs::path(gw.setup.gatewayDir) / gatewayMailboxName(upper(p.sender));
  std::string box = readFile(path);
  fileInMailbox(box, p, unescape(p.body));
  if (p.terminator == ETX) {
    appendLog(gw, p.sender + "," + p.recipient + ",R");
    if (writeOutMessages(net, gw, box)) {
      std::error_code ec;
      fs::remove(path, ec);
      return;
    }
  }
  if (writeWhole(path, box)) return;
  say(net, gw, "cannot file a packet from " + p.sender + " in " + path.string() + ": dropped");
  cutOpenRecord(path);
}
