#pragma once
// Sending one queued file while on line: the address-and-time header, the
// escaped data stream framed into packets of at most 490 bytes, listening
// after every packet, and the ",S" log line of a file sent.
#include <cstddef>
#include <string>

// Control bytes of the link.
constexpr char SOH = 0x01;
constexpr char STX = 0x02;
constexpr char ETX = 0x03;
constexpr char CR = 0x0D;
constexpr char DLE = 0x10;

// Longest packet, header and terminator included.
constexpr int maxPacketLength = 490;

// What sendJob gives for an item that is done without a packet going out.
constexpr int nothingSent = 1;
// What sendJob gives when the file was cut short while it was read
// (rewritten meanwhile): what went out of it ends without ETX, so that the
// receiver drops it, and the item stays pending, to go out again whole.
constexpr int fileChanged = 2;
// Sends filePath to destination (both upper case, without blanks). 0 when the
// item went out, nothingSent when it is done without a packet (a missing or
// empty file, one passed over with a log line), fileChanged, -1 when the link
// failed, -2 when the user pressed Esc while listening after a packet; the
// item is logged as sent only with 0 or for an empty file.
int sendJob(const std::string &destination, const std::string &filePath);
// Logs an item that is passed over because its file cannot be sent: the
// file part of its job line and the reason (a message).
void logUnsent(const std::string &destination, int reason, const std::string &filePath);
// The header repeated before every packet of an item: own and destination
// digits, CR, two zero bytes, month, day, year, hour, minute in packed BCD, CR.
std::string buildHeader(const std::string &destination);
// Replaces each SOH, STX, ETX and DLE by DLE and (byte + 20h).
std::string escapeData(const std::string &bytes);
// The place of the first SOH, STX or ETX (with dleToo also DLE) among the n
// bytes, or n when there is none.
size_t findControlByte(const char *bytes, size_t n, bool dleToo);
// Writes the character code at line 1, column 80 in the menu bar colours:
// 26 while sending, 27 while receiving, a blank when idle.
void showLinkActivity(int mark);
