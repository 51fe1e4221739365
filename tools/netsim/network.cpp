// The simulated modems and the network between them.
#include "tools/netsim/network.h"

#include <algorithm>
#include <cctype>
#include <ctime>

#include "tools/netsim/gateway.h"

namespace {

constexpr uint8_t SOH = 0x01, STX = 0x02, ETX = 0x03, CR = 0x0D;
constexpr size_t longestPacket = 4096; // a longer "packet" is noise
constexpr double packetGap = 2.0;      // seconds of silence that end a partial packet
// Further bytes of a longer line are echoed but not stored, up to the next CR.
constexpr size_t longestCommand = 256;
constexpr size_t echoLimit = 10000; // packets an echo keeps per sender

void say(Network &net, const Station &s, const std::string &text) {
  if (net.log) net.log((s.identity.empty() ? s.setup.address : s.identity) + " " + text);
}

// Lower-case digits do not count here: readPacketByte takes them for noise between packets, while
// recipientStation upper-cases its text first.
bool isHexDigit(uint8_t b) {
  return (b >= '0' && b <= '9') || (b >= 'A' && b <= 'F');
}

std::string upper(std::string text) {
  for (char &c : text) c = char(std::toupper(static_cast<unsigned char>(c)));
  return text;
}

// Readable form of a command line or answer for the log.
std::string printable(const std::string &text) {
  std::string out;
  for (unsigned char c : text) {
    if (c >= 32 && c < 127)
      out += char(c);
    else {
      static const char hex[] = "0123456789ABCDEF";
      out += "<";
      out += hex[c >> 4];
      out += hex[c & 15];
      out += ">";
    }
  }
  return out;
}

// The station whose identity is the last 8 hex digits of the recipient.
Station *recipientStation(Network &net, const std::string &recipient) {
  // Separators are skipped and a sub-address is cut off: "12:345678AB>CD" gives the digits
  // 12345678AB, and the last eight, 345678AB, are looked up. Fewer than eight digits match no
  // station.
  std::string digits;
  for (char c : upper(recipient)) {
    if (c == '>') break;
    if (isHexDigit(uint8_t(c))) digits += c;
  }
  if (digits.size() < 8) return nullptr;
  return findStation(net, digits.substr(digits.size() - 8));
}

void resetReader(Station &s) {
  s.reader = PacketReader{};
}

// The modem leaves the on-line state (the registers return to the stored
// profile when DTR drops or the line is released).
void hangUp(Network &net, Station &s, const std::string &reason, bool restoreProfile) {
  // Only the log line depends on being on line; the rest also runs in command state, so a
  // half-typed command does not survive a DTR drop.
  if (s.online) say(net, s, reason + ": hung up");
  s.online = false;
  resetReader(s);
  s.commandLine.clear();
  if (restoreProfile) s.registers = s.stored;
}

// Unlike hangUp, this leaves registers and command line alone. It sets the time at which
// networkTick may restore the carrier; a station in command state gets no message and learns of
// the loss from its next O command.
void carrierLost(Network &net, Station &s, double now) {
  s.carrier = false;
  s.carrierBackAt = now + s.setup.carrierBack;
  say(net, s, "carrier lost");
  if (s.online) {
    s.online = false;
    resetReader(s);
    s.output += s.setup.verboseNoCarrier ? "\r\nNO CARRIER\r\n" : "NO CARRIER\r\n";
    say(net, s, "> NO CARRIER");
  }
}

// The echo station keeps a sender's packets until the last one and then
// sends the whole file back, packet by packet.
void echoReceive(Network &net, Station &echo, const Packet &p, double now) {
  // The lists are kept by sender, so files that arrive interleaved from two stations do not mix. A
  // new first packet discards what an unfinished file left behind.
  std::vector<Packet> &parts = echo.echoParts[p.sender];
  if (p.startsMessage) parts.clear();
  if (parts.size() < echoLimit) parts.push_back(p);
  if (p.terminator != ETX) return;
  // The packets move to a local list first, because parts refers into the map entry and is invalid
  // once that entry is erased.
  std::vector<Packet> file = std::move(parts);
  echo.echoParts.erase(p.sender);
  say(net, echo, "echo: " + std::to_string(file.size()) + " packet(s) back to " + p.sender);
  for (const Packet &part : file) {
    Packet back;
    back.sender = echo.setup.address;
    back.recipient = part.sender;
    back.body = part.body;
    back.startsMessage = part.startsMessage;
    back.terminator = part.terminator;
    // The frame is rebuilt with the addresses swapped and the current time. The body goes back as
    // received, still escaped and with its STX, so nothing needs escaping again.
    back.bytes = back.sender + "/" + back.recipient + char(CR) + headerTimeField() + char(CR) +
                 back.body + char(back.terminator);
    routePacket(net, back, now);
  }
}

// A burst of 1 to 8 noise bytes that can neither start a packet nor look
// like the start of NO CARRIER.
std::string noise(Network &net) {
  // Each value follows from the previous state, so the same seed and the same order of calls
  // repeat the same noise.
  auto next = [&] {
    net.noiseState = net.noiseState * 1103515245u + 12345u;
    return (net.noiseState >> 16) & 0x7FFF;
  };
  std::string bytes;
  // The length is drawn once, and a rejected byte is drawn again: a first value of 13 gives 1 + 13
  // % 8 = 6 bytes, however many draws that takes.
  for (unsigned n = 1 + next() % 8; bytes.size() < n;) {
    uint8_t b = uint8_t(next());
    if (!isHexDigit(b) && b != 'N') bytes += char(b);
  }
  return bytes;
}

// Hands a packet to the station's line, with its delivery faults.
void deliver(Network &net, Station &s, const Packet &p, double now) {
  // Scripted stations take the packet at once, so the on-line check and the delivery faults below
  // concern modem stations only.
  if (s.setup.echo) {
    echoReceive(net, s, p, now);
    return;
  }
  if (s.setup.gateway) {
    gatewayReceive(net, s, p);
    return;
  }
  // A held packet is not counted yet; the fault counters see it when goOnline delivers it again.
  if (!s.online || !s.attached) {
    s.held.push_back(p);
    say(net, s, "holds a packet from " + p.sender + " until on line");
    return;
  }
  s.packetsDelivered++;
  if (s.packetsDelivered == s.setup.dropPacket) {
    say(net, s, "fault: packet " + std::to_string(s.packetsDelivered) + " dropped");
    return;
  }
  std::string bytes = p.bytes;
  // Positions count from 1 over all packets delivered, without inserted noise. After 100 bytes, a
  // 50-byte packet covers 101 to 150, so corruptByte 120 flips the lowest bit of bytes[19].
  long first = s.bytesDelivered + 1, last = s.bytesDelivered + long(bytes.size());
  if (s.setup.corruptByte >= first && s.setup.corruptByte <= last) {
    bytes[size_t(s.setup.corruptByte - first)] ^= 0x01;
    say(net, s, "fault: byte " + std::to_string(s.setup.corruptByte) + " corrupted");
  }
  s.bytesDelivered = last;
  if (s.setup.noiseBetween) {
    // The length is given because the text holds a zero byte, at which a plain C string would end.
    bytes = std::string("\r\n\0", 3) + noise(net) + bytes;
    say(net, s, "fault: line noise before the packet");
  }
  say(net, s,
      "receives " + std::to_string(bytes.size()) + " bytes from " + p.sender +
          (p.terminator == ETX ? " (ETX)" : " (SOH)"));
  // While earlier packets wait, a new one must queue too, even without a delay, or it would
  // overtake them. Its time is never before the last entry's, so networkTick need only look at the
  // front.
  if (s.setup.delayMs > 0 || !s.timed.empty()) {
    double at = now + s.setup.delayMs / 1000.0;
    if (!s.timed.empty()) at = std::max(at, s.timed.back().at);
    s.timed.push_back({at, bytes});
  } else {
    s.output += bytes;
  }
}

void goOnline(Network &net, Station &s, double now) {
  s.online = true;
  s.connectedAt = now;
  s.nextNoiseAt = now + s.setup.noiseEvery;
  resetReader(s);
  // The state is already on line here, otherwise deliver would hold each packet again. The list is
  // moved out first so that the loop does not walk a queue deliver can append to.
  std::deque<Packet> waiting = std::move(s.held);
  s.held.clear();
  for (const Packet &p : waiting) deliver(net, s, p, now);
}

std::string registerValue(const Station &s, int reg) {
  // Register 44 always reads as the configured signal; a value written to it is stored but not
  // shown.
  if (reg == 44) return std::to_string(s.setup.signal);
  auto it = s.registers.find(reg);
  return it == s.registers.end() || it->second.empty() ? "0" : it->second;
}

// Reads a decimal number at text[i]; -1 when there is none.
int number(const std::string &text, size_t &i) {
  // At most six digits are taken, so std::stoi cannot overflow: "1234567" yields 123456 and leaves
  // i on the 7.
  size_t start = i;
  while (i < text.size() && std::isdigit(static_cast<unsigned char>(text[i])) && i - start < 6) i++;
  return i == start ? -1 : std::stoi(text.substr(start, i - start));
}

// Runs one command line: answer lines, the final result, and CONNECT.
void execute(Network &net, Station &s, const std::string &line, double now) {
  std::string u = upper(line);
  size_t from = u.find_first_not_of(' ');
  if (from == std::string::npos || u.compare(from, 2, "AT") != 0) return;
  say(net, s, "< " + printable(line));
  // A mute modem ignores the command altogether: it is logged, but no register changes.
  if (s.setup.mute) return;
  std::string body = u.substr(from + 2);
  std::vector<std::string> answers;
  bool error = false, wantsOnline = false;
  // Commands run from left to right until the first error or an O. Those before an error keep
  // their effect; what follows is not looked at.
  for (size_t i = 0; i < body.size() && !error && !wantsOnline;) {
    char c = body[i++];
    if (c == ' ') continue;
    if (c == 'I') {
      int k = number(body, i);
      if ((k == 7 && !s.setup.identityByI8) || k == 8)
        answers.push_back(s.identity);
      else
        error = true;
    } else if (c == 'S') {
      int reg = number(body, i);
      if (reg < 0 || i >= body.size())
        error = true;
      else if (body[i] == '?') {
        i++;
        answers.push_back(registerValue(s, reg));
      } else if (body[i] == '=') {
        // The value runs to the next blank, so a command after it needs one: "S50=RM O" stores RM
        // and then goes on line, while "S50=RMO" stores RMO.
        size_t end = body.find(' ', ++i);
        if (end == std::string::npos) end = body.size();
        s.registers[reg] = body.substr(i, end - i);
        i = end;
      } else {
        error = true;
      }
    } else if (c == '&' && i < body.size() && (body[i] == 'W' || body[i] == 'F')) {
      if (body[i++] == 'W') {
        s.stored = s.registers;
        say(net, s, "profile stored");
      } else {
        s.registers.clear();
      }
      // The optional number, as in &W0, is read only to step over it.
      number(body, i);
    } else if (c == 'O') {
      number(body, i);
      wantsOnline = true;
    } else if (c == 'Z') {
      number(body, i);
      s.registers = s.stored;
    } else if (std::string("CEHMQVX").find(c) != std::string::npos) {
      number(body, i);
    } else if (c == '\\' && i < body.size() && std::isalpha(static_cast<unsigned char>(body[i]))) {
      i++;
      number(body, i);
    } else {
      error = true;
    }
  }
  std::string final = error ? "ERROR" : "OK";
  if (!error && wantsOnline) final = s.carrier && s.attached ? "CONNECT" : "NO CARRIER";
  // Answers gathered before an error still go out: "ATI8I3" returns the identity and then ERROR.
  for (const std::string &a : answers) s.output += "\r\n" + a + "\r\n";
  s.output += "\r\n" + final + "\r\n";
  say(net, s, "> " + final);
  // CONNECT is already in the output at this point, so packets held for the station follow it.
  if (final == "CONNECT") goOnline(net, s, now);
}

void commandByte(Network &net, Station &s, uint8_t b, double now) {
  // The echo comes before the line is run, so the echoed CR precedes the answers.
  if (!s.setup.mute) s.output += char(b); // the modem echoes what it is sent
  if (b == CR) {
    std::string line = std::move(s.commandLine);
    s.commandLine.clear();
    execute(net, s, line, now);
  } else if (b == 8 || b == 127) {
    if (!s.commandLine.empty()) s.commandLine.pop_back();
  } else if (b != '\n' && s.commandLine.size() < longestCommand) {
    s.commandLine += char(b);
  }
}

} // namespace

