// The serial port driver over the host's serial layer. The ring stands where
// the PC's receive interrupt put its bytes: it is filled from the host port
// when it is empty and a byte is wanted, and never overwrites unread bytes
// (what does not fit stays in the host's buffer).
#include "link/serial.h"

#include <algorithm>
#include <cstring>

#include "frame/errors.h"
#include "frame/paths.h"
#include "link/outgoing.h"
#include "platform/clock.h"
#include "platform/serialhost.h"

namespace {

constexpr uint16_t ringMask = 2047;
constexpr int portBases[5] = {0, 0x3F8, 0x2F8, 0x3E8, 0x2E8};
constexpr double ticksPerSecond = 1193180.0 / 65536.0;

int ringCount() {
  return (serialDriver.ringHead - serialDriver.ringTail) & ringMask;
}

// Moves waiting host bytes into the free part of the ring (at most 2047
// unread), straight into its one or two free stretches.
void fillRing() {
  SerialDriver &d = serialDriver;
  if (d.portBase == 0 || !hostSerialIsOpen()) return;
  for (int part = 0; part < 2; part++) {
    size_t room = size_t(ringMask - ringCount());
    size_t stretch = std::min(room, d.ring.size() - d.ringHead); // up to the ring's end
    if (stretch == 0) return;
    size_t n = hostSerialRead(&d.ring[d.ringHead], stretch);
    d.ringHead = uint16_t((d.ringHead + n) & ringMask);
    if (n < stretch) return;
  }
}

// The count of the n bytes before the first `stop`, or n.
size_t runBefore(const char *bytes, size_t n, char stop) {
  const void *found = std::memchr(bytes, stop, n);
  return found ? size_t(static_cast<const char *>(found) - bytes) : n;
}

// Ticks left until the deadline, as a signed 16-bit difference.
int ticksLeft(uint16_t deadline) {
  return int16_t(uint16_t(deadline - tickCount()));
}

// Milliseconds that cover a number of ticks.
int ticksToMs(int ticks) {
  return msCovering(ticks / ticksPerSecond);
}

} // namespace

int openSerialPort(int portNumber, long baudRate) {
  if (baudRate <= 0 || 115200 % baudRate != 0) return 0;
  serialDriver.portBase = 0;
  serialDriver.ringHead = serialDriver.ringTail = 0;
  if (portNumber < 1 || portNumber > 4) return 0;
  if (!hostSerialOpen(portNumber, baudRate)) return 0;
  closeSerialHook = closeSerialPort;
  serialDriver.portBase = uint16_t(portBases[portNumber]);
  writeModemControl(0x0B); // DTR, RTS and OUT2 on
  return serialDriver.portBase;
}

void closeSerialPort() {
  if (serialDriver.portBase == 0) return;
  hostSerialClose();
}

SerialRefusal serialPortRefusal() {
  return hostSerialRefusal();
}

bool serialPortLost() {
  return serialDriver.portBase != 0 && hostSerialLost();
}

int receiveByteNow() {
  SerialDriver &d = serialDriver;
  if (d.ringHead == d.ringTail) {
    fillRing();
    if (d.ringHead == d.ringTail) return -1;
  }
  uint8_t b = d.ring[d.ringTail];
  d.ringTail = (d.ringTail + 1) & ringMask;
  return b;
}

size_t receiveDataNow(std::string &out, size_t limit, int stopByte) {
  SerialDriver &d = serialDriver;
  if (d.ringHead == d.ringTail) fillRing();
  size_t taken = 0;
  while (taken < limit && d.ringHead != d.ringTail) {
    // The stretch up to the ring's end or its head, then the rest.
    size_t end = d.ringHead > d.ringTail ? d.ringHead : d.ring.size();
    size_t n = std::min(end - d.ringTail, limit - taken);
    const char *at = reinterpret_cast<const char *>(&d.ring[d.ringTail]);
    size_t k = stopByte < 0 ? findControlByte(at, n, false) : runBefore(at, n, char(stopByte));
    out.append(at, k);
    taken += k;
    d.ringTail = uint16_t((d.ringTail + k) & ringMask);
    if (k < n) break;
  }
  return taken;
}

int receiveByteWithin(int timeoutTicks, bool keysToo) {
  int b = receiveByteNow(); // a byte waiting needs no clock
  if (b >= 0) return b;
  uint16_t deadline = uint16_t(tickCount() + timeoutTicks);
  for (;;) {
    int left = ticksLeft(deadline);
    if (left <= 0 || serialDriver.portBase == 0) return -1;
    if (!hostSerialWait(ticksToMs(left), keysToo) && (keysToo || ticksLeft(deadline) <= 0))
      return -1;
    b = receiveByteNow();
    if (b >= 0) return b;
  }
}

int sendBytes(const std::string &bytes, int timeoutTicks) {
  const uint8_t *data = reinterpret_cast<const uint8_t *>(bytes.data());
  for (size_t sent = 0; sent < bytes.size();) {
    // The device takes as many bytes as it can at once; the time-out limits
    // each wait for it to take the next one.
    uint16_t deadline = uint16_t(tickCount() + timeoutTicks);
    for (;;) {
      // A device that went away takes nothing more: no use waiting for it.
      if (serialDriver.portBase == 0 || !hostSerialIsOpen() || hostSerialLost()) return -1;
      // With /C the modem's CTS is not waited for (a 3-wire cable, or a
      // device server behind which every line reads off).
      bool clear = runFlags.ignoreModemLines || (hostSerialModemStatus() & ctsBit);
      size_t n = clear ? hostSerialWrite(data + sent, bytes.size() - sent) : 0;
      if (n > 0) {
        sent += n;
        break;
      }
      // CTS off: look again a tick later; the device's buffer full: wait
      // until it drains, a tick at most. A device that never takes a byte
      // ends the wait too, so a dead line cannot hang the program.
      int left = ticksLeft(deadline);
      if (left <= 0) return -1;
      if (clear)
        hostSerialWaitWritable(ticksToMs(1));
      else
        hostSleepMs(ticksToMs(1));
    }
  }
  return 0;
}

uint16_t tickCount() {
  return hostTicks();
}

uint8_t readModemStatus() {
  return hostSerialModemStatus();
}

uint8_t readModemControl() {
  return hostSerialControl();
}

void writeModemControl(uint8_t value) {
  hostSerialSetControl(value);
}
