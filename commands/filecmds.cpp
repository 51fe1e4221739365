// Menu 1: the commands that move the text between memory and disk, the save
// offer that guards every command replacing the text, and the quit command.
// The text is held in code page 437; files are converted from and to the ANSI
// set while that setting is on. A text loaded from a UTF-8 file is saved in
// UTF-8, one loaded with LF line ends with LF, and its lines left unchanged
// with their original bytes. A text with unsaved changes that New, Load or
// Quit discard is kept in TZR.BAK.
#include "commands/filecmds.h"

#include <algorithm>
#include <utility>

#include "editor/editbuffer.h"
#include "editor/textbuffer.h"
#include "frame/config.h"
#include "frame/errors.h"
#include "frame/messages.h"
#include "frame/paths.h"
#include "platform/clock.h"
#include "platform/dosfs.h"
#include "platform/error.h"
#include "ui/boxes.h"
#include "ui/dirsvc.h"
#include "ui/filesel.h"
#include "ui/menu.h"
#include "ui/screen.h"
#include "ui/strutil.h"

namespace {

constexpr int readLimit = 998;     // lines a read may fill (slot 999 stays free)
constexpr int lengthWarning = 996; // a text above this was probably cut off
// The bytes from a file's start that tell its kind. A text the editor holds in
// full takes far less: 998 lines of 79 characters of at most 4 bytes.
constexpr size_t sampleSize = size_t(1) << 20;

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

// A line of the text as a file holds it: trailing blanks dropped, then in
// UTF-8, the ANSI set or the PC set, with tab compression when it is on.
std::string fileLine(const std::string &text, bool utf8, bool ansi) {
  std::string line = trimRight(text);
  if (!utf8 && ansi) ibmToAnsi(line);
  if (config.tabsOnSave) line = compressTabs(line);
  return utf8 ? ibmToUtf8(line) : line;
}

// The text in the form of the file it came from (the ANSI set when `ansi`);
// a line still as it was loaded gets its original bytes back.
std::string textFileBytes(bool ansi) {
  const TextBuffer &b = textBuffer;
  auto original = b.fileForm.original; // each original serves one line
  const char *end = b.fileForm.lfEnds ? "\n" : "\r\n";
  std::string bytes = b.fileForm.bom ? utf8Bom : "";
  for (int i = 0; i < b.lineCount; i++) {
    const std::string &line = b.lines[size_t(i)];
    auto it = original.find(line);
    if (it == original.end()) {
      bytes += fileLine(line, b.fileForm.utf8, ansi);
    } else {
      bytes += it->second;
      original.erase(it);
    }
    bytes += end;
  }
  return bytes;
}

// Writes the text to the file name in its file form; the old file is
// replaced only once the new one is complete (dosSaveFile).
void writeTextFile(const std::string &name) {
  std::string bytes = textFileBytes(inAnsiSet(name));
  lastFileName = name;
  dosSaveFile(name, bytes);
}

// Saves the text under the name, which becomes its name.
void writeText(const std::string &name) {
  TextBuffer &b = textBuffer;
  showNotice(name + msg(92));
  writeTextFile(name);
  b.currentFileName = name;
  b.redrawFlags |= 4;
  b.modified = false;
  closeWindow();
}

// Writes the settings; false when they cannot be written.
bool saveSettings() {
  try {
    if (saveSettingsHook) saveSettingsHook();
    return true;
  } catch (const ProgramError &) {
    return false;
  }
}

// Writes the text to TZR.BAK of the program directory; false when that
// fails (a full disk, a read-only home).
bool backUpText() {
  try {
    writeTextFile(paths.programDir + "TZR.BAK");
    return true;
  } catch (const ProgramError &) {
    return false;
  }
}

// A text with unsaved changes that is about to go (New, Load, Quit after the
// save offer's Esc) is kept in TZR.BAK of the program directory first. When
// that cannot be written (a full disk, a read-only home) the user decides
// whether the text goes all the same; false when it stays.
bool keepDiscardedText() {
  if (textBuffer.lineCount == 0 || !textBuffer.modified) return true;
  return backUpText() || askYesNo(paths.programDir + "TZR.BAK" + msg(122), false);
}

// Shows the error; the text then has no name, so that a save asks for one.
void dropFileName(const std::string &error) {
  showError(error);
  textBuffer.currentFileName.clear();
  textBuffer.redrawFlags |= 4;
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
  if (offerToSaveChanges() && keepDiscardedText()) clearText();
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
  // Settings that cannot be written (a read-only home) must not keep the
  // user in the program: name the file and let them end without it.
  if (!offerToSaveChanges() || !keepDiscardedText()) return;
  if (!saveSettings() && !askYesNo(paths.configFile + msg(112), false)) return;
  terminate();
}

void quitOnRequest() {
  if (textBuffer.lineCount > 0 && textBuffer.modified) backUpText();
  saveSettings(); // nobody can answer: unwritable settings stay as on disk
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
  TextFileKind kind = kindOfFile(handle);
  if (b.lineCount == 0) { // a file read into an empty text gives it its form
    b.fileForm = TextFileForm();
    b.fileForm.utf8 = kind.utf8;
    b.fileForm.bom = kind.bom;
    b.fileForm.lfEnds = kind.lfEnds;
  }
  bool keepOriginals = kind.utf8 && b.fileForm.utf8;
  bool ansi = inAnsiSet(path);
  int substitutes = 0;
  int k = firstLine;
  bool whole = true; // nothing of the file was left out
  std::string line, raw;
  while (b.lineCount < readLimit && dosReadLine(handle, line)) {
    // Wrapping keeps at most about 80 characters per free line; cutting a huge
    // line to that first spares wrapping it piece by piece.
    size_t keep = size_t(1001 - b.lineCount) * 80;
    if (line.size() > keep) line.resize(keep), whole = false;
    if (keepOriginals) raw = line;
    substitutes += convertFileLine(line, kind, ansi);
    std::string text = expandTabs(line);
    // A line that saving would not give back as it was keeps its bytes.
    if (keepOriginals && text.size() < 80 && fileLine(text, true, false) != raw)
      b.fileForm.original.emplace(text, raw);
    insertLineAt(k, std::move(text));
    whole = whole && wrapFits(b.lines[size_t(k)], b.lineCount);
    int before = b.lineCount;
    wrapLine(k);
    k += 1 + b.lineCount - before;
  }
  if (b.lineCount >= readLimit && dosReadLine(handle, line)) whole = false;
  dosClose(handle);
  closeWindow();
  // The substitutes keep their characters only in a text saved in UTF-8.
  if (substitutes > 0) showError(msg(keepOriginals ? 120 : 167));
  if (b.lineCount > lengthWarning) dropFileName(msg(whole ? 166 : 142));
  // Saved in the ANSI set, the UTF-8 characters of a mixed file would be lost.
  if (kind.mixed && config.ansiCharset && b.currentFileName == path) dropFileName(path + msg(121));
}

TextFileKind kindOfFile(int handle) {
  std::string sample(std::min(size_t(dosFileSize(handle)), sampleSize), '\0');
  sample.resize(dosRead(handle, sample.data(), sample.size()));
  TextFileKind kind = detectTextFile(sample, sample.size() < sampleSize);
  dosSeek(handle, kind.bom ? long(utf8Bom.size()) : 0);
  return kind;
}

int convertFileLine(std::string &line, const TextFileKind &kind, bool ansi) {
  if (kind.utf8) return utf8ToIbm(line);
  if (ansi) ansiToIbm(line);
  return 0;
}

std::string textInFileSet(std::string text, const std::string &fileName) {
  if (textBuffer.fileForm.utf8) return ibmToUtf8(text);
  if (inAnsiSet(fileName)) ibmToAnsi(text);
  return text;
}

bool inAnsiSet(const std::string &name) {
  return config.ansiCharset && !sameFile(name, paths.numberListFile) &&
         !sameFile(name, paths.programsFile);
}

void loadTextFile(const std::string &path) {
  lastFileName = path;
  dosHostPath(path); // a missing file fails before the text is kept
  if (!keepDiscardedText()) return;
  lastFileName = path;
  int handle = dosOpen(path, DosMode::Read);
  clearText();
  textBuffer.currentFileName = path;
  readTextFile(handle, path, 0);
}