bool scriptedStation(const StationSetup &s) {
  return s.echo || s.gateway;
}

void routePacket(Network &net, const Packet &p, double now) {
  Station *to = recipientStation(net, p.recipient);
  if (!to) {
    if (net.log)
      net.log("no station for " + p.recipient + ": packet from " + p.sender + " dropped");
    return;
  }
  deliver(net, *to, p, now);
}

void buildNetwork(Network &net, const SimOptions &options) {
  net.stations.clear();
  net.noiseState = options.seed;
  for (const StationSetup &setup : options.stations) {
    Station s;
    s.setup = setup;
    // The address must have at least eight characters; with fewer the subtraction wraps round and
    // substr throws.
    s.identity = setup.address.substr(setup.address.size() - 8);
    s.registers[50] = setup.configured ? "RM" : "0";
    // The stored profile starts as a copy, so Z or a DTR drop brings register 50 back to its
    // configured value.
    s.stored = s.registers;
    net.stations.push_back(std::move(s));
  }
}

void stationInput(Network &net, Station &s, const std::string &bytes, double now) {
  if (scriptedStation(s.setup) || !s.dtr) return;
  for (unsigned char b : bytes) {
    // The state is tested for each byte because a command can change it midway: what follows "ATO"
    // and CR in the same input is already packet data.
    if (!s.online) {
      commandByte(net, s, b, now);
      continue;
    }
    s.onlineBytes++;
    if (readPacketByte(s.reader, b, now)) {
      Packet p = std::move(s.reader.packet);
      say(net, s, "sent " + std::to_string(p.bytes.size()) + " bytes to " + p.recipient);
      // Routing comes before the fault checks, so a packet completed by the very byte that
      // triggers a fault still gets through.
      routePacket(net, p, now);
    }
    // The count stays above the limit afterwards, so the done flag is what keeps the fault from
    // starting again.
    if (s.setup.ctsOffAfter > 0 && !s.ctsFaultDone && s.onlineBytes >= s.setup.ctsOffAfter) {
      s.ctsFaultDone = true;
      s.ctsHeldOff = true;
      s.ctsBackAt = now + s.setup.ctsOffFor;
      say(net, s, "fault: CTS held off after " + std::to_string(s.onlineBytes) + " bytes");
    }
    if (s.setup.dropCarrierAfter > 0 && !s.carrierFaultDone &&
        s.onlineBytes >= s.setup.dropCarrierAfter) {
      s.carrierFaultDone = true;
      say(net, s, "fault: carrier drops after " + std::to_string(s.onlineBytes) + " bytes");
      carrierLost(net, s, now);
      return; // the rest went out into no carrier
    }
  }
}

