#pragma once
// The client side of the Telnet com-port option (RFC 2217) apart from the
// socket (private to platform/): decodes what the server sends into data
// bytes, negotiation answers and the server's reports on the port, and
// encodes our data and requests. rfc2217.cpp puts it on a TCP connection.
#include <cstddef>
#include <cstdint>
#include <string>

struct ComPortClient {
  std::string data; // decoded data bytes not yet read, from dataPos on
  size_t dataPos = 0;
  std::string toServer; // encoded bytes waiting for the socket
  // What the server reported.
  bool refused = false; // it will not speak the com-port option
  long ackBaud = -1;    // -1 until the server answered the setting
  int ackDataSize = -1, ackParity = -1, ackStopSize = -1;
  uint8_t modemState = 0; // CTS 10h, DSR 20h, RI 40h, DCD 80h and the delta bits
  bool modemStateSeen = false;
  // Options agreed, and our own requests (so that their answers are not echoed).
  bool weWill[256] = {}, theyWill[256] = {}, askedWill[256] = {}, askedDo[256] = {};
  // Decoder state.
  int state = 0;
  uint8_t verb = 0;
  std::string sub; // the subnegotiation being read (at most 64 bytes kept)
};

// Takes one byte from the server: data goes to `data`, answers to
// negotiations to `toServer`, port reports to the fields above.
void comPortClientTake(ComPortClient &c, uint8_t byte);
// The same for n bytes: runs of data between FFh bytes are taken whole.
void comPortClientTakeAll(ComPortClient &c, const uint8_t *bytes, size_t n);
// Queues our own WILL/WONT/DO/DONT for an option.
void comPortClientNegotiate(ComPortClient &c, uint8_t verb, uint8_t option);
// Queues a com-port command with its value (FFh doubled).
void comPortClientCommand(ComPortClient &c, uint8_t code, const std::string &value);
// Queues the data bytes up to and including the first FFh (doubled), or all
// n when there is none; returns the count queued.
size_t comPortClientDataRun(ComPortClient &c, const uint8_t *bytes, size_t n);
