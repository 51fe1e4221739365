// Reception of packets while on line and their filing by sender.
#include "link/incoming.h"

#include "frame/messages.h"
#include "frame/paths.h"
#include "link/outcome.h"
#include "link/outgoing.h"
#include "link/serial.h"
#include "mailstore/jobqueue.h"
#include "mailstore/mailbox.h"
#include "platform/dosfs.h"
#include "ui/boxes.h"
#include "ui/input.h"
#include "ui/screen.h"

namespace {

constexpr int firstByteTicks = 45;
constexpr int packetByteTicks = 18;
constexpr int carrierSecondTicks = 6;
constexpr int drainTicks = 9;
constexpr size_t timeFieldLength = 7;

// The next byte within the time-out, written to the trace file with /T.
int readTraced(int timeoutTicks) {
  int b = receiveByteWithin(timeoutTicks);
  if (b >= 0 && runFlags.traceReceived && traceHandle > 0) {
    char c = char(b);
    dosWrite(traceHandle, &c, 1);
  }
  return b;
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

// Waits for the first byte of a packet: the byte, 0 when none (or a
// non-hex byte) came, -1 when the modem reports NO CARRIER.
int firstPacketByte() {
  showNotice(msg(102));
  showMousePointer();
  int b = readTraced(firstByteTicks);
  hideMousePointer();
  closeWindow();
  if (b < 0) return 0;
  if (b == 'N' && readTraced(carrierSecondTicks) == 'O') {
    while (readTraced(drainTicks) >= 0) {
    }
    return linkLost;
  }
  return isHexDigit(b) ? b : 0;
}

// Reads the rest of a packet after its first byte: 1 or 3 by its
// terminator, 0 for a gap or a bad time field.
int readPacketBody() {
  ReceivedPacket &p = receivedPacket;
  std::string timeField;
  int state = 0, count = 0;
  for (;;) {
    int b = readTraced(packetByteTicks);
    if (b < 0) return nothingReceived;
    char c = char(b);
    switch (state) {
    case 0:
      if (c == '/')
        state = 1;
      else
        p.sender += c;
      break;
    case 1:
      if (c == CR)
        state = 2;
      else
        p.recipient += c;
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
      } else {
        p.data += c;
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
  int first = firstPacketByte();
  if (first <= 0) return first;
  receivedPacket = ReceivedPacket{};
  receivedPacket.sender = std::string(1, char(first));
  showLinkActivity(27);
  showNotice(msg(103));
  showMousePointer();
  int status = readPacketBody();
  hideMousePointer();
  showLinkActivity(' ');
  closeWindow();
  return status;
}

std::string decodeEscapes(const std::string &data) {
  std::string out;
  out.reserve(data.size());
  for (size_t i = 0; i < data.size(); i++) {
    if (data[i] == DLE && i + 1 < data.size())
      out += char(uint8_t(data[++i]) - 0x20);
    else
      out += data[i];
  }
  return out;
}

int receiveIncoming() {
  for (;;) {
    int status = receivePacket();
    if (status == nothingReceived || status == linkLost) return status;
    receivedPacket.data = decodeEscapes(receivedPacket.data);
    if (!senderFileable(receivedPacket.sender)) continue;
    appendToMailbox(receivedPacket, status);
    if (status == packetLast) {
      appendLogEntry(receivedPacket.sender + "," + receivedPacket.recipient + ",R");
      noteMessageReceived();
    }
  }
}