void stationDtr(Network &net, Station &s, bool on, double now) {
  (void)now;
  if (s.dtr == on) return;
  s.dtr = on;
  say(net, s, on ? "DTR on" : "DTR off");
  if (!on) hangUp(net, s, "DTR off", true);
}

void stationAttach(Network &net, Station &s, bool attached, double now) {
  (void)now;
  // The hang-up precedes the clearing of the output, so a new program starts in command state and
  // reads nothing left by the last one. Held packets stay for it.
  if (!attached) hangUp(net, s, "line released", true);
  s.attached = attached;
  s.dtr = true;
  s.output.clear();
  s.commandLine.clear();
  say(net, s, attached ? "line taken by a program" : "line released");
}

uint8_t stationModemState(const Station &s) {
  // 80h is the carrier, 20h is set while a program has the line, and 10h is CTS. With the carrier
  // up this gives B0h, or A0h while CTS is off.
  uint8_t state = s.carrier ? 0x80 : 0;
  if (s.attached) state |= s.setup.ctsOff || s.ctsHeldOff ? 0x20 : 0x30;
  return state;
}

void stationForceCarrier(Network &net, Station &s, bool on, double now) {
  // The flag keeps networkTick from restoring a carrier that was switched off here. Switching it
  // on acts at once, even before carrierBackAt, but the station stays in command state.
  s.carrierForcedOff = !on;
  if (!on && s.carrier) carrierLost(net, s, now);
  if (on && !s.carrier) {
    s.carrier = true;
    say(net, s, "carrier back");
  }
}

