#pragma once
// Reception while on line: reads the packets that the network delivers byte
// by byte with time-outs, recognises the modem's NO CARRIER report, decodes
// the header and the escaped data, and files every packet in the sender's
// mailbox (the last one of a message also in the log).
#include <string>

#include "link/packet.h"

inline ReceivedPacket receivedPacket;
// The trace file (/T) while a transfer run has it open, else 0.
inline int traceHandle = 0;

// Waits for a packet and reads it into receivedPacket: 3 or 1 by its
// terminator, 0 when no packet began within 2.5 s, -1 on NO CARRIER (also a
// NO CARRIER line inside a packet that the silence behind it cuts), -2 when
// the user pressed Esc (the keyboard is looked at every half second). Stray
// bytes and broken packets (a gap, a bad time field, a field longer than two
// packets) are dropped without ending the wait, nor making it longer; a
// broken packet (or one cut by NO CARRIER or Esc) whose sender was read
// closes that sender's message as cut, since it now misses a piece.
int receivePacket();
// Reads and files packets until receivePacket gives 0, -1 or -2; returns that.
// Behind a packet of an item being sent (`itemGoingOut`), a stop request (a
// signal, the terminal gone) does not end the listening, so that the item
// finishes, nor within a packet, which is read to its end; Esc typed at the
// keyboard still does.
int receiveIncoming(bool itemGoingOut = false);
// Replaces each DLE and the byte after it by (that byte - 20h); a DLE in the
// last place stays.
std::string decodeEscapes(const std::string &data);
