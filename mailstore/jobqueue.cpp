// The job queue, the traffic log, the id file and the swap file.
#include "mailstore/jobqueue.h"

#include "editor/textbuffer.h"
#include "frame/messages.h"
#include "frame/paths.h"
#include "platform/clock.h"
#include "platform/dosfs.h"
#include "platform/error.h"
#include "platform/process.h"
#include "ui/boxes.h"
#include "ui/dirsvc.h"
#include "ui/screen.h"
#include "ui/strutil.h"

namespace {

constexpr int swapFileNumber = 3;
// The last 8 digits of an address name the station's modem; an id-file
// entry with fewer (a word of the user's, the front of a cut address) names
// no station and lists nobody.
constexpr size_t identityDigits = 8;

// A job file of this size or less is neither read nor deleted.
constexpr long emptyJobFileSize = 10;

// Appends the lines, each ended by CR LF, to a text file (created if needed):
// all of them or, on a full disk, none. Under the file's lock, so that a run
// that deletes it meanwhile cannot take them along.
void appendLines(const std::string &name, const std::vector<std::string> &lines) {
  lastFileName = name;
  std::string text;
  for (const std::string &line : lines) text += line + "\r\n";
  int file = dosOpenLocked(name, DosMode::Append);
  dosClosingOnError(file, [&] { dosAppend(file, text); });
  dosClose(file);
}

std::string readAll(int handle) {
  std::string bytes(size_t(dosFileSize(handle)), '\0');
  bytes.resize(dosRead(handle, bytes.data(), bytes.size()));
  return bytes;
}

// The end of the line that starts at `start` (its CR, LF or the end of the
// bytes) and the start of the next one.
size_t lineEnd(const std::string &bytes, size_t start, size_t &next) {
  size_t end = bytes.find_first_of("\r\n", start);
  if (end == std::string::npos) end = bytes.size();
  next = end + 1;
  if (end < bytes.size() && bytes[end] == '\r' && next < bytes.size() && bytes[next] == '\n')
    next++;
  return end;
}

// The next pending line of the job file's bytes from the line at `start`
// on; false when there is none. Lines without a comma are never pending.
bool findPendingJob(const std::string &bytes, size_t start, JobClaim &job) {
  for (size_t next; start < bytes.size(); start = next) {
    std::string line = bytes.substr(start, lineEnd(bytes, start, next) - start);
    size_t comma = line.find(',');
    if (comma != std::string::npos && line.substr(0, comma) > "0" && line.substr(comma + 1) > "!") {
      job.offset = long(start);
      job.destination = line.substr(0, comma);
      job.filePart = line.substr(comma + 1);
      return true;
    }
  }
  return false;
}

// "DD.MM.YY" from the clock's "MM-DD-YYYY".
std::string logDate() {
  std::string d = hostDosDate();
  return d.substr(3, 2) + "." + d.substr(0, 2) + "." + d.substr(8, 2);
}

// True when the claimed line is not marked sent: the run that held the claim
// before may have sent it after the bytes were read.
bool stillPending(const JobClaim &job) {
  char first = 0;
  dosSeek(job.handle, job.offset);
  return dosRead(job.handle, &first, 1) == 1 && first == job.destination[0];
}

// Claims the first pending line of the job file, open as `file` under its
// lock, that no other run has claimed; deletes the file when no line is
// pending.
bool claimIn(int file, JobClaim &job) {
  std::string bytes = readAll(file);
  // The claim is a handle of its own: it outlasts the lock, which appending
  // runs wait for.
  job.handle = dosOpen(paths.jobFile, DosMode::ReadWrite);
  bool pending = false;
  for (size_t from = 0; findPendingJob(bytes, from, job);
       lineEnd(bytes, size_t(job.offset), from)) {
    pending = true;
    if (dosClaimByte(job.handle, job.offset) && stillPending(job)) return true;
  }
  releaseJob(job);
  if (!pending && dosFileSize(file) > emptyJobFileSize) dosDelete(paths.jobFile);
  return false;
}

} // namespace

void appendJobLines(const std::string &destination, const std::vector<std::string> &files) {
  std::vector<std::string> lines;
  for (const std::string &file : files) lines.push_back(destination + "," + file);
  appendLines(paths.jobFile, lines);
}

