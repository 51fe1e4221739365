// The address book: loading and sorting TZR.LST, the list window with its
// action menu (new, edit, delete), the chooser for the send command, and the
// printout. The book keeps its own copy of the entries, since every menu,
// form and question box reuses ItemList while the book is open.
#include "commands/numberlist.h"

#include <algorithm>
#include <map>

#include "commands/filecmds.h"
#include "frame/messages.h"
#include "frame/paths.h"
#include "platform/dosfs.h"
#include "platform/error.h"
#include "platform/printer.h"
#include "ui/boxes.h"
#include "ui/dirsvc.h"
#include "ui/field.h"
#include "ui/input.h"
#include "ui/menu.h"
#include "ui/screen.h"
#include "ui/strutil.h"

namespace {

// Opens the book's list window one level up, highlight on the first entry,
// and returns the 1-based position chosen or 0. The window stays open. An
// empty book shows one line that says so, which stands for the empty entry.
int pickEntry(const std::vector<std::string> &entries) {
  WindowLevel &w = raiseLevel(20, 4);
  size_t n = entries.size();
  for (size_t i = 0; i < n; i++) ItemList[i] = entries[i].substr(0, size_t(listWidthMost));
  if (n == 0) ItemList[n++] = msg(160);
  ItemList[n].clear();
  w.helpTopic = "#NUMLIST";
  w.cursor = 0;
  return pickFromList();
}

// A file line in the PC character set: a line that another editor wrote in
// UTF-8 converted (without a byte order mark), any other line as it is.
std::string lineInPcSet(const std::string &fileLine) {
  std::string line = fileLine.starts_with(utf8Bom) ? fileLine.substr(utf8Bom.size()) : fileLine;
  if (detectTextFile(line, true).utf8) utf8ToIbm(line);
  return line;
}

// The entry at a 1-based position; past the end an empty one. A name longer
// than its column (a line the program did not write) ends at its comma.
NumberListEntry entryAt(const NumberList &book, int position) {
  NumberListEntry e;
  if (position >= 1 && position <= int(book.entries.size())) {
    e = splitDisplayLine(book.entries[size_t(position - 1)]);
    std::string line = lineInPcSet(book.fileLines[size_t(position - 1)]);
    size_t comma = line.find(',');
    if (comma != std::string::npos && comma > size_t(numberListWidth))
      e.name = trimRight(line.substr(0, comma));
  }
  e.position = position;
  return e;
}

// The form for a name and a number, cleaned (commas to semicolons, blanks
// trimmed), shown again after message 130 while the number is no network
// address. True when both hold something.
bool entryForm(std::string &name, std::string &number) {
  for (;;) {
    twoFieldForm(msg(96), name, msg(58), number, FieldText | FieldAddress << 4, numberListWidth);
    cleanListField(name);
    cleanListField(number);
    if (name.empty() || number.empty()) return false;
    if (isNetworkAddress(number)) return true;
    showError(msg(130));
  }
}

void newEntry(const NumberList &book) {
  // A line appended behind the 100th would never be shown.
  if (book.linesRead >= numberListLimit) {
    showError(msg(105));
    return;
  }
  std::string name, number;
  if (entryForm(name, number)) appendNumberListEntry(name, number);
}

void editEntry(NumberList &book, int position) {
  NumberListEntry e = entryAt(book, position), was = e;
  if (!entryForm(e.name, e.number)) return;
  // A form left as it came keeps the file line, also one whose name is longer
  // than the field shows.
  if (e.number == was.number && e.name == trimRight(was.name.substr(0, size_t(numberListWidth))))
    return;
  std::string line = padRight(e.name, numberListWidth) + e.number;
  if (position <= int(book.entries.size())) {
    book.entries[size_t(position - 1)] = line;
    book.fileLines[size_t(position - 1)].clear();
  } else {
    book.entries.push_back(line);
    book.fileLines.emplace_back();
  }
  saveNumberList(book);
}

void deleteEntry(NumberList &book, int position) {
  if (position > int(book.entries.size())) return; // the empty book's line: nothing to delete
  // The name as the list shows it: a name too long for its column could
  // push the end of the question and its buttons out of the box.
  std::string name = splitDisplayLine(book.entries[size_t(position - 1)]).name;
  if (!askYesNo("\"" + name + "\"" + msg(22), true)) return;
  book.entries.erase(book.entries.begin() + position - 1);
  book.fileLines.erase(book.fileLines.begin() + position - 1);
  saveNumberList(book);
}

// True when the file is missing, empty or ends with a line end.
bool endsWithLineEnd(const std::string &file) {
  if (!fileExists(file)) return true;
  int handle = dosOpen(file, DosMode::Read);
  long size = dosFileSize(handle);
  char last = '\n';
  if (size > 0) {
    dosSeek(handle, size - 1);
    dosRead(handle, &last, 1);
  }
  dosClose(handle);
  return last == '\n' || last == '\r';
}

} // namespace

