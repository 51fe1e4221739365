// Framing of one queued file into packets and sending them while on line.
#include "link/outgoing.h"

#include <algorithm>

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
int sendFileData(int handle, long size, const std::string &header, std::string pending,
                 long &bytesSent) {
  std::string block(blockSize, '\0');
  long bytesRead = 0;
  bool ended = false;
  while (!ended) {
    size_t got =
        dosRead(handle, block.data(), size_t(std::min<long>(long(blockSize), size - bytesRead)));
    bytesRead += long(got);
    pending += escapeData(block.substr(0, got));
    // A file that shrank while it is read ends where its bytes end.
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

// Logs an item that is passed over because its file cannot be sent: the
// file part of its job line and the reason (a message).
void logUnsent(const std::string &destination, int reason, const std::string &filePath) {
  appendLogEntry(config.ownAddress, destination, filePath + msg(reason));
}

} // namespace

std::string escapeData(const std::string &bytes) {
  std::string out;
  out.reserve(bytes.size() + bytes.size() / 16 + 2);
  size_t run = 0; // start of the bytes that pass unchanged
  for (size_t i = 0; i < bytes.size(); i++) {
    char c = bytes[i];
    if (uint8_t(c) > uint8_t(DLE) || (c != SOH && c != STX && c != ETX && c != DLE)) continue;
    out.append(bytes, run, i - run);
    out += DLE;
    out += char(c + 0x20);
    run = i + 1;
  }
  return out.append(bytes, run, std::string::npos);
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
    return 0;
  }
  lastFileName = filePath;
  DosSearch search;
  DosEntry entry;
  if (!dosFindFirst(filePath, 0, search, entry)) return 0;
  int handle = 0;
  try {
    handle = dosOpen(filePath, DosMode::Read);
  } catch (const ProgramError &) {
    logUnsent(destination, 109, filePath); // no right to read it, or gone meanwhile
    return 0;
  }
  showNoticeAt(msg(4) + filePath, sendingLine);
  long bytesSent = 0;
  long size = dosFileSize(handle);
  int status = 0;
  std::string header = buildHeader(destination);
  // A header too long for any data (an absurd destination) cannot be sent;
  // the item is passed over like a missing file.
  bool sendable = header.size() + 3 <= size_t(maxPacketLength);
  if (size > 0 && sendable) {
    std::string start(1, STX);
    if (destination.find('>') != std::string::npos) start += "\\" + subAddress(destination);
    start += "\\" + fileNamePart(filePath) + CR;
    status = sendFileData(handle, size, header, start, bytesSent);
  }
  dosClose(handle);
  closeWindow();
  if (status < 0 || !sendable) return status;
  appendLogEntry(config.ownAddress, destination, "S " + std::to_string(bytesSent));
  noteItemSent(destination, filePath, bytesSent);
  return 0;
}
