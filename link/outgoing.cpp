// Framing of one queued file into packets and sending them while on line.
#include "link/outgoing.h"

#include <algorithm>
#include <bit>
#include <cstdint>
#include <cstring>

#include "frame/config.h"
#include "frame/messages.h"
#include "frame/paths.h"
#include "link/incoming.h"
#include "link/serial.h"
#include "mailstore/jobqueue.h"
#include "mailstore/outcome.h"
#include "platform/clock.h"
#include "platform/dosfs.h"
#include "platform/error.h"
#include "ui/boxes.h"
#include "ui/colours.h"
#include "ui/screen.h"
#include "ui/strutil.h"

namespace {

constexpr int ticksPerByte = 180;
// The line of the notice of the file being sent: above the notices of the
// listening behind each packet, so that both are in sight.
constexpr int sendingLine = 9;
constexpr size_t blockSize = 1024;
constexpr size_t readAheadSize = 32 * blockSize;

constexpr uint64_t everyByte = 0x0101010101010101; // a byte value in every byte
constexpr uint64_t highBits = everyByte * 0x80;

bool isControlByte(uint8_t b, bool dleToo) {
  return uint8_t(b - 1) < 3 || (dleToo && b == uint8_t(DLE));
}

// The word with the high bit of each of its bytes that is SOH, STX or ETX
// (with dleToo also DLE) set, and no other bit. Each sum stays within its
// byte, as only the seven low bits of every byte are added.
uint64_t controlBytesIn(uint64_t word, bool dleToo) {
  uint64_t low = word & ~highBits;
  uint64_t found = (low + everyByte * 0x7F) & ~(low + everyByte * 0x7C) & ~word; // 01h-03h
  if (dleToo) {
    uint64_t other = word ^ (everyByte * uint8_t(DLE)); // zero where a DLE is
    found |= ~(((other & ~highBits) + everyByte * 0x7F) | other);
  }
  return found & highBits;
}

// The place in memory order of the first byte of a word whose high bit is
// set in `marks` (not 0).
size_t firstMarkedByte(uint64_t marks) {
  bool littleEndian = std::endian::native == std::endian::little;
  return size_t(littleEndian ? std::countr_zero(marks) : std::countl_zero(marks)) / 8;
}

// Packed BCD of a number 0-99.
char packedBcd(int value) {
  return char((value / 10) * 16 + value % 10);
}

// True while the carrier is there or the modem lines are ignored (/C), and
// the port has not gone away.
bool carrierPresent() {
  if (serialPortLost()) return false;
  return runFlags.ignoreModemLines || (readModemStatus() & dcdBit) != 0;
}

// Sends one packet with the activity mark shown and listens afterwards: 0,
// linkLost, or stoppedByUser (Esc while listening).
int sendPacket(const std::string &packet) {
  showLinkActivity(26);
  int sent = sendBytes(packet, ticksPerByte);
  showLinkActivity(' ');
  if (sent < 0) return linkLost;
  return std::min(receiveIncoming(true), 0);
}

// Sends every full packet that pending holds (each ends with SOH and never
// splits a DLE from its byte); the rest stays in pending.
int sendFullPackets(const std::string &header, std::string &pending, long &bytesSent) {
  const size_t limit = size_t(maxPacketLength) - header.size();
  while (pending.size() >= limit) {
    size_t n = limit;
    if (pending[n - 2] == DLE) n--;
    std::string packet = header + pending.substr(0, n - 1) + SOH;
    pending.erase(0, n - 1);
    bytesSent += long(packet.size());
    if (int status = sendPacket(packet); status < 0) return status;
  }
  return 0;
}

// Reads, escapes and sends the open file; bytesSent counts every packet byte.
// The file is framed a block at a time, from pieces of many blocks read at
// once (few calls to the system for a large file).
int sendFileData(int handle, long size, const std::string &header, std::string pending,
                 long &bytesSent) {
  std::string piece;
  size_t framed = 0; // bytes of the piece framed so far
  long bytesRead = 0;
  bool ended = false;
  while (!ended) {
    if (framed == piece.size()) {
      piece.resize(size_t(std::min<long>(long(readAheadSize), size - bytesRead)));
      piece.resize(dosRead(handle, piece.data(), piece.size()));
      framed = 0;
    }
    size_t got = std::min(blockSize, piece.size() - framed);
    bytesRead += long(got);
    pending += escapeData(piece.substr(framed, got));
    framed += got;
    // A file cut short since it was opened (rewritten meanwhile) is not
    // ended as whole; one whose size says more than it holds (the kernel's
    // files) ends where its bytes end.
    if (got == 0 && dosFileSize(handle) < size) return fileChanged;
    ended = bytesRead >= size || got == 0;
    if (ended) pending += ETX;
    if (int status = sendFullPackets(header, pending, bytesSent); status < 0) return status;
    if (!carrierPresent()) return linkLost;
  }
  bytesSent += long(header.size() + pending.size());
  // Without the carrier after the last packet nothing says that it arrived.
  int status = sendPacket(header + pending);
  return status == 0 && !carrierPresent() ? linkLost : status;
}

} // namespace

