// The mailbox files: appending received packets as records, reading records.
#include "mailstore/mailbox.h"

#include <algorithm>
#include <array>

#include "frame/messages.h"
#include "frame/paths.h"
#include "link/incoming.h"
#include "platform/dosfs.h"
#include "platform/dosname.h"
#include "ui/boxes.h"
#include "ui/dirsvc.h"

namespace {

constexpr int minRecordLength = 20; // shorter: the file is damaged
constexpr int headerScan = 60;      // the header line's CR lies within these bytes
constexpr int minHeaderEnd = 30;    // 1-based place of that CR at the least

// Reads up to four bytes at offset as a signed little-endian number; false
// when fewer than four bytes are there.
bool readLength(int file, long offset, int32_t &length) {
  unsigned char b[4];
  dosSeek(file, offset);
  if (dosRead(file, b, 4) != 4) return false;
  length =
      int32_t(uint32_t(b[0]) | uint32_t(b[1]) << 8 | uint32_t(b[2]) << 16 | uint32_t(b[3]) << 24);
  return true;
}

void writeLength(int file, long offset, int32_t length) {
  uint32_t v = uint32_t(length);
  char b[4] = {char(v), char(v >> 8), char(v >> 16), char(v >> 24)};
  dosSeek(file, offset);
  dosWrite(file, b, 4);
}

// The header line in front of a message's first data.
std::string headerLine(const ReceivedPacket &p) {
  return p.sender + "," + p.recipient + "," + p.dateText + "," + p.timeText + ",";
}

// The sender, recipient, date, time and file fields of a header line: each
// ends at the next comma, the split stops after the fifth.
std::array<std::string, 5> splitHeader(const std::string &line) {
  std::array<std::string, 5> fields;
  size_t start = 0;
  for (auto &field : fields) {
    size_t comma = line.find(',', start);
    field = line.substr(start, comma == std::string::npos ? std::string::npos : comma - start);
    if (comma == std::string::npos) break;
    start = comma + 1;
  }
  return fields;
}

// True when the file field names a file: a backslash within its first four
// characters and behind the last one a name of allowed characters.
bool validFileField(const std::string &field) {
  size_t slash = field.rfind('\\');
  if (slash == std::string::npos || slash > 3) return false;
  std::string name = field.substr(slash + 1);
  if (name.empty() || name == "." || name == "..") return false;
  return std::all_of(name.begin(), name.end(), [](char ch) {
    return (unsigned char)ch >= '!' && invalidNameChars.find(ch) == std::string::npos;
  });
}

bool isPlainName(const std::string &text) {
  return !text.empty() && std::all_of(text.begin(), text.end(), [](char ch) {
    return (ch >= '0' && ch <= '9') || (ch >= 'A' && ch <= 'Z') || (ch >= 'a' && ch <= 'z');
  });
}

bool nameTaken(const std::string &path) {
  return fileExists(path) || directoryExists(path);
}

// A name the file layer can hold in dir for a received one that it cannot:
// characters it does not allow become "_", the name and the extension (from
// the last dot) are cut to 8 and 3 characters, a device name gets a "_"
// behind it. When that name is taken, "~1" to "~99" at the end of the name
// part make a new one, so nothing is overwritten unasked.
std::string substituteName(const std::string &dir, const std::string &received) {
  std::string name, extension;
  size_t dot = received.rfind('.');
  for (size_t i = 0; i < received.size(); i++) {
    char ch = received[i];
    if (ch >= 'a' && ch <= 'z') ch = char(ch - 32); // the 8.3 view is upper case
    if (i != dot)
      (dot != std::string::npos && i > dot ? extension : name) += dosNameCharacter(ch) ? ch : '_';
  }
  name = name.substr(0, 8);
  extension = extension.substr(0, 3);
  if (name.empty()) name = "_";
  if (dosIsDeviceName(name)) name += "_";
  std::string tail = extension.empty() ? "" : "." + extension;
  std::string candidate = name + tail;
  for (int n = 1; n <= 99 && nameTaken(dir + candidate); n++) {
    std::string number = "~" + std::to_string(n);
    candidate = name.substr(0, 8 - number.size()) + number + tail;
  }
  return candidate;
}

// Where a valid file field is written: a sub-directory is kept only when it
// is plain letters and digits and exists under the program directory. A name
// that the file layer cannot hold, or that of a directory, is replaced by a
// substitute; receivedName then keeps the name as it came.
void resolveTarget(std::string field, MessageInfo &info) {
  if (!field.empty() && field[0] == '\\') field.erase(0, 1);
  std::string dir = paths.programDir, name = field;
  size_t slash = field.find('\\');
  if (slash != std::string::npos) {
    std::string sub = field.substr(0, slash);
    if (isPlainName(sub) && directoryExists(paths.programDir + sub)) dir += sub + "\\";
    name = field.substr(slash + 1);
  }
  info.receivedName.clear();
  if (!dosNameUsable(name) || directoryExists(dir + name)) {
    info.receivedName = name;
    name = substituteName(dir, name);
  }
  info.targetPath = dir + name;
}

} // namespace

