// Incoming mail processing: from the mailbox files to ordinary files.
#include "mailstore/mailproc.h"

#include <algorithm>
#include <array>

#include "commands/filecmds.h"
#include "frame/messages.h"
#include "frame/paths.h"
#include "mailstore/jobqueue.h"
#include "mailstore/outcome.h"
#include "platform/dosfs.h"
#include "platform/error.h"
#include "ui/boxes.h"
#include "ui/dirsvc.h"
#include "ui/filesel.h"
#include "ui/input.h"
#include "ui/menu.h"
#include "ui/screen.h"
#include "ui/strutil.h"

namespace {

constexpr int minMailboxSize = 30; // smaller files are left alone

// The information box of one message, one level up.
void openMessageBox(const MessageInfo &info) {
  std::string file =
      info.targetPath.substr(std::min(info.targetPath.size(), paths.programDir.size()));
  std::array<std::string, 7> lines = {msg(69) + info.sender,
                                      msg(71) + info.recipient,
                                      msg(67) + info.dateText,
                                      msg(68) + info.timeText,
                                      msg(66) + file,
                                      info.receivedName.empty() ? " "
                                                                : msg(106) + info.receivedName,
                                      std::to_string(info.bodyLength) + msg(141)};
  for (size_t i = 0; i < lines.size(); i++) ItemList[i] = lines[i];
  ItemList[lines.size()].clear();
  raiseLevel(20, 6);
  topWindow().helpTopic.clear();
  openListWindow();
}

// True when the target is one of the program's own files: a name beginning
// with "TZR", or with "VEXA" (the gateway's job and log, which a sub-address
// can reach in a gateway directory under the program directory), or the file
// of one of the program's paths.
bool isProgramFile(const std::string &target) {
  std::string name = fileNamePart(target);
  upperCaseInPlace(name); // file names on the host match in any case
  if (name.starts_with("TZR") || name.starts_with("VEXA")) return true;
  std::string full = dosFullName(target);
  for (const std::string *own :
       {&paths.configFile, &paths.jobFile, &paths.logFile, &paths.idsFile, &paths.numberListFile,
        &paths.programsFile, &paths.traceFile, &paths.messageFile, &paths.helpFile})
    if (!own->empty() && dosFullName(*own) == full) return true;
  return false;
}

// The file that a received file denied its own name is written to.
std::string denyFile() {
  return paths.programDir + "TZR_DENY.$$$";
}

// True when a received file is written to the deny file instead, in every
// mode: a mailbox file (it would be read as received mail at the next pass)
// always, one of the program's own files unless the id file lists the sender.
bool denied(const std::string &target, const std::string &sender) {
  std::string name = fileNamePart(target);
  upperCaseInPlace(name);
  size_t dot = name.rfind('.');
  if (dot != std::string::npos && name.substr(dot + 1) == paths.mailboxExtension) return true;
  return isProgramFile(target) && !senderListed(sender);
}

// Where the message goes after the deny rule and the overwrite question;
// empty when nothing is to be written.
std::string chooseTarget(const MessageInfo &info) {
  std::string target = info.targetPath;
  for (;;) {
    lastFileName = target; // a name typed for another file may be one the host cannot hold
    if (denied(target, info.sender)) target = denyFile();
    lastFileName = target;
    if (!fileExists(target)) {
      if (!runFlags.batchMode) {
        waitKey();
        input.KeyBuffer.clear();
      }
      return target;
    }
    if (runFlags.batchMode || askYesNo(target + msg(20), false)) return target;
    if (boxAnswer.cancelled) {
      mailProcessing.processingCancelled = true;
      return "";
    }
    target = selectFile(msg(44), target);
    if (target.empty()) return "";
  }
}

// Writes the message's content from the mailbox as the whole new content of
// the target file: a crash leaves the old file or the new one, never a part.
void copyBody(int file, const MessageInfo &info, const std::string &target) {
  showNotice(target + msg(61));
  lastFileName = target;
  dosSaveCopy(target, file, info.bodyPosition, size_t(info.bodyLength));
  closeWindow();
}

// Claims the message's record for this pass, so that another run writing
// out the same mailbox passes it over: true when the claim was had and the
// record is not done yet (that run may have written it out just before).
bool claimRecord(int file, const MessageInfo &info) {
  if (!dosClaimByte(file, long(info.recordPosition) + 4)) return false;
  int32_t at = info.recordPosition;
  return readMailboxRecord(file, at) == recordReady;
}

// Reads the records of one mailbox file; true when the file is finished
// (every record done or skipped), with its stamp as it was left, false when
// it stays for a later pass. A damaged chain is repaired once (message 70
// when bytes had to go) and the reading goes on where the damage was.
bool processMailbox(const std::string &path, std::string &stamp) {
  lastFileName = path;
  int file = 0;
  try {
    file = dosOpen(path, DosMode::ReadWrite);
  } catch (const ProgramError &e) {
    if (e.code == 53) return false; // written out and deleted by another run since the listing
    throw;
  }
  long size = dosFileSize(file);
  int32_t position = 0;
  bool finished = true; // no record was left unwritten
  bool repaired = false;
  bool marked = false; // a record was marked done
  for (bool reading = size >= minMailboxSize; reading && position < size;) {
    switch (readMailboxRecord(file, position)) {
    case recordReady: {
      MessageInfo info = messageInfo;
      if (!claimRecord(file, info)) {
        finished = false; // another run is writing it out
      } else if (extractMessage(file, info)) {
        marked = true;
      } else {
        finished = false;
      }
      reading = !mailProcessing.processingCancelled;
      position = info.bodyPosition + info.bodyLength;
      break;
    }
    case recordOpen: reading = false; break;
    case recordDamaged:
      if (repaired) {
        reading = false;
        break;
      }
      repaired = true;
      if (repairMailbox(file, path, position, false)) showError(msg(70));
      lastFileName = path;
      size = dosFileSize(file);
      break;
    case recordSkipped: break;
    }
  }
  // A file shorter than a record can be is left alone, unless it is empty.
  // What another run on the same home filed while the user read the boxes
  // is still to be read. The stamp comes first: a packet filed after the
  // size was looked at must change it, so that the file is not deleted.
  stamp = dosFileStamp(file);
  bool done = finished && (size >= minMailboxSize || size == 0) && position >= dosFileSize(file);
  if (marked && !done) dosCommit(file); // a finished file is deleted instead
  dosClose(file);
  return done;
}

// Deletes the finished mailbox file when it is still as its processing left
// it: another run on the same home may have filed packets in it since (or
// deleted it and filed them in a new one). Under its lock, so that no packet
// can come between the look and the deletion.
void deleteIfLeftAsItWas(const FinishedMailbox &mailbox) {
  lastFileName = mailbox.path;
  if (!fileExists(mailbox.path)) return;
  dosChangeLocked(mailbox.path, [&](int file) {
    if (dosFileStamp(file) == mailbox.stamp) dosDelete(mailbox.path);
  });
}

} // namespace

