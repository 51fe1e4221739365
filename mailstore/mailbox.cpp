// The mailbox files: appending received packets as records, reading records.
#include "mailstore/mailbox.h"

#include <algorithm>
#include <array>
#include <functional>
#include <map>
#include <vector>

#include "frame/messages.h"
#include "frame/paths.h"
#include "link/packet.h"
#include "mailstore/jobqueue.h"
#include "platform/dosfs.h"
#include "platform/dosname.h"
#include "platform/error.h"
#include "ui/boxes.h"
#include "ui/dirsvc.h"

namespace {

constexpr int minRecordLength = 20; // shorter: the file is damaged
// The header line's CR lies within these bytes: room for two addresses,
// date, time and a file field of a sub-address and a long name (60 bytes cut
// off a sub-addressed name of eight and three).
constexpr int headerScan = 128;
constexpr int minHeaderEnd = 30; // 1-based place of that CR at the least
constexpr size_t lengthSize = 4;
// The first data byte of a record whose message was cut off (a new one began).
constexpr char cutMark = '-';
constexpr size_t senderStart = 8; // a filed sender has 8 characters at the least

int32_t lengthAt(const std::string &b) {
  return int32_t(uint32_t(uint8_t(b[0])) | uint32_t(uint8_t(b[1])) << 8 |
                 uint32_t(uint8_t(b[2])) << 16 | uint32_t(uint8_t(b[3])) << 24);
}

std::string lengthField(int32_t length) {
  uint32_t v = uint32_t(length);
  return {char(v), char(v >> 8), char(v >> 16), char(v >> 24)};
}

void writeLength(int file, long offset, int32_t length) {
  dosSeek(file, offset);
  dosWrite(file, lengthField(length));
}

// The bytes of a mailbox at an offset (fewer at its end): read from the open
// file, or taken from its whole content in memory.
using MailboxBytes = std::function<std::string(long offset, size_t count)>;

MailboxBytes fileBytes(int file) {
  return [file](long offset, size_t count) {
    std::string b(count, '\0');
    dosSeek(file, offset);
    b.resize(dosRead(file, b.data(), count));
    return b;
  };
}

// True when data bytes begin like a record's header line: a hex digit (or
// 00h, a done record) and then printable bytes of the sender. A length field
// never does: its fourth byte is 00h for every record below 16 MB.
bool headerStarts(const std::string &data) {
  if (data.size() < senderStart) return false;
  char first = data[0];
  if (first != '\0' && !((first >= '0' && first <= '9') || (first >= 'A' && first <= 'F')))
    return false;
  return std::all_of(data.begin() + 1, data.begin() + senderStart,
                     [](char ch) { return uint8_t(ch) >= 0x20 && ch != 0x7F; });
}

// What stands at a place of a mailbox's chain of records.
enum class ChainStep {
  complete, // a complete record (done or not); the next one is behind it
  end,      // the end of the file, or nothing yet: fewer than four bytes, or an
            // open record too short to hold a header line (a write cut short)
  open,     // an open record: the last, its data runs to the end of the file
  damaged,  // a length below 20 or past the end, or an open record that does
            // not begin like a message (more records behind a length of 0)
};

ChainStep chainStep(const MailboxBytes &bytes, long offset, long size, long &next) {
  if (size - offset < long(lengthSize)) return ChainStep::end;
  int32_t length = lengthAt(bytes(offset, lengthSize));
  long left = size - offset - long(lengthSize);
  if (length == 0) {
    if (left < minRecordLength) return ChainStep::end;
    return headerStarts(bytes(offset + long(lengthSize), senderStart)) ? ChainStep::open
                                                                       : ChainStep::damaged;
  }
  if (length < minRecordLength || length > left) return ChainStep::damaged;
  next = offset + long(lengthSize) + length;
  return ChainStep::complete;
}

// Closes the open record at `offset` of a file of `size` bytes marked as a
// cut message, so that the reader skips it (message 162) instead of writing
// it out as if it were whole.
void closeAsCut(int file, long offset, long size) {
  dosSeek(file, offset + long(lengthSize));
  dosWrite(file, &cutMark, 1);
  writeLength(file, offset, int32_t(size - offset - long(lengthSize)));
  dosCommit(file);
}

// Per mailbox, where the last append found the end of its chain (the open
// record or the end) and the file's stamp as it left it: the records before
// that place are sound while the stamp is the same, so the next append walks
// on from there instead of from the start.
struct KnownChain {
  long from = 0;
  std::string stamp;
};
std::map<std::string, KnownChain> chainKnown;

// Walks the records from `from`: the place of the first step that is not a
// complete record.
long walkChain(const MailboxBytes &bytes, long from, long size, ChainStep &step) {
  long offset = from;
  while ((step = chainStep(bytes, offset, size, offset)) == ChainStep::complete) {
  }
  return offset;
}

// The first place behind the damage where a chain starts that runs to the
// end of the file undamaged and whose first record begins like a message;
// the end of the file when there is none. Whether the chain from a place
// runs to the end follows from the place behind its record, so one pass from
// the end of the file decides it for every place.
long resumePoint(const MailboxBytes &bytes, long damage, long size) {
  std::vector<bool> reachesEnd(size_t(size - damage) + 1);
  reachesEnd.back() = true;
  long resume = size;
  for (long at = size - 1; at > damage; at--) {
    long next = at;
    ChainStep step = chainStep(bytes, at, size, next);
    bool record = step == ChainStep::complete || step == ChainStep::open;
    bool reaches = step == ChainStep::end || step == ChainStep::open ||
                   (step == ChainStep::complete && reachesEnd[size_t(next - damage)]);
    reachesEnd[size_t(at - damage)] = reaches;
    if (reaches && record && headerStarts(bytes(at + long(lengthSize), senderStart))) resume = at;
  }
  return resume;
}

// The header line in front of a message's first data.
std::string headerLine(const ReceivedPacket &p) {
  return lineField(p.sender) + "," + lineField(p.recipient) + "," + p.dateText + "," + p.timeText +
         ",";
}

// The sender, recipient, date, time and file fields of a header line: each
// ends at the next comma, the split stops after the fifth.
std::array<std::string, 5> splitHeader(const std::string &line) {
  std::array<std::string, 5> fields;
  size_t start = 0;
  for (auto &field : fields) {
    size_t comma = line.find(',', start);
    field = line.substr(start, comma == std::string::npos ? std::string::npos : comma - start);
    if (comma == std::string::npos) break;
    start = comma + 1;
  }
  return fields;
}

// True when the file field names a file: behind its last backslash a name of
// allowed characters. Before it stands the sub-address, of any length: one
// that names no directory here is dropped where the target is resolved.
bool validFileField(const std::string &field) {
  size_t slash = field.rfind('\\');
  if (slash == std::string::npos) return false;
  std::string name = field.substr(slash + 1);
  if (name.empty() || name == "." || name == "..") return false;
  return std::all_of(name.begin(), name.end(), [](char ch) {
    return (unsigned char)ch >= '!' && invalidNameChars.find(ch) == std::string::npos;
  });
}

bool isPlainName(const std::string &text) {
  return !text.empty() && std::all_of(text.begin(), text.end(), [](char ch) {
    return (ch >= '0' && ch <= '9') || (ch >= 'A' && ch <= 'Z') || (ch >= 'a' && ch <= 'z');
  });
}

bool nameTaken(const std::string &path) {
  return fileExists(path) || directoryExists(path);
}

// A name the file layer can hold in dir for a received one that it cannot:
// characters it does not allow become "_", the name and the extension (from
// the last dot) are cut to 8 and 3 characters, a device name gets a "_"
// behind it. When that name is taken, "~1" to "~99" at the end of the name
// part make a new one, so nothing is overwritten unasked.
std::string substituteName(const std::string &dir, const std::string &received) {
  std::string name, extension;
  size_t dot = received.rfind('.');
  for (size_t i = 0; i < received.size(); i++) {
    char ch = received[i];
    if (ch >= 'a' && ch <= 'z') ch = char(ch - 32); // the 8.3 view is upper case
    if (i != dot)
      (dot != std::string::npos && i > dot ? extension : name) += dosNameCharacter(ch) ? ch : '_';
  }
  name = name.substr(0, 8);
  extension = extension.substr(0, 3);
  if (name.empty()) name = "_";
  if (dosIsDeviceName(name)) name += "_";
  std::string tail = extension.empty() ? "" : "." + extension;
  std::string candidate = name + tail;
  for (int n = 1; n <= 99 && nameTaken(dir + candidate); n++) {
    std::string number = "~" + std::to_string(n);
    candidate = name.substr(0, 8 - number.size()) + number + tail;
  }
  return candidate;
}

// Where a valid file field is written: a sub-directory is kept only when it
// is plain letters and digits and exists under the program directory. A name
// that the file layer cannot hold, or that of a directory, is replaced by a
// substitute; receivedName then keeps the name as it came.
void resolveTarget(std::string field, MessageInfo &info) {
  if (!field.empty() && field[0] == '\\') field.erase(0, 1);
  std::string dir = paths.programDir, name = field;
  size_t slash = field.rfind('\\');
  if (slash != std::string::npos) {
    std::string sub = field.substr(0, slash);
    if (isPlainName(sub) && directoryExists(paths.programDir + sub)) dir += sub + "\\";
    name = field.substr(slash + 1);
  }
  info.receivedName.clear();
  if (!dosNameUsable(name) || directoryExists(dir + name)) {
    info.receivedName = name;
    name = substituteName(dir, name);
  }
  info.targetPath = dir + name;
}

// The n-th file that may hold a sender's mail: its mailbox, and from 1 on a
// side file ("12AB34~1.MMR") for a run that receives from the sender while
// another run fills the message open in the mailbox. A sender's address is
// letters and digits, so no mailbox of a sender has such a name.
std::string mailboxFile(const std::string &sender, int n) {
  std::string name = sender.substr(sender.size() - std::min<size_t>(sender.size(), 8));
  if (n > 0) {
    std::string number = "~" + std::to_string(n);
    name = name.substr(0, 8 - number.size()) + number;
  }
  return paths.programDir + name + "." + paths.mailboxExtension;
}

} // namespace