void logUnsent(const std::string &destination, int reason, const std::string &filePath) {
  appendLogEntry(config.ownAddress, destination, filePath + msg(reason));
}

std::string escapeData(const std::string &bytes) {
  std::string out;
  out.reserve(bytes.size() + bytes.size() / 16 + 2);
  size_t run = 0; // start of the bytes that pass unchanged
  size_t i;       // the next byte to escape
  while ((i = run + findControlByte(bytes.data() + run, bytes.size() - run, true)) < bytes.size()) {
    out.append(bytes, run, i - run);
    out += DLE;
    out += char(bytes[i] + 0x20);
    run = i + 1;
  }
  return out.append(bytes, run, std::string::npos);
}

size_t findControlByte(const char *bytes, size_t n, bool dleToo) {
  // Eight bytes at a time, then the last few one by one.
  size_t i = 0;
  for (uint64_t word; i + sizeof word <= n; i += sizeof word) {
    std::memcpy(&word, bytes + i, sizeof word);
    if (uint64_t found = controlBytesIn(word, dleToo)) return i + firstMarkedByte(found);
  }
  while (i < n && !isControlByte(uint8_t(bytes[i]), dleToo)) i++;
  return i;
}

std::string buildHeader(const std::string &destination) {
  HostDateTime now = hostNow();
  std::string header = hexDigitsOnly(config.ownAddress) + "/" + hexDigitsOnly(destination) + CR;
  header += '\0';
  header += '\0';
  for (int v : {now.month, now.day, now.year % 100, now.hour, now.minute}) header += packedBcd(v);
  return header + CR;
}

void showLinkActivity(int mark) {
  writeCells(std::string(1, char(mark)), attributeOf(barBack, barFore), 0, 79);
}

int sendJob(const std::string &destination, const std::string &filePath) {
  if (!carrierPresent()) return linkLost;
  // A name the file layer cannot open (a wildcard, a device) would stop
  // every run at this item; it is logged and passed over.
  if (!dosPathUsable(filePath)) {
    logUnsent(destination, 108, filePath);
    return nothingSent;
  }
  // So would a destination that is no network address (a job file edited
  // by hand): the network cannot deliver it, and a header for it may leave
  // no room for data.
  if (!isNetworkAddress(destination)) {
    logUnsent(destination, 179, filePath);
    return nothingSent;
  }
  lastFileName = filePath;
  DosSearch search;
  DosEntry entry;
  if (!dosFindFirst(filePath, 0, search, entry)) return nothingSent;
  int handle = 0;
  try {
    handle = dosOpen(filePath, DosMode::Read);
  } catch (const ProgramError &) {
    logUnsent(destination, 109, filePath); // no right to read it, or gone meanwhile
    return nothingSent;
  }
  showNoticeAt(msg(4) + filePath, sendingLine);
  long bytesSent = 0;
  long size = dosFileSize(handle);
  int status = 0;
  std::string header = buildHeader(destination);
  if (size > 0) {
    std::string start(1, STX);
    if (destination.find('>') != std::string::npos) start += "\\" + subAddress(destination);
    start += "\\" + fileNamePart(filePath) + CR;
    status = sendFileData(handle, size, header, start, bytesSent);
  }
  dosClose(handle);
  closeWindow();
  if (status < 0 || status == fileChanged) return status;
  appendLogEntry(config.ownAddress, destination, "S " + std::to_string(bytesSent));
  noteItemSent(destination, filePath, bytesSent);
  return size > 0 ? 0 : nothingSent;
}
