#pragma once
// The server side of the Telnet com-port option (RFC 2217) for one client:
// takes the client's bytes one by one, answering negotiations and port
// settings, and yields data bytes and line events; encodes data and
// modem-state notifications for the client.
#include <cstdint>
#include <string>

struct ComPortServer {
  long baud = 0; // as set by the client (0: never set)
  int dataSize = 8, parity = 1, stopSize = 1;
  bool dtr = true, rts = true;
  uint8_t modemStateMask = 0xFF;
  std::string reply; // bytes to send back to the client
  // Decoder state.
  int state = 0;
  uint8_t verb = 0;
  std::string sub;
  bool weWill[256] = {}, theyWill[256] = {};
};

// Results of comPortTake other than a data byte (0-255).
constexpr int comPortNothing = -1;     // a protocol byte, nothing for the line
constexpr int comPortDtrChanged = -2;  // DTR switched (see `dtr`)
constexpr int comPortStateWanted = -3; // the client asked for the modem state

// Takes one byte from the client.
int comPortTake(ComPortServer &s, uint8_t byte);
// Data for the client with FFh doubled.
std::string comPortData(const std::string &data);
// A NOTIFY-MODEMSTATE for the client: `state` (CTS 10h, DSR 20h, DCD 80h)
// with the change bits against `previous`, under the client's mask.
std::string comPortModemState(const ComPortServer &s, uint8_t state, uint8_t previous);
