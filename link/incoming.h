#pragma once
// Reception while on line: reads the packets that the network delivers byte
// by byte with time-outs, recognises the modem's NO CARRIER report, decodes
// the header and the escaped data, and files every packet in the sender's
// mailbox (the last one of a message also in the log).
#include <string>

// One received packet as the state machine leaves it.
struct ReceivedPacket {
  std::string sender;         // the bytes before "/"
  std::string recipient;      // the bytes between "/" and CR
  std::string flagBytes;      // the first two bytes of the time field
  std::string dateText;       // DD.MM.YY from the time field
  std::string timeText;       // HH:MM from the time field
  std::string extraField;     // the four kept bytes of the extra field, or empty
  std::string data;           // STX removed; escaped until receiveIncoming decodes it
  bool startsMessage = false; // an STX was seen in this packet
  int terminator = 0;         // 1 (SOH) or 3 (ETX)
};
inline ReceivedPacket receivedPacket;
// The trace file (/T) while a transfer run has it open, else 0.
inline int traceHandle = 0;

// Link results shared by the sender and the receiver; stoppedByUser: Esc (or
// a right click) while listening.
enum TransferStatus {
  stoppedByUser = -2,
  linkLost = -1,
  nothingReceived = 0,
  packetMore = 1,
  packetLast = 3
};

// Waits for a packet and reads it into receivedPacket: 3 or 1 by its
// terminator, 0 when 2.5 s passed without any byte, -1 on NO CARRIER (also a
// NO CARRIER line inside a packet that the silence behind it cuts), -2 when
// the user pressed Esc (the keyboard is looked at every half second). Stray
// bytes and broken packets (a gap, a bad time field, a field longer than two
// packets) are dropped without ending the wait.
int receivePacket();
// Reads and files packets until receivePacket gives 0, -1 or -2; returns that.
int receiveIncoming();
// Replaces each DLE and the byte after it by (that byte - 20h); a DLE in the
// last place stays.
std::string decodeEscapes(const std::string &data);
