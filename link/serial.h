#pragma once
// The serial port driver: opens the modem port, keeps received bytes in a
// 2048-byte ring that is filled from the host whenever the driver reads or
// waits, sends with a per-byte CTS time-out, and reads and sets the modem
// lines. Time-outs count ticks of 1/18.2 s on a 16-bit counter that wraps;
// every wait blocks in the host.
#include <array>
#include <cstdint>
#include <string>

#include "platform/serialhost.h"

// Modem status bits (readModemStatus) and modem control bits (writeModemControl).
constexpr uint8_t ctsBit = 0x10;
constexpr uint8_t dcdBit = 0x80;
constexpr uint8_t dtrBit = 0x01;

struct SerialDriver {
  uint16_t portBase = 0; // base address of the open port; 0 when none or the open failed
  std::array<uint8_t, 2048> ring{};
  uint16_t ringHead = 0; // next place to store a received byte
  uint16_t ringTail = 0; // next byte to read; the ring is empty when head equals tail
};
inline SerialDriver serialDriver;

// Opens COM1-4 at the rate, 8N1, DTR and RTS on. Returns the port's base
// address (3F8h, 2F8h, 3E8h, 2E8h), or 0 for a rate that does not divide
// 115 200, a port outside 1-4, or a port that cannot be opened.
int openSerialPort(int portNumber, long baudRate);
// Why the last open failed, where the device told (busy, denied).
SerialRefusal serialPortRefusal();
// Drops the modem lines and closes the port; nothing when none was opened.
void closeSerialPort();
// True when the open port's device went away (a modem unplugged, a device
// server gone): nothing more comes from it until it is opened again.
bool serialPortLost();
// The next received byte (0-255), waiting at most timeoutTicks; -1 when none
// came. With keysToo the wait ends early, with -1, when a key or a click
// comes (it is left waiting for the caller).
int receiveByteWithin(int timeoutTicks, bool keysToo = false);
// The next received byte if one is waiting, else -1 at once.
int receiveByteNow();
// Takes the bytes waiting (the ring filled from the port first) up to the
// first SOH, STX or ETX (or, given a stop byte 0-255, up to the first of
// that), which stays, and at most `limit`: appends them to `out` and returns
// their count. Does not wait.
size_t receiveDataNow(std::string &out, size_t limit, int stopByte = -1);
// Sends the bytes in order, each within timeoutTicks of waiting for CTS and
// for the device to take it; with /C (runFlags.ignoreModemLines) CTS is not
// waited for. 0 when all went out; -1 on a time-out, when no port is open,
// or at once when the device went away (bytes sent so far stay sent). An
// empty string gives 0.
int sendBytes(const std::string &bytes, int timeoutTicks);
// Low 16 bits of the tick counter.
uint16_t tickCount();
// CTS bit 4, DCD bit 7 (0 when no port is open).
uint8_t readModemStatus();
// The modem control value: DTR bit 0, RTS bit 1, OUT2 bit 3.
uint8_t readModemControl();
void writeModemControl(uint8_t value);