std::string mailboxPath(const std::string &sender) {
  return mailboxFile(sender, 0);
}

// The damaged bytes are kept as one complete record when they begin like a
// message; the rest of the file resumes at the first place behind the damage
// where a sound chain starts that runs to its end. A kept record whose length
// runs past the end of the file, with nothing sound behind it, lost its end
// (a file cut short): it is kept marked as cut, so that the reader skips it
// (message 162) instead of writing out what is left as if it were whole.
bool repairMailbox(int &file, const std::string &path, long damage, bool locked) {
  lastFileName = path;
  if (!locked) {
    // Another run may have repaired it before the lock was had.
    dosClose(file);
    file = 0;
    file = dosOpenLocked(path, DosMode::ReadWrite);
    long next = 0;
    if (chainStep(fileBytes(file), damage, dosFileSize(file), next) != ChainStep::damaged) {
      dosClose(file);
      file = dosOpen(path, DosMode::ReadWrite);
      return false;
    }
  }
  long size = dosFileSize(file);
  std::string all = fileBytes(file)(0, size_t(size));
  MailboxBytes memory = [&all](long offset, size_t count) {
    return all.substr(std::min(size_t(offset), all.size()), count);
  };
  long resume = resumePoint(memory, damage, size);
  std::string damaged = all.substr(size_t(damage), size_t(resume - damage));
  bool keep = damaged.size() >= lengthSize + minRecordLength &&
              headerStarts(damaged.substr(lengthSize, senderStart));
  std::string repaired = all.substr(0, size_t(damage));
  if (keep) {
    int32_t length = int32_t(damaged.size() - lengthSize);
    if (resume == size && lengthAt(damaged) > length) damaged[lengthSize] = cutMark;
    repaired += lengthField(length) + damaged.substr(lengthSize);
  }
  repaired += all.substr(size_t(resume));
  dosSaveFile(path, repaired); // while the old file is still held
  dosClose(file);
  file = 0;
  file = locked ? dosOpenLocked(path, DosMode::ReadWrite) : dosOpen(path, DosMode::ReadWrite);
  return !keep;
}