NumberList loadNumberList() {
  NumberList book;
  lastFileName = paths.numberListFile;
  if (!fileExists(paths.numberListFile)) {
    // A directory of that name would take no entry: said now, not after a form.
    if (directoryExists(paths.numberListFile)) raiseError(75);
    return book; // created with the first entry
  }
  int handle = dosOpen(paths.numberListFile, DosMode::Read);
  int n = 0;
  std::string line;
  std::multimap<std::string, std::string> fileLineOf; // display line -> file line
  while (book.linesRead < numberListLimit && dosReadLine(handle, line)) {
    book.linesRead++;
    if (line.empty()) continue;
    ItemList[size_t(n)] = numberListDisplayLine(line);
    fileLineOf.emplace(ItemList[size_t(n++)], line);
  }
  dosClose(handle);
  ItemList[size_t(n)].clear();
  if (n > 0) sortStrings(n);
  book.entries.assign(ItemList.begin(), ItemList.begin() + n);
  // Each sorted entry takes back a file line of its display line.
  for (const std::string &entry : book.entries) {
    auto it = fileLineOf.find(entry);
    book.fileLines.push_back(it->second);
    fileLineOf.erase(it);
  }
  return book;
}

std::string numberListDisplayLine(const std::string &fileLine) {
  std::string line = lineInPcSet(fileLine);
  size_t comma = line.find(',');
  if (comma == std::string::npos) return line;
  // A hand-written line may have a name too long for its column, which is
  // cut to it, and blanks or tabs behind the comma: the number stays in its
  // column.
  std::string rest = line.substr(comma + 1);
  rest.erase(0, rest.find_first_not_of(" \t"));
  return layoutFields(line.substr(0, std::min(comma, size_t(numberListWidth))) + "," + rest,
                      numberListWidth);
}

NumberListEntry splitDisplayLine(const std::string &line) {
  NumberListEntry e;
  e.name = trimRight(line.substr(0, numberListWidth));
  if (line.size() > size_t(numberListWidth)) e.number = trimRight(line.substr(numberListWidth));
  return e;
}

void appendNumberListEntry(const std::string &name, const std::string &number) {
  const std::string &file = paths.numberListFile;
  lastFileName = file;
  std::string line = name + "," + number + "\r\n";
  if (!endsWithLineEnd(file)) line = "\r\n" + line;
  int handle = dosOpen(file, DosMode::Append);
  dosWrite(handle, line);
  dosClose(handle);
}

void saveNumberList(const NumberList &book) {
  const std::string &file = paths.numberListFile;
  lastFileName = file;
  int in = fileExists(file) ? dosOpen(file, DosMode::Read) : 0;
  std::string bytes;
  for (size_t i = 0; i < book.entries.size(); i++) {
    NumberListEntry e = splitDisplayLine(book.entries[i]);
    const std::string &line = book.fileLines[i];
    bytes += (line.empty() ? e.name + "," + e.number : line) + "\r\n";
  }
  // The lines the book does not hold stay in the file, behind its entries.
  std::string line;
  for (int i = 0; in && dosReadLine(in, line); i++)
    if (i >= numberListLimit) bytes += line + "\r\n";
  if (in) dosClose(in);
  dosSaveFile(file, bytes);
}

void openNumberList() {
  for (;;) {
    NumberList book = loadNumberList();
    int position = pickEntry(book.entries);
    if (position == 0) {
      closeWindow();
      return;
    }
    windows.currentLevel++;
    prepareMenu(7);
    topWindow().cursor = position == 1 ? 0 : 1;
    int action = pickFromList();
    closeWindow();
    if (action == 1) newEntry(book);
    if (action == 2) editEntry(book, position);
    if (action == 3) deleteEntry(book, position);
    closeWindow();
  }
}

NumberListEntry chooseFromNumberList() {
  NumberList book = loadNumberList();
  return entryAt(book, pickEntry(book.entries));
}

void printNumberList() {
  NumberList book = loadNumberList();
  if (book.entries.empty()) return;
  openPrinter(msg(24));
  printLine(msg(25));
  printerControl("\r\n");
  bool cancelled = false;
  for (const std::string &entry : book.entries) {
    cancelled = stopKeyPolled();
    if (cancelled) break;
    printLine(entry);
  }
  if (!cancelled) printLine("");
  closePrinter();
}
