// Reception of packets while on line and their filing by sender.
#include "link/incoming.h"

#include <algorithm>

#include "frame/messages.h"
#include "frame/paths.h"
#include "link/outgoing.h"
#include "link/serial.h"
#include "mailstore/jobqueue.h"
#include "mailstore/mailbox.h"
#include "mailstore/outcome.h"
#include "platform/dosfs.h"
#include "ui/boxes.h"
#include "ui/input.h"
#include "ui/screen.h"

namespace {

constexpr int firstByteTicks = 45;
constexpr int packetByteTicks = 18;
constexpr int carrierSecondTicks = 6;
constexpr int drainTicks = 9;
// The rest of the modem's NO CARRIER line is read for 2 s at the most, and
// no more bytes than the line brings in that time.
constexpr int drainLimitTicks = 36;
constexpr int drainLimitBytes = 960;
constexpr size_t timeFieldLength = 7;
constexpr int keyPollTicks = 9; // Esc is seen within half a second
constexpr int noByte = -3;      // readTraced: nothing came in time
// No field of a packet that a sender frames can be longer than a packet; a
// longer one (a stream without a terminator) is dropped like a broken packet.
constexpr size_t longestField = 2 * maxPacketLength;

uint16_t lastKeyPoll = 0;             // when the keyboard was last looked at
bool listeningWithinItem = false;     // receiveIncoming behind a packet being sent
bool packetArriving = false;          // the rest of a begun packet is being read
int takenWithoutClock = 0;            // bytes taken since the clock was last read
constexpr int bytesWithoutClock = 64; // fewer than 9 ticks' worth at 4800 baud
// The last bytes read, for a NO CARRIER line before a silence: a ring of
// the last 14 (CR LF NO CARRIER CR LF) and the count of all.
constexpr size_t lastBytesKept = 14;
char lastBytes[lastBytesKept];
size_t bytesRead = 0;

// True when the last bytes read are a line "NO CARRIER" (and its CR LF): the
// modem has left the on-line state, although the line came where a packet
// was being read (the carrier went while the packet arrived).
bool noCarrierLast() {
  std::string t;
  for (size_t i = bytesRead - std::min(bytesRead, lastBytesKept); i < bytesRead; i++)
    t += lastBytes[i % lastBytesKept];
  while (!t.empty() && (t.back() == '\r' || t.back() == '\n')) t.pop_back();
  const std::string line = "NO CARRIER";
  if (!t.ends_with(line)) return false;
  char before = t.size() > line.size() ? t[t.size() - line.size() - 1] : '\n';
  return before == '\r' || before == '\n';
}

// True when a stop request (a signal, the terminal gone) is to wait: behind a
// packet of an item being sent, so that the item finishes, and within a
// packet, so that a message arriving loses no piece to it (its later packets
// reach the next run).
bool stopWaits() {
  return (listeningWithinItem || packetArriving) && endRequested();
}

// True when Esc or a right click came since the last look; the key is taken.
bool userStops() {
  lastKeyPoll = tickCount();
  if (!stopKeyPolled() || stopWaits()) return false;
  input.KeyBuffer.clear();
  return true;
}

// Bytes read: kept among the last ones and written to the trace file (/T).
void keepRead(const char *bytes, size_t n) {
  size_t skipped = n > lastBytesKept ? n - lastBytesKept : 0; // not among the last
  bytesRead += skipped;
  for (size_t i = skipped; i < n; i++) lastBytes[bytesRead++ % lastBytesKept] = bytes[i];
  if (runFlags.traceReceived && traceHandle > 0 && n > 0) dosWrite(traceHandle, bytes, n);
}

int taken(int b) {
  char c = char(b);
  keepRead(&c, 1);
  return b;
}

// The next byte within the time-out (written to the trace file with /T);
// when none came noByte, or linkLost when a NO CARRIER line came last;
// stoppedByUser for Esc: the keyboard is looked at every 9 ticks while bytes
// arrive, and the wait for a byte ends for a key or a click. Bytes already
// waiting are taken without reading the clock for each; it is read at least
// every 64 bytes.
int readTraced(int timeoutTicks) {
  if (++takenWithoutClock < bytesWithoutClock) {
    int b = receiveByteNow();
    if (b >= 0) return taken(b);
  }
  takenWithoutClock = 0;
  uint16_t start = tickCount();
  for (;;) {
    if (uint16_t(tickCount() - lastKeyPoll) >= keyPollTicks && userStops()) return stoppedByUser;
    int left = timeoutTicks - uint16_t(tickCount() - start);
    if (left <= 0) return noCarrierLast() ? linkLost : noByte;
    // A stop request that waits leaves every wait for input returning at
    // once: the byte is then awaited alone.
    bool keysToo = !stopWaits();
    int b = receiveByteWithin(left, keysToo);
    if (b >= 0) return taken(b);
    if (keysToo && userStops()) return stoppedByUser;
  }
}

// Adds a byte to a packet field, and the bytes of the field already waiting
// behind it at once: up to the byte that ends the field (`stop`; for the
// data, -1: SOH, STX or ETX). False when the field is full.
bool addToField(std::string &field, char c, int stop) {
  if (field.size() >= longestField) return false;
  field += c;
  size_t n = receiveDataNow(field, longestField - field.size(), stop);
  keepRead(field.data() + field.size() - n, n);
  return true;
}

bool isHexDigit(int b) {
  return (b >= '0' && b <= '9') || (b >= 'A' && b <= 'F');
}

bool isLetterOrDigit(char c) {
  return (c >= '0' && c <= '9') || (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z');
}

// The two characters of a packed BCD byte.
std::string bcdText(char b) {
  uint8_t v = uint8_t(b);
  return {char('0' + v / 16), char('0' + v % 16)};
}

// Reads and drops the rest of the modem's NO CARRIER line until a gap of 9
// ticks, within bounds, so that a line that goes on cannot hold us.
void drainModemLine() {
  uint16_t start = tickCount();
  for (int n = 0; n < drainLimitBytes && uint16_t(tickCount() - start) < drainLimitTicks; n++)
    if (readTraced(drainTicks) < 0) return;
}

// Waits for the first byte of a packet until the listening period ends: the
// byte, 0 when the period ends first, -1 when the modem reports NO CARRIER,
// stoppedByUser for Esc. Bytes that cannot start a packet (CR, LF, NUL,
// noise, the end of a modem line) are passed over, so that a NO CARRIER
// behind them is still seen; they do not make the period longer, so that a
// line that never falls silent cannot hold the transfer.
int firstPacketByte(uint16_t periodEnd) {
  showNotice(msg(102));
  showMousePointer();
  int result = 0;
  for (;;) {
    int left = int16_t(uint16_t(periodEnd - tickCount()));
    int b = left > 0 ? readTraced(left) : noCarrierLast() ? linkLost : noByte;
    if (b == 'N') {
      int second = readTraced(carrierSecondTicks);
      if (second == 'O') {
        drainModemLine();
        result = linkLost;
        break;
      }
      if (second >= 0 || second == noByte) continue; // the "N" and the byte after it are dropped
      b = second;
    }
    if (b < 0 || isHexDigit(b)) {
      result = b == noByte ? nothingReceived : b;
      break;
    }
  }
  hideMousePointer();
  closeWindow();
  return result;
}

// Reads the rest of a packet after its first byte: 1 or 3 by its
// terminator, 0 for a gap, a bad time field or a field too long, -1 for a
// gap behind a NO CARRIER line, stoppedByUser for Esc. senderWhole tells
// whether the sender was read up to its "/".
int readPacketBody(bool &senderWhole) {
  ReceivedPacket &p = receivedPacket;
  senderWhole = false;
  std::string timeField;
  int state = 0, count = 0;
  for (;;) {
    int b = readTraced(packetByteTicks);
    if (b < 0) return b == noByte ? nothingReceived : b;
    char c = char(b);
    switch (state) {
    case 0:
      if (c == '/') {
        state = 1;
        senderWhole = true;
      } else if (!addToField(p.sender, c, '/')) {
        return nothingReceived;
      }
      break;
    case 1:
      if (c == CR)
        state = 2;
      else if (!addToField(p.recipient, c, CR))
        return nothingReceived;
      break;
    case 2:
      timeField += c;
      if (timeField.size() == timeFieldLength) state = 3;
      break;
    case 3:
      if (c != CR) return nothingReceived;
      state = (uint8_t(timeField[0]) & 2) ? 4 : 5;
      count = 0;
      break;
    case 4:
      if (++count < 5)
        p.extraField += c;
      else
        state = 5;
      break;
    default:
      if (c == STX) {
        p.startsMessage = true;
      } else if (c == SOH || c == ETX) {
        p.dateText =
            bcdText(timeField[3]) + "." + bcdText(timeField[2]) + "." + bcdText(timeField[4]);
        p.timeText = bcdText(timeField[5]) + ":" + bcdText(timeField[6]);
        p.flagBytes = timeField.substr(0, 2);
        p.terminator = c;
        return c;
      } else if (!addToField(p.data, c, -1)) {
        return nothingReceived;
      }
    }
  }
}

// A sender whose last 8 characters name a mailbox file.
bool senderFileable(const std::string &sender) {
  if (sender.size() < 8) return false;
  for (size_t i = sender.size() - 8; i < sender.size(); i++)
    if (!isLetterOrDigit(sender[i])) return false;
  return true;
}

} // namespace

int receivePacket() {
  bytesRead = 0;
  // The listening period: 45 ticks, which stray bytes and broken packets do
  // not extend.
  uint16_t periodEnd = uint16_t(tickCount() + firstByteTicks);
  for (;;) {
    // A stop request that let a packet finish ends the listening behind it,
    // also on a line that never falls silent.
    if (endRequested() && !listeningWithinItem) return stoppedByUser;
    int first = firstPacketByte(periodEnd);
    if (first <= 0) return first;
    receivedPacket = ReceivedPacket{};
    receivedPacket.sender = std::string(1, char(first));
    showLinkActivity(27);
    showNotice(msg(103));
    showMousePointer();
    bool senderWhole = false;
    packetArriving = true;
    int status = readPacketBody(senderWhole);
    packetArriving = false;
    hideMousePointer();
    showLinkActivity(' ');
    closeWindow();
    // A packet lost from a message that is arriving leaves a hole in it.
    if (status < packetMore && senderWhole && senderFileable(receivedPacket.sender))
      cutOpenMessage(receivedPacket.sender);
    // A broken packet is dropped; the listening goes on.
    if (status != nothingReceived) return status;
  }
}

std::string decodeEscapes(const std::string &data) {
  std::string out;
  out.reserve(data.size());
  size_t run = 0; // start of the bytes that pass unchanged
  for (size_t i = data.find(DLE); i != std::string::npos && i + 1 < data.size();
       i = data.find(DLE, run)) {
    out.append(data, run, i - run);
    out += char(uint8_t(data[i + 1]) - 0x20);
    run = i + 2;
  }
  return out.append(data, run, std::string::npos);
}

int receiveIncoming(bool itemGoingOut) {
  listeningWithinItem = itemGoingOut;
  int status;
  while ((status = receivePacket()) > nothingReceived) {
    receivedPacket.data = decodeEscapes(receivedPacket.data);
    if (!senderFileable(receivedPacket.sender)) continue;
    appendToMailbox(receivedPacket, status);
    if (status == packetLast) {
      appendLogEntry(receivedPacket.sender, receivedPacket.recipient, "R");
      noteMessageReceived();
    }
  }
  listeningWithinItem = false;
  return status;
}