namespace {

// Opens the mailbox `path` (creating it) under its lock, for the change at
// hand, and walks its chain of records to the end, repairing a damaged one:
// the place of the open record, or of the end of the file; `step` says which.
long openAtChainEnd(const std::string &path, int &file, long &size, ChainStep &step) {
  lastFileName = path;
  file = dosOpenLocked(path, DosMode::Update);
  long offset = 0;
  dosClosingOnError(file, [&] {
    size = dosFileSize(file);
    auto known = chainKnown.find(path);
    long from = known != chainKnown.end() && known->second.stamp == dosFileStamp(file)
                    ? known->second.from
                    : 0;
    chainKnown.erase(path); // until the change at hand is through
    offset = walkChain(fileBytes(file), std::min(from, size), size, step);
    if (step == ChainStep::damaged) {
      repairMailbox(file, path, offset, true);
      size = dosFileSize(file);
      // The records before the damage are as they were.
      offset = walkChain(fileBytes(file), offset, size, step);
    }
  });
  return offset;
}

// The message this run is filing, per sender: the file that holds its open
// record, and a handle of this run's own that claims the record (the first
// byte of its length field; a write-out claims the first data byte). Another
// run receiving from the same sender meanwhile finds the claim and files into
// a side file, since a mailbox holds one open message. The claim ends with
// the message, or with the run.
struct FilingClaim {
  std::string path;
  int handle = 0;
  long offset = 0;
};
std::map<std::string, FilingClaim> filingClaims; // by the sender's mailbox

void releaseFiling(FilingClaim &claim) {
  dosCloseQuietly(claim.handle);
  claim = FilingClaim{};
}

// Claims the open record at `offset` of `path` for this run, unless it holds
// it already; false when another run holds it.
bool claimFiling(FilingClaim &claim, const std::string &path, long offset) {
  if (claim.handle > 0 && claim.path == path && claim.offset == offset) return true;
  int handle = dosOpen(path, DosMode::ReadWrite);
  if (!dosClaimByte(handle, offset)) {
    dosClose(handle);
    return false;
  }
  releaseFiling(claim);
  claim = {path, handle, offset};
  return true;
}

// Opens the file for the sender's next packet as openAtChainEnd does, and
// names it in `path`: the one with this run's open message, else the first
// of the sender's files whose open record (if any) no other run is filling;
// this run claims that record.
long openForFiling(const std::string &sender, FilingClaim &claim, std::string &path, int &file,
                   long &size, ChainStep &step) {
  if (claim.handle > 0) {
    path = claim.path;
    long offset = openAtChainEnd(path, file, size, step);
    if (step == ChainStep::open && offset == claim.offset) return offset;
    dosClose(file);
    releaseFiling(claim); // cut or replaced meanwhile
  }
  for (int n = 0;; n++) {
    path = mailboxFile(sender, n);
    long offset = openAtChainEnd(path, file, size, step);
    bool free = true;
    dosClosingOnError(file,
                      [&] { free = step != ChainStep::open || claimFiling(claim, path, offset); });
    if (free) return offset;
    dosClose(file);
  }
}

} // namespace