void networkTick(Network &net, double now) {
  for (Station &s : net.stations) {
    if (s.setup.gateway && now >= s.nextPollAt) {
      // The next look is counted from now, so a late tick causes one poll and not a series to
      // catch up.
      s.nextPollAt = now + s.setup.pollEvery;
      gatewayPoll(net, s, now);
    }
    while (!s.timed.empty() && s.timed.front().at <= now) {
      if (s.online && s.attached)
        s.output += s.timed.front().bytes;
      else
        say(net, s, "a delayed packet is lost: off line");
      s.timed.pop_front();
    }
    if (!s.carrier && !s.carrierForcedOff && now >= s.carrierBackAt) {
      s.carrier = true;
      say(net, s, "carrier back");
    }
    if (s.ctsHeldOff && now >= s.ctsBackAt) {
      s.ctsHeldOff = false;
      say(net, s, "CTS back");
    }
    // The done flag is shared with the byte-count fault in stationInput: whichever comes first
    // uses it up, and the carrier drops by itself only once.
    if (s.online && s.setup.dropCarrierAt > 0 && !s.carrierFaultDone &&
        now - s.connectedAt >= s.setup.dropCarrierAt) {
      s.carrierFaultDone = true;
      say(net, s, "fault: carrier drops on time");
      carrierLost(net, s, now);
    }
    if (s.online && s.setup.noiseEvery > 0 && now >= s.nextNoiseAt) {
      // Noise due while delayed packets wait is left out, not postponed; the next burst comes a
      // full interval later.
      if (s.timed.empty()) {
        s.output += noise(net);
        say(net, s, "fault: line noise");
      }
      s.nextNoiseAt = now + s.setup.noiseEvery;
    }
  }
}

