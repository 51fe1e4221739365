#pragma once
// The host side of the serial port: COM1-COM4 are the devices named by
// CORVANEL_COM1 ... CORVANEL_COM4 (default /dev/ttyS0 ... /dev/ttyS3), either a
// tty (raw 8N1, non-blocking, UUCP lock and TIOCEXCL, modem lines by ioctl;
// a device without modem lines reports CTS and DCD on) or rfc2217://HOST:PORT
// (Telnet com-port option). Only one port is open at a time. While the port is
// open its descriptor is registered with hostWatchDescriptor, so hostWait
// wakes for received data. Tests can install a scripted port instead.
#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

// Opens COM`port` at `baud` 8N1 with DTR and RTS on (an open port is closed
// first). False when the port number is not 1-4, the device is missing, busy
// (locked), not ours to use, not a tty, refuses the settings, or nothing
// answers at the address.
bool hostSerialOpen(int port, long baud);
// Why the last hostSerialOpen failed, where the device told: busy when
// another program holds it (its UUCP lock names a live process, or it is in
// exclusive use), denied when this user has no right to open it.
enum class SerialRefusal { none, busy, denied };
SerialRefusal hostSerialRefusal();
// Drops DTR and RTS, releases the lock and closes. Idempotent.
void hostSerialClose();
bool hostSerialIsOpen();
// True when the open port's device went away (a modem unplugged, the device
// server's connection closed): it stays unusable until opened again.
bool hostSerialLost();
// Reads what is waiting, without blocking; returns the count (0: nothing,
// also after the peer closed).
size_t hostSerialRead(uint8_t *buffer, size_t capacity);
// Writes without blocking as many of the bytes as the device takes now;
// returns that count (0 when it takes none, or is gone).
size_t hostSerialWrite(const uint8_t *bytes, size_t count);
// Blocks until received data is waiting or timeoutMs has passed; with
// keysToo a key or a click (any input that wakes hostWait) ends it as well.
// Flushes the video buffer first. True when data is waiting.
bool hostSerialWait(int timeoutMs, bool keysToo = false);
// Blocks until the device can take more bytes or timeoutMs has passed.
bool hostSerialWaitWritable(int timeoutMs);
// Modem status in the UART's bit layout: CTS 10h, DSR 20h, RI 40h, DCD 80h;
// 0 when no port is open or the connection is gone.
uint8_t hostSerialModemStatus();
// DTR (bit 0) and RTS (bit 1) as in the UART's modem control register; the
// other bits are kept and read back but drive nothing.
void hostSerialSetControl(uint8_t mcr);
uint8_t hostSerialControl();

// A scripted port for tests. While one is installed, every COM port opens it
// instead of a device; waits then advance the virtual clock.
struct ScriptedPort {
  bool present = true;           // false: opening fails (missing or busy device); set
                                 // while open, the device goes away for that opening
  uint8_t status = 0x90;         // modem status: CTS and DCD on
  bool writable = true;          // false: no byte is taken (a stuck device)
  std::string incoming;          // bytes the port delivers, oldest first
  int bytesPerSecond = 0;        // 0: all at once; else one byte per read, as a line brings
                                 // them, each moving the virtual clock on
  std::string written;           // every byte the program wrote
  std::vector<uint8_t> controls; // every modem control value set
  int openedPort = 0;
  long openedBaud = 0;
  bool isOpen = false;
  long reads = 0; // read calls: a spinning wait shows as thousands
  // Called after each byte written, to answer like a modem.
  std::function<void(ScriptedPort &)> onWrite;
  // Called before the modem status is read, to change the lines as time passes.
  std::function<void(ScriptedPort &)> onStatus;
  // Called before each read, to change the port as time passes.
  std::function<void(ScriptedPort &)> onRead;
};
// Installs the scripted port (nullptr: real devices again).
void hostSerialUseScripted(ScriptedPort *script);
