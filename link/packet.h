#pragma once
// The record of one received packet and the link results, shared by the
// receiver that fills it and the mailbox writer that files it.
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

// Link results shared by the sender and the receiver; stoppedByUser: Esc (or
// a right click) while listening.
enum TransferStatus {
  stoppedByUser = -2,
  linkLost = -1,
  nothingReceived = 0,
  packetMore = 1,
  packetLast = 3
};