bool processReceivedMail() {
  MailProcessing &mp = mailProcessing;
  mp.mailboxDeleteList.clear();
  mp.processingCancelled = false;
  bool none = findFirst(paths.programDir + "*." + paths.mailboxExtension, 0);
  mp.mailboxFound = !none;
  if (none) return false;
  for (bool found = true; found && int(mp.mailboxDeleteList.size()) < mailboxDeleteLimit;) {
    std::string path = paths.programDir + cutAtNul(SearchRecord.name);
    SavedSearch saved = saveSearch();
    mp.createdFiles.clear();
    std::string stamp;
    if (processMailbox(path, stamp)) mp.mailboxDeleteList.push_back({path, stamp});
    restoreSearch(saved);
    if (mp.processingCancelled) break;
    if (!mp.createdFiles.empty() && !runFlags.batchMode && showCreatedFiles()) break;
    found = !findNext();
  }
  for (const FinishedMailbox &mailbox : mp.mailboxDeleteList) deleteIfLeftAsItWas(mailbox);
  // The deletions on the disk, so that a power loss cannot bring back a
  // mailbox whose marks it lost.
  if (!mp.mailboxDeleteList.empty()) dosCommitFolder(paths.programDir);
  return true;
}

bool extractMessage(int file, const MessageInfo &info) {
  openMessageBox(info);
  std::string target = chooseTarget(info);
  bool written = !target.empty();
  if (written) {
    copyBody(file, info, target);
    noteFileWritten(info.sender, target, info.bodyLength);
    if (int(mailProcessing.createdFiles.size()) < createdFilesLimit)
      mailProcessing.createdFiles.push_back(target);
    // Written under another name than it came with (a substitute, or the
    // deny file): the log names both, so that the file can be found.
    if (!info.receivedName.empty() || target == denyFile()) {
      std::string cameAs =
          info.receivedName.empty() ? fileNamePart(info.targetPath) : info.receivedName;
      appendLogEntry(info.sender, info.recipient, fileNamePart(target) + msg(107) + cameAs);
    }
    // The written file is on the disk already; the mark reaches it with the
    // mailbox's own commit, so a power loss in between can only write a
    // message twice, never lose it.
    markRecordDone(file, info.recordPosition);
  }
  closeWindow();
  return written;
}

bool showCreatedFiles() {
  const std::vector<std::string> &files = mailProcessing.createdFiles;
  ItemList[0] = msg(63);
  size_t n = std::min(files.size(), ItemList.size() - 1);
  for (size_t i = 0; i < n; i++) ItemList[i + 1] = files[i];
  if (n + 1 < ItemList.size()) ItemList[n + 1].clear();
  raiseLevel(20, 6);
  topWindow().helpTopic = "#CREATED";
  topWindow().cursor = n > 0 ? 1 : 0; // the first file, below the heading
  int choice = pickFromList();
  closeWindow();
  if (choice <= 1) return false;
  std::string path = files[size_t(choice - 2)];
  restoreSwappedText();
  if (!offerToSaveChanges()) return false;
  loadTextFile(path);
  return true;
}