void forgetFilingClaims() {
  filingClaims.clear();
}

void cutOpenMessage(const std::string &sender) {
  FilingClaim &claim = filingClaims[mailboxPath(sender)];
  std::string path = claim.handle > 0 ? claim.path : mailboxPath(sender);
  if (fileExists(path)) {
    int file = 0;
    long size = 0;
    ChainStep step;
    long offset = openAtChainEnd(path, file, size, step);
    dosClosingOnError(file, [&] {
      // Not the message another run is filling.
      if (step == ChainStep::open && claimFiling(claim, path, offset))
        closeAsCut(file, offset, size);
      chainKnown[path] = {offset, dosFileStamp(file)};
    });
    dosClose(file);
  }
  releaseFiling(claim);
}

void appendToMailbox(const ReceivedPacket &packet, int status) {
  FilingClaim &claim = filingClaims[mailboxPath(packet.sender)];
  std::string path;
  int file = 0;
  long size = 0;
  ChainStep step;
  long offset = openForFiling(packet.sender, claim, path, file, size, step);
  dosClosingOnError(file, [&] {
    // Every prefix of the file stays a chain of records: a record is closed
    // before the next one starts, the data goes out (with the length 0 of a new
    // record) in one write, and a record's final length only after its data.
    std::string data = packet.data;
    if (packet.startsMessage || step != ChainStep::open) {
      if (step == ChainStep::open) {
        // Its last packet never came.
        closeAsCut(file, offset, size);
        offset = size;
      } else if (offset < size) { // the rest of a write cut short: nothing there
        dosSeek(file, offset);
        dosWrite(file, "", 0);
      }
      data = lengthField(0) + headerLine(packet) + data;
      dosAppend(file, data);
    } else {
      try {
        dosAppend(file, data);
      } catch (const ProgramError &) {
        // The write failed (a full disk): this packet is lost to its message,
        // whose later packets would otherwise fill in around the hole. Closing
        // the record takes no room on the disk.
        closeAsCut(file, offset, size);
        throw;
      }
    }
    dosCommit(file);
    if (status == packetLast) {
      writeLength(file, offset, int32_t(dosFileSize(file) - offset - long(lengthSize)));
      dosCommit(file);
      releaseFiling(claim);
    } else {
      claimFiling(claim, path, offset); // a record begun here is free: the lock is held
    }
    chainKnown[path] = {offset, dosFileStamp(file)};
  });
  dosClose(file);
}