double networkNextEvent(const Network &net, double now) {
  // -1 means that nothing is pending, and an overdue event counts as 0: at time 10, events at 9.5
  // and 12 give 0. The conditions below mirror those of networkTick, so a new timed event has to
  // be added in both.
  double next = -1;
  auto consider = [&](double at) {
    double in = std::max(0.0, at - now);
    if (next < 0 || in < next) next = in;
  };
  for (const Station &s : net.stations) {
    if (s.setup.gateway) consider(s.nextPollAt);
    if (!s.timed.empty()) consider(s.timed.front().at);
    if (!s.carrier && !s.carrierForcedOff) consider(s.carrierBackAt);
    if (s.ctsHeldOff) consider(s.ctsBackAt);
    if (s.online && s.setup.dropCarrierAt > 0 && !s.carrierFaultDone)
      consider(s.connectedAt + s.setup.dropCarrierAt);
    if (s.online && s.setup.noiseEvery > 0) consider(s.nextNoiseAt);
  }
  return next;
}

Station *findStation(Network &net, const std::string &name) {
  // Only the name is upper-cased, so a station whose address holds lower-case letters is not found
  // by it.
  std::string n = upper(name);
  for (Station &s : net.stations)
    if (s.setup.address == n || s.identity == n) return &s;
  return nullptr;
}

bool readPacketByte(PacketReader &r, uint8_t b, double now) {
  // After the gap the partial packet is given up, and the byte at hand is judged as a possible
  // first digit of a new one.
  if (r.state != 0 && now - r.lastByteAt > packetGap) r.state = 0;
  r.lastByteAt = now;
  Packet &p = r.packet;
  if (r.state == 0) {
    if (!isHexDigit(b)) return false; // noise between packets
    // The packet is cleared here and not on completion, so a finished one stays in the reader for
    // the caller until the next begins.
    p = Packet{};
    p.bytes = std::string(1, char(b));
    p.sender = p.bytes;
    r.state = 1;
    return false;
  }
  p.bytes += char(b);
  if (p.bytes.size() > longestPacket) {
    r.state = 0;
    return false;
  }
  switch (r.state) {
  case 1: // sender
    if (b == '/')
      r.state = 2;
    else
      p.sender += char(b);
    break;
  case 2: // recipient
    if (b == CR) {
      r.state = 3;
      r.count = 0;
    } else {
      p.recipient += char(b);
    }
    break;
  case 3: // time field
    // The field is counted, not searched for its end, since its bytes are binary; seven is the
    // length headerTimeField produces.
    if (++r.count == 7) r.state = 4;
    break;
  case 4: { // end of the header; bit 1 of the flags announces the extra field
    // The CR is already appended, so eight from the end is the first of the seven time bytes. A
    // value of 02h leads to the extra field, 00h straight to the data.
    uint8_t flags = uint8_t(p.bytes[p.bytes.size() - 8]);
    if (b != CR)
      r.state = 0;
    else
      r.state = flags & 2 ? 5 : 6;
    r.count = 0;
    break;
  }
  case 5: // extra field
    if (++r.count == 5) r.state = 6;
    break;
  default: // data
    // Content has these two values escaped, so a raw one ends the packet. It goes into bytes and
    // terminator, but not into the body.
    if (b == SOH || b == ETX) {
      p.terminator = b;
      r.state = 0;
      return true;
    }
    if (b == STX) p.startsMessage = true;
    p.body += char(b);
    break;
  }
  return false;
}

std::string headerTimeField() {
  std::time_t t = std::time(nullptr);
  std::tm local{};
  localtime_r(&t, &local);
  // Each decimal digit takes four bits: 37 becomes 3 * 16 + 7 = 55, which is 37h.
  auto bcd = [](int v) { return char((v / 10) * 16 + v % 10); };
  // The first zero byte holds the flags readPacketByte tests, so no extra field is announced. The
  // order month, day, year, hour, minute is the one mailboxHeader reads by position.
  std::string field(2, '\0');
  field += bcd(local.tm_mon + 1);
  field += bcd(local.tm_mday);
  field += bcd(local.tm_year % 100);
  field += bcd(local.tm_hour);
  field += bcd(local.tm_min);
  return field;
}
