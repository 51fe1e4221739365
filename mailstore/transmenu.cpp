// Menu 4, the transmission menu: the send command with its file list and
// recipient, collecting mail (a transfer run, or the new files of the gateway
// directory), the traffic log viewer and the on-line mode. The address book
// and the modem information box are reached from here.
#include "mailstore/transmenu.h"

#include <algorithm>
#include <climits>
#include <deque>

#include "commands/filecmds.h"
#include "commands/numberlist.h"
#include "editor/textbuffer.h"
#include "frame/config.h"
#include "frame/messages.h"
#include "frame/paths.h"
#include "link/modem.h"
#include "link/transfer.h"
#include "mailstore/jobqueue.h"
#include "mailstore/mailproc.h"
#include "platform/dosfs.h"
#include "platform/error.h"
#include "ui/boxes.h"
#include "ui/dirsvc.h"
#include "ui/field.h"
#include "ui/filesel.h"
#include "ui/menu.h"
#include "ui/screen.h"
#include "ui/strutil.h"

namespace {

constexpr int logViewLines = 100; // lines the log viewer holds
constexpr int gatewayListLimit = 98;
constexpr int logColumn = 15;

bool gatewayMode() {
  return config.comPort == 0;
}

bool sameDrive(const std::string &a, const std::string &b) {
  return a.compare(0, 2, b, 0, 2) == 0;
}

// Lets the user pick the files to send into sendList; the first choice
// proposes the text in the editor when it has a name. False when the command
// ends (Esc in the question, or a file off the gateway drive).
bool chooseSendFiles() {
  std::string proposal = textBuffer.currentFileName;
  for (;;) {
    std::string mask = config.textDirectory + "*." + config.defaultExtension;
    std::string file = selectFile(msg(39), proposal.empty() ? mask : proposal);
    proposal.clear();
    if (!file.empty()) {
      // The name made whole against the current drive and directory: the
      // gateway reads a path from the root of its drive, a later run sends
      // the same file, and however it was typed a file is once in the list.
      lastFileName = file;
      file = dosFullName(file);
      if (gatewayMode() && !sameDrive(file, paths.workDir)) {
        showError(msg(104));
        return false;
      }
      lastFileName = file;
      if (!fileExists(file)) raiseError(53);
      dosRememberFile(file); // a file going out is no mail that arrived
      if (gatewayMode() && file.size() >= 2 && file[1] == ':') file.erase(0, 2);
      if (std::find(sendList.begin(), sendList.end(), file) != sendList.end()) {
        showError(file + msg(40));
        continue;
      }
      sendList.push_back(file);
    }
    if (sendList.empty() || int(sendList.size()) >= sendListLimit) return true;
    bool more = askYesNo(msg(41), false);
    if (boxAnswer.cancelled) return false;
    if (!more) return true;
  }
}

// Asks for the recipient: a network address (message 130 and the prompt again
// for anything else), or an entry of the address book after "<". Empty when
// the user gives none.
std::string askRecipient() {
  for (;;) {
    FieldValue = msg(42);
    promptField(msg(58), FieldAddress, 20);
    std::string answer = FieldValue;
    if (answer.empty()) return "";
    if (answer[0] == '<') {
      NumberListEntry entry = chooseFromNumberList();
      closeWindow();
      // Nothing chosen, or the line of the empty book.
      if (entry.position == 0 || (entry.name.empty() && entry.number.empty())) continue;
      // The book may have been edited by hand: its number is checked too.
      if (isNetworkAddress(entry.number)) return entry.number;
      showError(msg(130));
    } else if (isNetworkAddress(answer)) {
      return answer;
    } else {
      showError(msg(130));
    }
  }
}

// DOS time stamp of the search record: date in the high word, time in the low.
int32_t searchTimeStamp() {
  return int32_t(uint32_t(SearchRecord.date) << 16 | SearchRecord.time);
}

// The program's own names in the gateway directory, never mail: its TZR and
// VEXA files (the gateway writes no mail under them; the shipped texts are
// among them), and mailbox, job, log and id files.
bool isOwnName(const std::string &name) {
  if (name.starts_with("TZR") || name.starts_with("VEXA")) return true;
  for (const char *ext : {".LOG", ".JOB", ".IDS", ".MMR"})
    if (name.size() >= 4 && name.compare(name.size() - 4, 4, ext) == 0) return true;
  return false;
}

// True for a file that did not arrive through the gateway: an own name, or
// what this run wrote or sent from there, while unchanged.
bool isOwnFile(const std::string &name) {
  return isOwnName(name) || dosFileUnchanged(paths.workDir + name);
}

// The new files that the gateway left in its directory since the newest one
// seen before.
void collectGatewayFiles() {
  std::vector<std::string> found;
  lastFileName = paths.workDir + "*.*";
  for (bool failed = findFirst(lastFileName, 0); !failed && int(found.size()) < gatewayListLimit;
       failed = findNext()) {
    int32_t stamp = searchTimeStamp();
    if (stamp <= config.newestFileTime || isOwnFile(SearchRecord.name)) continue;
    found.push_back(paths.workDir + SearchRecord.name);
    newestFileSeen = std::max(newestFileSeen, stamp);
    configDirty = true;
  }
  noteOwnGatewayFiles();
  if (found.empty()) {
    showError(msg(48));
    return;
  }
  mailProcessing.createdFiles = found;
  showCreatedFiles();
}

} // namespace

