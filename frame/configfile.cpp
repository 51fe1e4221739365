// The configuration record: 122 bytes, 16-bit little-endian integers, flags as
// -1 / 0, text fields padded with blanks, and a check byte that makes the XOR
// of all bytes 85.
#include "frame/configfile.h"

#include <algorithm>
#include <utility>

#include "frame/config.h"
#include "frame/errors.h"
#include "frame/messages.h"
#include "frame/paths.h"
#include "platform/dosfs.h"
#include "ui/colours.h"
#include "ui/dirsvc.h"
#include "ui/strutil.h"

namespace {

constexpr size_t recordSize = 122;
constexpr unsigned char checkTarget = 85;
constexpr size_t textDirectoryWidth = 32;

void putWord(std::string &r, int v) {
  r.push_back(char(v & 0xFF));
  r.push_back(char((v >> 8) & 0xFF));
}

void putFlag(std::string &r, bool f) {
  putWord(r, f ? -1 : 0);
}

int word(const std::string &r, size_t pos) {
  return int16_t(uint8_t(r[pos - 1]) | uint8_t(r[pos]) << 8);
}

bool flag(const std::string &r, size_t pos) {
  return word(r, pos) != 0;
}

// The field's characters up to the first blank.
std::string untilBlank(const std::string &r, size_t pos, size_t width) {
  return firstWord(r.substr(pos - 1, width));
}

unsigned char xorOf(const std::string &r) {
  unsigned char x = 0;
  for (char c : r) x ^= uint8_t(c);
  return x;
}

// The record as this run read or last wrote it: a save takes from the file
// on the disk every field that this run left as it was there, so that what
// another run of the same profile saved meanwhile stays.
std::string recordAsRead;

// The fields of the record (offset, length) behind the version and check
// byte; the colours count as one.
constexpr std::pair<size_t, size_t> recordFields[] = {
    {7, 2},  {9, 2},   {11, 2},  {13, 1}, {14, 1}, {15, 2},  {17, 2},  {19, 12},
    {31, 3}, {34, 32}, {66, 10}, {76, 1}, {77, 1}, {78, 20}, {98, 20}, {118, 4}};

// The record to save: this run's fields where it changed them since
// `asRead`, the others as `onDisk` has them.
std::string mergedRecord(const std::string &ours, const std::string &asRead,
                         const std::string &onDisk) {
  std::string merged = ours;
  for (auto [at, length] : recordFields)
    if (ours.compare(at, length, asRead, at, length) == 0)
      merged.replace(at, length, onDisk, at, length);
  merged[6] = 0;
  merged[6] = char(xorOf(merged) ^ checkTarget);
  return merged;
}

// The record's bytes: only the first 122 bytes of the file are the record;
// a shorter file is damaged.
std::string recordBytes(int handle) {
  std::string r(recordSize, '\0');
  r.resize(dosRead(handle, r.data(), r.size()));
  return r;
}

// The record on the disk when it is one (122 bytes, its check right).
std::string soundRecord(int handle) {
  std::string r = recordBytes(handle);
  return r.size() == recordSize && xorOf(r) == checkTarget ? r : "";
}

// The text directory as the record keeps it. A drive mapped for this run only
// is not there next time: the work directory stands in for it. A directory
// longer than the field (a deep gateway directory) is kept as none, the
// current directory, rather than making the record impossible to write.
std::string storedTextDirectory() {
  const std::string &dir = config.textDirectory;
  bool runDrive = dir.size() >= 2 && dir[1] == ':' && dosDriveMappedForRun(dir[0]);
  const std::string &stored = runDrive ? paths.workDir : dir;
  return stored.size() <= textDirectoryWidth ? stored : "";
}

} // namespace

std::string buildConfigRecord() {
  std::string r = "V" + versionText;
  r.push_back(26);
  r.push_back(char(checkTarget));
  putFlag(r, config.searchIgnoresCase);
  putFlag(r, config.formFeedAfterPrint);
  putFlag(r, config.tabsOnSave);
  r.push_back(char(config.printMargin));
  r.push_back(char(config.comPort));
  putFlag(r, config.soundOn);
  putFlag(r, config.ansiCharset);
  r += padRight(config.printerDevice, 12);
  r += padRight(config.defaultExtension, 3);
  r += padRight(storedTextDirectory(), 32);
  for (size_t k = 0; k < 5; k++) putWord(r, ColourTable[2 * k] * 256 + ColourTable[2 * k + 1]);
  r.push_back(char(config.textRows));
  r.push_back(char(config.reserved));
  r += padRight(config.userName, 20);
  r += padRight(config.ownAddress, 20);
  int32_t newest = std::max(newestFileSeen, config.newestFileTime);
  putWord(r, newest & 0xFFFF);
  putWord(r, (newest >> 16) & 0xFFFF);
  r[6] = char(xorOf(r));
  return r;
}

bool parseConfigRecord(const std::string &r) {
  if (r.size() != recordSize || xorOf(r) != checkTarget) return false;
  config.searchIgnoresCase = flag(r, 8);
  config.formFeedAfterPrint = flag(r, 10);
  config.tabsOnSave = flag(r, 12);
  config.printMargin = uint8_t(r[13]);
  config.comPort = uint8_t(r[14]);
  config.soundOn = flag(r, 16);
  config.ansiCharset = flag(r, 18);
  config.printerDevice = untilBlank(r, 20, 12);
  config.defaultExtension = untilBlank(r, 32, 3);
  config.textDirectory = untilBlank(r, 35, textDirectoryWidth);
  for (size_t k = 0; k < 5; k++) {
    int w = uint16_t(word(r, 67 + 2 * k));
    ColourTable[2 * k] = uint8_t(w / 256);
    ColourTable[2 * k + 1] = uint8_t(w & 255);
  }
  config.textRows = uint8_t(r[76]);
  config.reserved = uint8_t(r[77]);
  config.userName = trimRight(r.substr(78, 20));
  config.ownAddress = trimRight(r.substr(98, 20));
  config.newestFileTime =
      int32_t(uint32_t(uint16_t(word(r, 119))) | uint32_t(uint16_t(word(r, 121))) << 16);
  return true;
}

void readConfig() {
  lastFileName = paths.configFile;
  // A folder of that name could not take the record at quit: each start
  // would be a first start whose identity is lost.
  if (directoryExists(paths.configFile)) {
    fileErrorSeen = true;
    failAndTerminate(paths.configFile + msg(127));
  }
  recordAsRead.clear();
  if (!fileExists(paths.configFile)) return;
  int h = dosOpen(paths.configFile, DosMode::Read);
  std::string r = recordBytes(h);
  dosClose(h);
  if (!parseConfigRecord(r)) {
    fileErrorSeen = true;
    failAndTerminate(paths.configFile + ": " + msg(62));
  }
  recordAsRead = r;
}

void writeConfig() {
  if (!configDirty) return;
  std::string record = buildConfigRecord();
  lastFileName = paths.configFile;
  // Under the record's lock: a run saving at the same time waits.
  bool savedLocked = !recordAsRead.empty() && fileExists(paths.configFile) &&
                     dosChangeLocked(paths.configFile, [&](int file) {
                       std::string onDisk = soundRecord(file);
                       if (!onDisk.empty() && onDisk != recordAsRead) {
                         record = mergedRecord(record, recordAsRead, onDisk);
                         parseConfigRecord(record); // this run goes on with them
                       }
                       dosSaveFile(paths.configFile, record);
                     });
  if (!savedLocked) dosSaveFile(paths.configFile, record);
  recordAsRead = record;
  configDirty = false;
}