bool claimNextJob(JobClaim &job) {
  lastFileName = paths.jobFile;
  DosSearch search;
  DosEntry entry;
  if (!dosFindFirst(paths.jobFile, 0, search, entry) || entry.size <= emptyJobFileSize)
    return false;
  bool claimed = false; // stays false when another run deleted it meanwhile
  dosChangeLocked(paths.jobFile, [&](int file) {
    dosClosingOnError(job.handle, [&] { claimed = claimIn(file, job); });
  });
  return claimed;
}

void markJobSent(JobClaim &job) {
  lastFileName = paths.jobFile;
  dosSeek(job.handle, job.offset);
  dosWrite(job.handle, "!", 1);
  releaseJob(job);
}

void releaseJob(JobClaim &job) {
  dosCloseQuietly(job.handle);
  job.handle = 0;
}

bool jobPending() {
  lastFileName = paths.jobFile;
  if (!fileExists(paths.jobFile)) return false;
  std::string bytes;
  try {
    int file = dosOpen(paths.jobFile, DosMode::Read);
    bytes = readAll(file);
    dosClose(file);
  } catch (const ProgramError &e) {
    if (e.code == 53) return false; // deleted meanwhile
    throw;
  }
  JobClaim job;
  return findPendingJob(bytes, 0, job);
}

void appendLogEntry(const std::string &from, const std::string &to, const std::string &what) {
  appendLines(paths.logFile, {logDate() + "," + hostDosTime() + "," + lineField(from) + "," +
                              lineField(to) + "," + lineField(what)});
}

void deleteLogAsShown(long shownBytes) {
  lastFileName = paths.logFile;
  dosChangeLocked(paths.logFile, [&](int file) { // nothing when it is gone already
    long size = dosFileSize(file);
    if (size > shownBytes)
      dosSaveCopy(paths.logFile, file, shownBytes, size_t(size - shownBytes));
    else
      dosDelete(paths.logFile);
  });
}

std::string lineField(const std::string &text) {
  std::string field = text;
  for (char &c : field)
    if (uint8_t(c) < 0x20 || c == 0x7F || c == ',') c = '?';
  return field;
}

bool senderListed(const std::string &sender) {
  lastFileName = paths.idsFile;
  if (!fileExists(paths.idsFile)) return false;
  std::string address = sender;
  upperCaseInPlace(address);
  int file = dosOpen(paths.idsFile, DosMode::Read);
  bool listed = false;
  for (std::string line; !listed && dosReadLine(file, line);) {
    size_t start = 0;
    while (!listed && start <= line.size()) {
      size_t comma = line.find(',', start);
      if (comma == std::string::npos) comma = line.size();
      std::string entry = hexDigitsOnly(line.substr(start, comma - start));
      listed = entry.size() >= identityDigits && address.size() >= entry.size() &&
               address.compare(address.size() - entry.size(), entry.size(), entry) == 0;
      start = comma + 1;
    }
  }
  dosClose(file);
  return listed;
}

void swapOutText() {
  if (hostFreeDataMemory() >= swapThreshold) return;
  showNotice(msg(14));
  std::string name = tempFileName(swapFileNumber);
  lastFileName = name;
  int file = dosOpen(name, DosMode::Write);
  for (int i = 0; i < textBuffer.lineCount; i++) {
    std::string &line = textBuffer.lines[size_t(i)];
    char n[2] = {char(line.size() & 0xFF), char(line.size() >> 8)};
    dosWrite(file, n, 2);
    dosWrite(file, line);
    line.clear();
  }
  dosClose(file);
  textBuffer.swappedOut = true;
  closeWindow();
}

void restoreSwappedText() {
  if (!textBuffer.swappedOut) return;
  std::string name = tempFileName(swapFileNumber);
  lastFileName = name;
  if (!fileExists(name)) raiseError(53);
  showNotice(msg(14));
  int file = dosOpen(name, DosMode::Read);
  // Read everything first: a short file leaves the text swapped out and the
  // file in place rather than half the lines restored.
  std::vector<std::string> lines;
  for (int i = 0; i < textBuffer.lineCount; i++) {
    unsigned char n[2];
    if (dosRead(file, n, 2) != 2) raiseError(62);
    std::string line(size_t(n[0] | n[1] << 8), '\0');
    if (dosRead(file, line.data(), line.size()) != line.size()) raiseError(62);
    lines.push_back(line);
  }
  dosClose(file);
  for (int i = 0; i < textBuffer.lineCount; i++) textBuffer.lines[size_t(i)] = lines[size_t(i)];
  textBuffer.swappedOut = false;
  closeWindow();
  dosDelete(name);
}
