#pragma once
// The host side of the serial port: COM1-COM4 are the devices named by
// CORVANEL_COM1 ... CORVANEL_COM4 (default /dev/ttyS0 ... /dev/ttyS3), either a
// tty (raw 4800 8N1, non-blocking, UUCP lock and TIOCEXCL, modem lines by ioctl;
// a device without modem lines reports CTS and DCD on) or rfc2217://HOST:PORT
// (Telnet com-port option). Only one port is open at a time.
#include <cstddef>
#include <cstdint>

// Opens COM`port` at `baud` 8N1 with DTR and RTS on. False when the device is
// missing, busy (locked) or cannot be set up.
bool hostSerialOpen(int port, long baud);
// Drops DTR and RTS, releases the lock and closes. Idempotent.
void hostSerialClose();
bool hostSerialIsOpen();
// Reads what is waiting, without blocking; returns the count (0: nothing,
// also after the peer closed).
size_t hostSerialRead(uint8_t* buffer, size_t capacity);
// Writes one byte without blocking; false when the device cannot take it now.
bool hostSerialWrite(uint8_t byte);
// Modem status in the UART's bit layout: CTS 10h, DSR 20h, RI 40h, DCD 80h.
uint8_t hostSerialModemStatus();
// DTR (bit 0) and RTS (bit 1) as in the UART's modem control register.
void hostSerialSetControl(uint8_t mcr);
uint8_t hostSerialControl();