std::string mailboxPath(const std::string &sender) {
  size_t n = std::min<size_t>(sender.size(), 8);
  return paths.programDir + sender.substr(sender.size() - n) + "." + paths.mailboxExtension;
}

void appendToMailbox(const ReceivedPacket &packet, int status) {
  std::string path = mailboxPath(packet.sender);
  lastFileName = path;
  int file = dosOpen(path, fileExists(path) ? DosMode::ReadWrite : DosMode::Write);
  long size = dosFileSize(file);
  // Walk the chain to its end or to the open record. A length that points
  // outside the file is cut back to the end of the file, so that the chain
  // ends there; a stub of fewer than four bytes at the end is overwritten.
  long offset = 0;
  int32_t length = 1;
  while (offset < size && length > 0) {
    if (!readLength(file, offset, length)) {
      size = offset;
      break;
    }
    if (length < 0 || length > size - offset - 4) {
      writeLength(file, offset, int32_t(size - offset - 4));
      offset = size;
      length = 1;
    } else if (length > 0) {
      offset += 4 + length;
    }
  }
  std::string data = packet.data;
  if (packet.startsMessage || offset >= size) {
    if (offset < size) writeLength(file, offset, int32_t(size - offset - 4));
    data = headerLine(packet) + data;
    offset = size;
    writeLength(file, offset, 0);
    size += 4;
  }
  if (status == packetLast)
    writeLength(file, offset, int32_t(size + long(data.size()) - offset - 4));
  dosSeek(file, size);
  dosWrite(file, data);
  dosClose(file);
}

RecordResult readMailboxRecord(int file, int32_t &position) {
  long size = dosFileSize(file);
  int32_t length = 0;
  if (!readLength(file, position, length)) return recordDamaged;
  if (length == 0) return recordOpen;
  long dataStart = long(position) + 4;
  if (length < minRecordLength || length > size - dataStart) return recordDamaged;
  std::string head(size_t(std::min(length, int32_t(headerScan))), '\0');
  dosSeek(file, dataStart);
  head.resize(dosRead(file, head.data(), head.size()));
  int32_t next = int32_t(dataStart + length);
  if (!head.empty() && head[0] == '\0') {
    position = next;
    return recordSkipped;
  }
  size_t cr = head.find('\r');
  int c = cr == std::string::npos ? 0 : int(cr) + 1;
  std::array<std::string, 5> fields = splitHeader(head.substr(0, c > 0 ? size_t(c - 1) : 0));
  if (c < minHeaderEnd || head[0] < '0' || head[0] > 'F' || !validFileField(fields[4])) {
    position = next;
    showError(msg(70));
    return recordSkipped;
  }
  messageInfo.sender = fields[0];
  messageInfo.recipient = fields[1];
  messageInfo.dateText = fields[2];
  messageInfo.timeText = fields[3];
  resolveTarget(fields[4], messageInfo);
  messageInfo.recordPosition = position;
  messageInfo.bodyPosition = int32_t(dataStart + c);
  messageInfo.bodyLength = length - c;
  return recordReady;
}
