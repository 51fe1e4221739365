#pragma once
// The port backends behind serialhost.h (private to platform/): a tty, an
// RFC 2217 connection and the tests' scripted port. A backend is open while it
// exists; its destructor drops DTR and RTS and releases the device.
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

#include "platform/serialhost.h"

class SerialBackend {
public:
  virtual ~SerialBackend() = default;
  // Non-blocking read of waiting data bytes; 0 when none.
  virtual size_t read(uint8_t *buffer, size_t capacity) = 0;
  // Non-blocking write of as many of the bytes as can be taken now; the count.
  virtual size_t write(const uint8_t *bytes, size_t count) = 0;
  // Blocks until data is waiting or timeoutMs has passed.
  virtual bool wait(int timeoutMs) = 0;
  // Blocks until the device can take more bytes or timeoutMs has passed.
  virtual bool waitWritable(int timeoutMs) = 0;
  // CTS 10h, DSR 20h, RI 40h, DCD 80h.
  virtual uint8_t modemStatus() = 0;
  // DTR bit 0, RTS bit 1.
  virtual void setControl(uint8_t mcr) = 0;
  // Descriptor that becomes readable with data, or -1 (none, or gone).
  virtual int descriptor() const = 0;
  // False once the device went away (unplugged, its connection closed).
  virtual bool connected() const = 0;
};

// Each returns nullptr when the port cannot be opened and set up, and sets
// `refusal` when another program holds the device (or, for a tty, it is not
// ours to open).
std::unique_ptr<SerialBackend> openTtyPort(const std::string &device, long baud,
                                           SerialRefusal &refusal);
std::unique_ptr<SerialBackend> openRfc2217Port(const std::string &hostAndPort, long baud,
                                               SerialRefusal &refusal);
std::unique_ptr<SerialBackend> openScriptedPort(ScriptedPort &script, int port, long baud);

// Blocks until fd is readable or timeoutMs has passed (fd -1: just sleeps).
// Under the virtual clock it only looks, and the clock advances.
bool waitReadable(int fd, int timeoutMs);
// Blocks until fd can take bytes or timeoutMs has passed (fd -1: just
// sleeps). The wait is real under the virtual clock too, as a device drains
// in real time; that clock then moves on by the time-out if it stayed full.
bool waitWritable(int fd, int timeoutMs);
