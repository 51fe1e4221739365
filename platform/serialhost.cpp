// The one open serial port: picks the backend for COMn, keeps the modem
// control value and keeps hostWait watching the port's descriptor.
#include "platform/serialhost.h"

#include <cstdlib>
#include <poll.h>

#include "platform/clock.h"
#include "platform/input.h"
#include "platform/serialport.h"
#include "platform/video.h"

namespace {

std::unique_ptr<SerialBackend> port;
ScriptedPort *scripted = nullptr;
uint8_t control = 0;
int watched = -1;
SerialRefusal refusal = SerialRefusal::none; // why the last open failed

// Registers the backend's current descriptor (a lost connection has none, so
// hostWait never spins on a dead socket).
void watchPort() {
  int fd = port ? port->descriptor() : -1;
  if (fd != watched) {
    hostWatchDescriptor(fd);
    watched = fd;
  }
}

// The device of COMn: CORVANEL_COMn, else /dev/ttyS(n-1).
std::string deviceOf(int n) {
  std::string name = "CORVANEL_COM" + std::to_string(n);
  const char *value = std::getenv(name.c_str());
  if (value && *value) return value;
  return "/dev/ttyS" + std::to_string(n - 1);
}

} // namespace

bool waitReadable(int fd, int timeoutMs) {
  pollfd p{fd, POLLIN, 0};
  if (fd >= 0 && poll(&p, 1, hostClockVirtual() ? 0 : timeoutMs) > 0) return true;
  if (fd < 0 || hostClockVirtual()) hostSleepMs(timeoutMs); // the virtual clock advances
  return false;
}

bool waitWritable(int fd, int timeoutMs) {
  pollfd p{fd, POLLOUT, 0};
  if (fd >= 0 && poll(&p, 1, timeoutMs) > 0 && (p.revents & POLLOUT)) return true;
  if (fd < 0 || hostClockVirtual()) hostSleepMs(timeoutMs);
  return false;
}

bool hostSerialOpen(int n, long baud) {
  hostSerialClose();
  refusal = SerialRefusal::none;
  if (n < 1 || n > 4 || baud <= 0) return false;
  static bool cleanupRegistered = false;
  if (!cleanupRegistered) {
    std::atexit(hostSerialClose);
    cleanupRegistered = true;
  }
  if (scripted) {
    port = openScriptedPort(*scripted, n, baud);
  } else {
    const std::string device = deviceOf(n);
    const std::string scheme = "rfc2217://";
    if (device.compare(0, scheme.size(), scheme) == 0)
      port = openRfc2217Port(device.substr(scheme.size()), baud, refusal);
    else
      port = openTtyPort(device, baud, refusal);
  }
  control = port ? 0x03 : 0;
  watchPort();
  return port != nullptr;
}

SerialRefusal hostSerialRefusal() {
  return refusal;
}

void hostSerialClose() {
  port.reset();
  control = 0;
  watchPort();
}

bool hostSerialIsOpen() {
  return port != nullptr;
}

bool hostSerialLost() {
  return port && !port->connected();
}

size_t hostSerialRead(uint8_t *buffer, size_t capacity) {
  if (!port || capacity == 0) return 0;
  size_t n = port->read(buffer, capacity);
  watchPort();
  return n;
}

size_t hostSerialWrite(const uint8_t *bytes, size_t count) {
  if (!port || count == 0) return 0;
  size_t n = port->write(bytes, count);
  watchPort();
  return n;
}

bool hostSerialWait(int timeoutMs, bool keysToo) {
  videoFlush();
  if (!port) {
    hostSleepMs(timeoutMs);
    return false;
  }
  // With keys the input's wait watches the port's descriptor; the backend
  // first takes what it holds already and what the wait let in.
  bool ready = port->wait(keysToo ? 0 : timeoutMs);
  if (!ready && keysToo) {
    hostWait(timeoutMs);
    ready = port->wait(0);
  }
  watchPort();
  return ready;
}

bool hostSerialWaitWritable(int timeoutMs) {
  if (!port) {
    hostSleepMs(timeoutMs);
    return false;
  }
  bool ready = port->waitWritable(timeoutMs);
  watchPort();
  return ready;
}

uint8_t hostSerialModemStatus() {
  if (!port) return 0;
  uint8_t status = port->modemStatus();
  watchPort();
  return status;
}

void hostSerialSetControl(uint8_t mcr) {
  if (!port) return;
  control = mcr;
  port->setControl(mcr);
  watchPort();
}

uint8_t hostSerialControl() {
  return port ? control : 0;
}

void hostSerialUseScripted(ScriptedPort *script) {
  hostSerialClose();
  scripted = script;
}
