// Incoming mail processing: from the mailbox files to ordinary files.
#include "mailstore/mailproc.h"

#include <algorithm>
#include <array>

#include "commands/filecmds.h"
#include "frame/messages.h"
#include "frame/paths.h"
#include "link/outcome.h"
#include "mailstore/jobqueue.h"
#include "platform/dosfs.h"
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
                                      " ",
                                      std::to_string(info.bodyLength) + msg(141)};
  for (size_t i = 0; i < lines.size(); i++) ItemList[i] = lines[i];
  ItemList[lines.size()].clear();
  raiseLevel(20, 6);
  topWindow().helpTopic.clear();
  openListWindow();
}

// True when a received file with this name from this sender is written to the
// deny file instead: in batch mode, a program file from an unlisted sender.
bool denied(const std::string &target, const std::string &sender) {
  std::string name = fileNamePart(target);
  upperCaseInPlace(name); // file names on the host match in any case
  return runFlags.batchMode && name.starts_with("TZR") && !senderListed(sender);
}

// Where the message goes after the deny rule and the overwrite question;
// empty when nothing is to be written.
std::string chooseTarget(const MessageInfo &info) {
  std::string target = info.targetPath;
  for (;;) {
    if (denied(target, info.sender)) target = paths.programDir + "TZR_DENY.$$$";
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

// Copies the message's content from the mailbox into the target file.
void copyBody(int file, const MessageInfo &info, const std::string &target) {
  showNotice(target + msg(61));
  lastFileName = target;
  int out = dosOpen(target, DosMode::Write);
  dosSeek(file, info.bodyPosition);
  dosCopy(file, out, size_t(info.bodyLength));
  dosClose(out);
  closeWindow();
}

// Marks the record done: 00h over its first data byte.
void markDone(int file, const MessageInfo &info) {
  dosSeek(file, long(info.recordPosition) + 4);
  dosWrite(file, std::string(1, '\0'));
}

// Reads the records of one open mailbox file; true when the file is finished
// (every record done or skipped), false when it stays for a later pass.
bool processMailbox(int file, const std::string &path) {
  long size = dosFileSize(file);
  if (size < minMailboxSize) return false;
  int32_t position = 0;
  bool finished = true; // no record was left unwritten
  while (position < size) {
    switch (readMailboxRecord(file, position)) {
    case recordReady: {
      MessageInfo info = messageInfo;
      if (!extractMessage(file, info)) finished = false;
      if (mailProcessing.processingCancelled) return false;
      position = info.bodyPosition + info.bodyLength;
      break;
    }
    case recordOpen: return false;
    case recordDamaged:
      return runFlags.batchMode || askYesNo(msg(50) + fileNamePart(path) + msg(140), true);
    case recordSkipped: break;
    }
  }
  return finished;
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
    mp.mailbox = path;
    lastFileName = path;
    int file = dosOpen(path, DosMode::ReadWrite);
    if (processMailbox(file, path)) mp.mailboxDeleteList.push_back(path);
    dosClose(file);
    restoreSearch(saved);
    if (mp.processingCancelled) break;
    if (!mp.createdFiles.empty() && !runFlags.batchMode && showCreatedFiles()) break;
    found = !findNext();
  }
  for (const std::string &path : mp.mailboxDeleteList) {
    lastFileName = path;
    dosDelete(path);
  }
  return true;
}

bool extractMessage(int file, const MessageInfo &info) {
  openMessageBox(info);
  std::string target = chooseTarget(info);
  bool written = !target.empty();
  if (written && dosFullName(target) == dosFullName(mailProcessing.mailbox)) {
    // A message cannot be written over the mailbox it is read from.
    showError(msg(70));
  } else if (written) {
    copyBody(file, info, target);
    noteFileWritten(info.sender, target, info.bodyLength);
    if (int(mailProcessing.createdFiles.size()) < createdFilesLimit)
      mailProcessing.createdFiles.push_back(target);
  }
  if (written) markDone(file, info);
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
  topWindow().cursor = 0;
  int choice = pickFromList();
  closeWindow();
  if (choice <= 1) return false;
  std::string path = files[size_t(choice - 2)];
  restoreSwappedText();
  if (!offerToSaveChanges()) return false;
  loadTextFile(path);
  return true;
}