void noteOwnGatewayFiles() {
  if (!gatewayMode()) return;
  int32_t seen = std::max(config.newestFileTime, newestFileSeen), arrived = INT32_MAX;
  std::vector<int32_t> own;
  lastFileName = paths.workDir + "*.*";
  for (bool failed = findFirst(lastFileName, 0); !failed; failed = findNext()) {
    int32_t stamp = searchTimeStamp();
    if (stamp <= seen || isOwnName(SearchRecord.name)) continue;
    if (dosFileUnchanged(paths.workDir + SearchRecord.name))
      own.push_back(stamp);
    else
      arrived = std::min(arrived, stamp);
  }
  // Only up to the oldest file not yet listed, which must stay new.
  int32_t newest = seen;
  for (int32_t stamp : own)
    if (stamp < arrived) newest = std::max(newest, stamp);
  if (newest == seen) return;
  newestFileSeen = newest;
  configDirty = true;
}

void clearSendList() {
  sendList.clear();
}

void sendFiles() {
  if (!offerToSaveChanges()) return;
  swapOutText();
  clearSendList();
  bool go = chooseSendFiles();
  std::string recipient = go && !sendList.empty() ? askRecipient() : "";
  if (!recipient.empty()) {
    upperCaseInPlace(recipient);
    appendJobLines(recipient, sendList);
  }
  clearSendList();
  if (!recipient.empty()) runTransfer();
}

void collectMail() {
  if (gatewayMode()) {
    collectGatewayFiles();
    return;
  }
  swapOutText();
  runTransfer();
  if (!mailProcessing.mailboxFound) showError(msg(48));
}

namespace {

// One log line laid out for the viewer. A line wider than the widest list
// window (a sender and a recipient with sub-addresses) takes the blanks it
// lacks from behind the date and the time, one blank staying behind each, so
// that its end, the byte count, is shown whole.
std::string logViewLine(const std::string &line) {
  std::string shown = layoutFields(line, logColumn);
  if (shown.size() <= size_t(listWidthMost)) return shown;
  size_t over = shown.size() - size_t(listWidthMost), start = 0;
  std::string out;
  for (int field = 0; field < 2; field++) { // the date, then the time
    size_t end = line.find(',', start), length = end - start;
    if (end == std::string::npos || length >= size_t(logColumn)) return shown;
    size_t taken = std::min(over, size_t(logColumn) - length - 1);
    out += line.substr(start, length) + std::string(size_t(logColumn) - length - taken, ' ');
    over -= taken;
    start = end + 1;
  }
  return out + layoutFields(line.substr(start), logColumn);
}

} // namespace

std::vector<std::string> trafficLogLines(long *shownBytes) {
  std::deque<std::string> last; // the last 100 lines of the log
  int handle = dosOpen(paths.logFile, DosMode::Read);
  if (shownBytes) *shownBytes = dosFileSize(handle);
  for (std::string line; dosReadLine(handle, line);) {
    last.push_back(line);
    if (last.size() > size_t(logViewLines)) last.pop_front();
  }
  dosClose(handle);
  // The heading holds the first place until the log fills all of them.
  if (last.size() < size_t(logViewLines)) last.push_front(msg(49));
  std::vector<std::string> lines;
  for (const std::string &line : last) lines.push_back(line.empty() ? " " : logViewLine(line));
  return lines;
}

void showTrafficLog() {
  swapOutText();
  showNotice(msg(52));
  lastFileName = paths.logFile;
  if (!fileExists(paths.logFile)) {
    closeWindow();
    showError(msg(53));
    return;
  }
  long shown = 0;
  std::vector<std::string> lines = trafficLogLines(&shown);
  closeWindow();
  for (size_t i = 0; i < lines.size(); i++) ItemList[i] = lines[i];
  ItemList[lines.size()].clear();
  raiseLevel(2, 3);
  topWindow().helpTopic = "#PROT";
  viewList(); // opens the window itself
  if (askYesNo(msg(54), false)) deleteLogAsShown(shown);
  closeWindow();
}

void goOnline() {
  if (config.comPort == 0) {
    showError(msg(95));
    return;
  }
  runFlags.stayOnline = true;
  struct Restore {
    ~Restore() { runFlags.stayOnline = false; }
  } restore;
  runTransfer();
}

void transmissionMenu() {
  static void (*const commands[])() = {sendFiles,      collectMail,   openNumberList,
                                       showTrafficLog, showModemInfo, goOnline};
  prepareMenu(3);
  topWindow().cursor = 0;
  int item = pickFromList();
  if (item >= 1 && item <= 6) commands[item - 1]();
  closeWindow();
}
