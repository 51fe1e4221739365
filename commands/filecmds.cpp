// Menu 1: the commands that move the text between memory and disk, the save
// offer that guards every command replacing the text, and the quit command.
// The text is held in code page 437; files are converted from and to the ANSI
// set while that setting is on.
#include "commands/filecmds.h"

#include <utility>

#include "editor/editbuffer.h"
#include "editor/textbuffer.h"
#include "frame/config.h"
#include "frame/configfile.h"
#include "frame/errors.h"
#include "frame/messages.h"
#include "frame/paths.h"
#include "platform/clock.h"
#include "platform/dosfs.h"
#include "ui/boxes.h"
#include "ui/dirsvc.h"
#include "ui/filesel.h"
#include "ui/menu.h"
#include "ui/screen.h"
#include "ui/strutil.h"

namespace {

constexpr int readLimit = 998;     // lines a read may fill (slot 999 stays free)
constexpr int lengthWarning = 996; // a text above this was probably cut off

// The selector's initial value for texts: the text directory and default extension.
std::string textMask() {
  return config.textDirectory + "*." + config.defaultExtension;
}

std::string twoDigits(int v) {
  return std::string(1, char('0' + v / 10)) + char('0' + v % 10);
}

// True when both names lead to the same file, however they were typed (one
// with its directory, one without).
bool sameFile(const std::string &a, const std::string &b) {
  if (a.empty() || b.empty()) return a == b;
  return dosFullName(a) == dosFullName(b);
}

// Puts a new line into slot k; the lines from k on move down by one.
void insertLineAt(int k, std::string line) {
  TextBuffer &b = textBuffer;
  for (int i = b.lineCount; i > k; i--) b.lines[size_t(i)] = std::move(b.lines[size_t(i - 1)]);
  b.lines[size_t(k)] = std::move(line);
  b.lineCount++;
}

// Writes the text to the file name in its file form, through a temporary file
// beside it that replaces the old file only once it is complete.
void writeText(const std::string &name) {
  TextBuffer &b = textBuffer;
  std::string bytes;
  for (int i = 0; i < b.lineCount; i++) {
    std::string line = trimRight(b.lines[size_t(i)]);
    if (config.ansiCharset) ibmToAnsi(line);
    if (config.tabsOnSave) line = compressTabs(line);
    bytes += line + "\r\n";
  }
  lastFileName = name;
  dosHostPath(name, true); // a name that cannot be written fails before the old file is touched
  std::string temp = siblingTempName(name);
  int handle = dosOpen(temp, DosMode::Write);
  b.currentFileName = name;
  b.redrawFlags |= 4;
  showNotice(name + msg(92));
  dosWrite(handle, bytes);
  dosClose(handle);
  dosReplace(temp, name);
  b.modified = false;
  closeWindow();
}

} // namespace

void fileMenu() {
  static void (*const commands[])() = {newText,    loadText,  insertTextFile, saveText,
                                       deleteFile, printMenu, quitProgram};
  prepareMenu(0);
  topWindow().cursor = 0;
  int item = pickFromList();
  if (item >= 1 && item <= 7) commands[item - 1]();
  closeWindow();
}

void newText() {
  if (offerToSaveChanges()) clearText();
}

void loadText() {
  if (!offerToSaveChanges()) return;
  std::string name = selectFile(msg(15), textMask());
  if (!name.empty()) loadTextFile(name);
}

void insertTextFile() {
  std::string name = selectFile(msg(16), textMask());
  if (name.empty()) return;
  lastFileName = name;
  int handle = dosOpen(name, DosMode::Read);
  readTextFile(handle, name, textBuffer.cursorLine());
  markEdited();
  textBuffer.redrawFlags |= 6;
}

void saveText() {
  if (textBuffer.lineCount == 0)
    showError(msg(17));
  else
    saveTextAs(msg(18));
}

void deleteFile() {
  std::string name = selectFile(msg(21), textMask());
  if (name.empty() || !askYesNo(name + msg(22), true)) return;
  lastFileName = name;
  dosDelete(name);
}

void quitProgram() {
  if (!offerToSaveChanges()) return;
  writeConfig();
  terminate();
}

bool offerToSaveChanges() {
  if (textBuffer.lineCount == 0 || !textBuffer.modified) return true;
  beep(1100);
  return saveTextAs(msg(19)) != SaveResult::Abandoned;
}

std::string proposeFileName() {
  std::string hex = hexDigitsOnly(std::as_const(config.ownAddress));
  HostDateTime t = hostNow();
  std::string name = hex.substr(hex.size() > 2 ? hex.size() - 2 : 0);
  name += char(64 + t.month);
  name += twoDigits(t.day);
  name += char(65 + t.hour);
  name += twoDigits(t.minute);
  return name;
}

SaveResult saveTextAs(const std::string &prompt) {
  std::string proposed = textBuffer.currentFileName;
  if (proposed.empty()) {
    config.textDirectory = paths.workDir;
    config.defaultExtension = "TXT";
    proposed = proposeFileName();
  }
  std::string name = askSaveName(prompt, proposed);
  if (name.empty()) return SaveResult::NotSaved;
  if (name.size() > 6 && name[name.size() - 4] == '.')
    config.defaultExtension = name.substr(name.size() - 3);
  lastFileName = name;
  bool exists = !findFirst(name, 0);
  if (exists && !sameFile(name, textBuffer.currentFileName) && !askYesNo(name + msg(20), true))
    return SaveResult::Abandoned;
  writeText(name);
  return SaveResult::Saved;
}

void readTextFile(int handle, const std::string &path, int firstLine) {
  TextBuffer &b = textBuffer;
  showNotice(path + msg(74));
  int k = firstLine;
  std::string line;
  while (b.lineCount < readLimit && dosReadLine(handle, line)) {
    // Wrapping keeps at most about 80 characters per free line; cutting a huge
    // line to that first spares wrapping it piece by piece.
    size_t keep = size_t(1001 - b.lineCount) * 80;
    if (line.size() > keep) line.resize(keep);
    if (config.ansiCharset) ansiToIbm(line);
    insertLineAt(k, expandTabs(line));
    int before = b.lineCount;
    wrapLine(k);
    k += 1 + b.lineCount - before;
  }
  dosClose(handle);
  closeWindow();
  if (b.lineCount > lengthWarning) {
    showError(msg(142));
    b.currentFileName.clear();
    b.redrawFlags |= 4;
  }
}

void loadTextFile(const std::string &path) {
  lastFileName = path;
  int handle = dosOpen(path, DosMode::Read);
  clearText();
  textBuffer.currentFileName = path;
  readTextFile(handle, path, 0);
}

std::string siblingTempName(const std::string &path) {
  size_t p = path.find_last_of("\\:");
  return (p == std::string::npos ? "" : path.substr(0, p + 1)) + "TZR_NEW.$$$";
}