void markRecordDone(int file, int32_t recordPosition) {
  dosSeek(file, long(recordPosition) + long(lengthSize));
  dosWrite(file, std::string(1, '\0'));
}

RecordResult readMailboxRecord(int file, int32_t &position) {
  long size = dosFileSize(file), end = position;
  switch (chainStep(fileBytes(file), position, size, end)) {
  case ChainStep::end: position = int32_t(size); return recordSkipped;
  case ChainStep::open: return recordOpen;
  case ChainStep::damaged: return recordDamaged;
  case ChainStep::complete: break;
  }
  long dataStart = long(position) + long(lengthSize);
  int32_t length = int32_t(end - dataStart), next = int32_t(end);
  std::string head = fileBytes(file)(dataStart, size_t(std::min(length, int32_t(headerScan))));
  if (!head.empty() && head[0] == '\0') {
    position = next;
    return recordSkipped;
  }
  size_t cr = head.find('\r');
  int c = cr == std::string::npos ? 0 : int(cr) + 1;
  std::array<std::string, 5> fields = splitHeader(head.substr(0, c > 0 ? size_t(c - 1) : 0));
  if (c < minHeaderEnd || head[0] < '0' || head[0] > 'F' || !validFileField(fields[4])) {
    // Marked done once reported, so that a mailbox that stays for a later
    // pass (its last message still arriving) does not report it again.
    markRecordDone(file, position);
    position = next;
    showError(msg(head[0] == cutMark ? 162 : 70));
    return recordSkipped;
  }
  messageInfo.sender = fields[0];
  messageInfo.recipient = fields[1];
  messageInfo.dateText = fields[2];
  messageInfo.timeText = fields[3];
  resolveTarget(fields[4], messageInfo);
  messageInfo.recordPosition = position;
  messageInfo.bodyPosition = int32_t(dataStart + c);
  messageInfo.bodyLength = length - c;
  return recordReady;
}
