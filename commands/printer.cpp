// The print menu and the printer output every print command shares: a page
// begins with CR and an empty line, each line carries the margin, and the page
// ends with a form feed or an empty line. Esc, Ctrl+Z or the right button end
// a printout early.
#include "commands/filecmds.h"
#include "commands/numberlist.h"

#include "editor/textbuffer.h"
#include "frame/config.h"
#include "frame/messages.h"
#include "frame/paths.h"
#include "platform/dosfs.h"
#include "platform/printer.h"
#include "ui/boxes.h"
#include "ui/dirsvc.h"
#include "ui/filesel.h"
#include "ui/input.h"
#include "ui/menu.h"
#include "ui/screen.h"
#include "ui/strutil.h"

namespace {
// The log's fields stand in columns of 15, as in the log view, so that a
// 14-digit address keeps a blank before the next field.
constexpr int logColumn = 15;
} // namespace

void printMenu() {
  static void (*const commands[])() = {printText, printFile, printNumberList, printLog};
  windows.currentLevel++;
  prepareMenu(8);
  topWindow().cursor = textBuffer.lineCount == 0 ? 1 : 0;
  int item = pickFromList();
  if (item >= 1 && item <= 4) commands[item - 1]();
  closeWindow();
}

void openPrinter(const std::string &title) {
  lastFileName = config.printerDevice;
  printerOpen(config.printerDevice);
  printerControl("\r\r\n");
  showNotice(title + msg(72));
}

void printLine(const std::string &line) {
  printerWrite(std::string(config.printMargin, ' ') + line);
  printerControl("\r\n");
}

void closePrinter() {
  printerControl(config.formFeedAfterPrint ? "\f" : "\r\n");
  printerClose(stopKeyPolled);
  closeWindow();
}

void printText() {
  const TextBuffer &b = textBuffer;
  if (b.lineCount == 0) {
    showError(msg(17));
    return;
  }
  openPrinter("Text");
  for (int i = 0; i < b.lineCount && !stopKeyPolled(); i++) printLine(b.lines[size_t(i)]);
  closePrinter();
}

void printFile() {
  std::string name = selectFile(msg(23), "*." + config.defaultExtension);
  if (name.empty()) return;
  lastFileName = name;
  int handle = dosOpen(name, DosMode::Read);
  TextFileKind kind = kindOfFile(handle);
  openPrinter(name);
  std::string line;
  while (dosReadLine(handle, line)) {
    convertFileLine(line, kind, inAnsiSet(name));
    printLine(line);
    if (stopKeyPolled()) break;
  }
  dosClose(handle);
  closePrinter();
}

void printLog() {
  lastFileName = paths.logFile;
  if (!fileExists(paths.logFile)) {
    showError(msg(53));
    return;
  }
  int handle = dosOpen(paths.logFile, DosMode::Read);
  openPrinter(msg(26));
  printLine(msg(27));
  printLine(std::string(msg(27).size(), '-'));
  printLine(layoutFields(msg(49), logColumn));
  std::string line;
  while (dosReadLine(handle, line)) {
    printLine(layoutFields(line, logColumn));
    if (stopKeyPolled()) break;
  }
  dosClose(handle);
  closePrinter();
  if (!askYesNo(msg(28), false)) return;
  lastFileName = paths.logFile;
  dosDelete(paths.logFile);
}
