// Menus 2 and 3 over the text buffer. The block is the text from its start
// mark up to, not including, its end mark; every command that changes the
// lines keeps the marks on the text they enclose, through line wrapping too,
// so that a following delete or move never takes the wrong text.
#include "commands/editcmds.h"

#include <algorithm>
#include <climits>
#include <vector>

#include "commands/filecmds.h"
#include "editor/editbuffer.h"
#include "editor/editkeys.h"
#include "editor/keyloop.h"
#include "editor/textbuffer.h"
#include "frame/config.h"
#include "frame/messages.h"
#include "frame/paths.h"
#include "platform/dosfs.h"
#include "ui/boxes.h"
#include "ui/colours.h"
#include "ui/dirsvc.h"
#include "ui/field.h"
#include "ui/filesel.h"
#include "ui/help.h"
#include "ui/input.h"
#include "ui/menu.h"
#include "ui/screen.h"
#include "ui/strutil.h"

namespace {

constexpr size_t npos = std::string::npos;

// Characters from..to of s, clamped to the string.
std::string slice(const std::string &s, int from, int to = INT_MAX) {
  size_t a = size_t(std::clamp(from, 0, int(s.size())));
  size_t b = size_t(std::clamp(to, int(a), int(s.size())));
  return s.substr(a, b - a);
}

int lineLength(int k) {
  return int(textBuffer.lines[size_t(k)].size());
}

// Shows line k as the 13th row of the window with the cursor at column col.
void showLine(int k, int col) {
  TextBuffer &b = textBuffer;
  b.cursorCol = col;
  b.cursorRow = 12;
  b.topLine = k - 12;
  b.redrawFlags |= 2;
  normaliseCursor();
}

// While case is ignored the search text is kept in upper case.
void foldSearchText() {
  if (config.searchIgnoresCase) upperCaseInPlace(searchState.searchText);
}

// First column of searchText in the line from column `from` on, or npos.
size_t findMatch(const std::string &line, size_t from) {
  if (from > line.size()) return npos;
  if (!config.searchIgnoresCase) return line.find(searchState.searchText, from);
  std::string upper = line;
  upperCaseInPlace(upper);
  return upper.find(searchState.searchText, from);
}

// Searches for searchText from column `from` of the cursor line on, to the
// end of the text: shows the match as the 13th row, or message 30.
void searchFrom(int from) {
  if (searchState.searchText.empty()) return;
  foldSearchText();
  TextBuffer &b = textBuffer;
  for (int k = std::max(0, b.cursorLine()); k < b.lineCount; k++, from = 0) {
    size_t m = findMatch(b.lines[size_t(k)], size_t(from));
    if (m != npos) {
      showLine(k, int(m));
      return;
    }
  }
  showError(msg(30));
}

// The counter of the replace notice, four columns from its 8th interior column.
void showReplaceCount(int count) {
  const WindowLevel &w = topWindow();
  std::string digits = std::to_string(count);
  writeCells(std::string(4 - std::min<size_t>(4, digits.size()), ' ') + digits,
             attributeOf(windowBack, windowFore), w.row - 1, w.col - 1 + 7);
}

// Whether the table offers a code: the ANSI set only what may be typed in it.
bool offeredCharacter(int code) {
  if (!config.ansiCharset) return code != 9 && code != 10 && code != 13 && code != 26;
  return (code >= 32 && code <= 126) || std::find(std::begin(specialChars), std::end(specialChars),
                                                  code) != std::end(specialChars);
}

// The character at an even column of a row of the table, or -1.
int tableCharacter(int row, int x) {
  const std::string &r = ItemList[size_t(row)];
  return x >= 0 && x % 2 == 0 && x < int(r.size()) ? (unsigned char)r[size_t(x)] : -1;
}

bool blockComplete() {
  return textBuffer.blockStartLine >= 0 && textBuffer.blockEndLine >= 0;
}

void removeMarks() {
  textBuffer.blockStartLine = textBuffer.blockEndLine = -1;
}

// The block's text: one piece within a line, else the rest of the start line,
// the whole lines between and the start of the end line.
std::vector<std::string> blockPieces() {
  const TextBuffer &b = textBuffer;
  const auto &L = b.lines;
  int sl = b.blockStartLine, el = b.blockEndLine;
  if (sl == el) return {slice(L[size_t(sl)], b.blockStartColumn, b.blockEndColumn)};
  std::vector<std::string> pieces = {slice(L[size_t(sl)], b.blockStartColumn)};
  for (int i = sl + 1; i < el; i++) pieces.push_back(L[size_t(i)]);
  pieces.push_back(slice(L[size_t(el)], 0, b.blockEndColumn));
  return pieces;
}

// True when position (l1, c1) comes before (l2, c2) in the text.
bool before(int l1, int c1, int l2, int c2) {
  return l1 < l2 || (l1 == l2 && c1 < c2);
}

} // namespace

void editMenu() {
  prepareMenu(1);
  topWindow().cursor = textBuffer.lineCount == 0 ? 4 : 0;
  switch (pickFromList()) {
  case 1: findText(); break;
  case 2: searchAgain(); break;
  case 3: replaceAll(); break;
  case 4: goToLine(); break;
  case 5: chooseSpecialCharacter(); break;
  }
  closeWindow();
}

void blockMenu() {
  prepareMenu(2);
  topWindow().cursor = blockComplete() ? 2 : 0;
  int item = pickFromList();
  if (item >= 1 && item <= 5) blockCommand(item);
  closeWindow();
}

void findText() {
  FieldValue = searchState.searchText;
  promptField(msg(29), FieldAny, 25);
  if (FieldValue.empty()) return;
  searchState.searchText = FieldValue;
  searchFrom(textBuffer.cursorCol);
}

void searchAgain() {
  searchFrom(textBuffer.cursorCol + 1);
}

void replaceAll() {
  SearchState &s = searchState;
  std::string find = s.searchText,
              replacement = s.replaceText.empty() ? s.searchText : s.replaceText;
  twoFieldForm(msg(31), find, msg(32), replacement, FieldAny | FieldAny << 4, 25);
  int exitKey = keyByte(input.KeyBuffer);
  if (exitKey == 27 || exitKey == RightClick || find.empty()) return;
  s.searchText = find;
  s.replaceText = replacement;
  foldSearchText();
  showNotice(msg(33));
  int count = 0;
  showReplaceCount(count);
  TextBuffer &b = textBuffer;
  int grow = int(s.replaceText.size()) - int(s.searchText.size());
  for (int k = 0; k < b.lineCount; k++) {
    std::string &line = b.lines[size_t(k)];
    for (size_t m = findMatch(line, 0); m != npos; m = findMatch(line, m + s.replaceText.size())) {
      if (int(line.size()) + grow >= 80) break; // the rest of this line is left alone
      line.replace(m, s.searchText.size(), s.replaceText);
      markEdited();
      showReplaceCount(++count);
      // The cursor stays on its character.
      if (k == b.cursorLine() && int(m) < b.cursorCol - 1)
        b.cursorCol = std::max(0, b.cursorCol + grow);
    }
  }
  waitTenths(10);
  b.redrawFlags |= 2;
  closeWindow();
}

void goToLine() {
  FieldValue = std::to_string(textBuffer.cursorLine() + 1);
  promptField(msg(34), FieldDigits, 3);
  if (FieldValue.empty()) return;
  int n = std::stoi(FieldValue);
  if (n == 0) return;
  showLine(std::min(n, textBuffer.lineCount) - 1, 0);
}

void buildSpecialCharacterRows() {
  size_t limit = config.ansiCharset ? 28 : 33;
  size_t row = 0;
  ItemList[0].clear();
  for (int code = 0; code < 256; code++) {
    if (!offeredCharacter(code)) continue;
    std::string &r = ItemList[row];
    r.push_back(char(code));
    if (r.size() > limit)
      ItemList[++row].clear();
    else
      r.push_back(' ');
  }
  if (!ItemList[row].empty()) ItemList[++row].clear();
}

void chooseSpecialCharacter() {
  buildSpecialCharacterRows();
  WindowLevel &w = raiseLevel(22, 5);
  w.helpTopic = "#CHAR";
  openListWindow();
  int row = 0, x = 0, taken = -1;
  for (bool open = true; open;) {
    setCursor(w.row + row, w.col + x);
    showCursor(true);
    waitKey();
    const std::string k = input.KeyBuffer;
    int c = keyByte(k);
    switch (scanCode(k)) {
    case 75: x = std::max(0, x - 2); break;
    case 77: x = x + 2 < w.width ? x + 2 : x; break;
    case 72: row = std::max(0, row - 1); break;
    case 80: row = std::min(w.count - 1, row + 1); break;
    case 71: row = x = 0; break;
    case 79:
      row = w.count - 1;
      x = (int(ItemList[size_t(row)].size()) - 1) & ~1; // its last character
      break;
    case 59: showHelp(); break;
    }
    if (c == 27 || c == RightClick) open = false;
    if (c == 13) taken = tableCharacter(row, x);
    if (c == LeftClick && input.mousePresent) {
      int line = input.mouseRow + 1 - w.row, offset = input.mouseCol + 1 - w.col;
      if (input.mouseRow == 0 && input.mouseCol >= 61)
        showHelp();
      else if (line < 0 || line >= w.height || offset < 0 || offset >= w.width)
        open = false;
      else
        taken = tableCharacter(line, offset);
    }
    if (taken >= 0) open = false;
  }
  showCursor(false);
  closeWindow();
  if (taken < 0) return;
  typeCharacter(uint8_t(taken));
  textBuffer.redrawFlags |= 1; // the window covered the row where it was written
}

void blockCommand(int n) {
  if (n != 1 && !blockComplete()) {
    showError(msg(35));
    return;
  }
  bool keep = false;
  switch (n) {
  case 1: keep = markBlock(); break;
  case 2: deleteBlock(); break;
  case 3: keep = copyBlock(); break;
  case 4: moveBlock(); break;
  case 5: keep = writeBlock(); break;
  default: return;
  }
  if (!keep) removeMarks();
  textBuffer.modified = true;
  textBuffer.redrawFlags = 6;
}

bool markBlock() {
  TextBuffer &b = textBuffer;
  b.redrawFlags |= 2;
  if (blockComplete()) {
    removeMarks();
    return true;
  }
  b.cursorCol = std::min(b.cursorCol, lineLength(b.cursorLine()));
  if (b.blockStartLine < 0) {
    b.blockStartLine = b.cursorLine();
    b.blockStartColumn = b.cursorCol;
    return true;
  }
  b.blockEndLine = b.cursorLine();
  b.blockEndColumn = b.cursorCol;
  if (b.blockEndLine < b.blockStartLine) {
    std::swap(b.blockStartLine, b.blockEndLine);
    std::swap(b.blockStartColumn, b.blockEndColumn);
  } else if (b.blockEndLine == b.blockStartLine && b.blockEndColumn < b.blockStartColumn) {
    std::swap(b.blockStartColumn, b.blockEndColumn);
  }
  // An empty block is no block.
  return b.blockStartLine != b.blockEndLine || b.blockStartColumn != b.blockEndColumn;
}

void deleteBlock() {
  TextBuffer &b = textBuffer;
  auto &L = b.lines;
  int s = b.blockStartLine, e = b.blockEndLine, d = e - s;
  int sc = b.blockStartColumn, ec = b.blockEndColumn;
  int cursorLine = b.cursorLine();
  std::string head = slice(L[size_t(s)], 0, sc), tail = slice(L[size_t(e)], ec);
  // Near the line limit a joined line that wrapping would cut keeps the
  // block's end line as a line of its own: no text outside the block is lost.
  bool apart = d > 0 && !wrapFits(head + tail, b.lineCount - d);
  int removed = apart ? d - 1 : d;
  if (apart) {
    L[size_t(s)] = head;
    L[size_t(e)] = tail;
  } else {
    L[size_t(s)] = head + tail;
  }
  if (removed > 0) {
    std::move(L.begin() + s + 1 + removed, L.end(), L.begin() + s + 1);
    std::fill(L.end() - removed, L.end(), std::string());
  }
  // An end mark on the empty line after the text must not hide line s.
  b.lineCount = std::max(b.lineCount - removed, L[size_t(s)].empty() ? 0 : s + 1);
  wrapLine(s);
  if (cursorLine > s) b.cursorRow -= removed;
  // A cursor behind the block on its end line keeps its character; one on the
  // start line behind the old end column moves back by the block's width.
  if (cursorLine == e && b.cursorCol >= ec)
    b.cursorCol -= apart ? ec : ec - sc;
  else if (cursorLine == s && !apart && b.cursorCol >= std::max(sc, ec))
    b.cursorCol -= ec - sc;
  removeMarks();
}

bool copyBlock() {
  TextBuffer &b = textBuffer;
  auto &L = b.lines;
  int sl = b.blockStartLine, el = b.blockEndLine, d = el - sl;
  int sc = b.blockStartColumn, ec = b.blockEndColumn;
  int cl = b.cursorLine(), p = std::min(b.cursorCol, lineLength(cl));
  int count = std::max(b.lineCount, cl + 1); // the cursor line becomes text
  std::vector<std::string> pieces = blockPieces();
  std::string head = slice(L[size_t(cl)], 0, p), tail = slice(L[size_t(cl)], p);
  // Lines that must be broken need room: a cut line would lose text.
  size_t first = head.size() + pieces.front().size() + (d == 0 ? tail.size() : 0);
  size_t last = d == 0 ? 0 : pieces.back().size() + tail.size();
  bool breaks = first >= 80 || last >= 80;
  if (d > 100 || count + d >= 1000 || (breaks && count + d + 4 >= 997)) {
    showError(msg(36));
    return false;
  }
  // The refusal looks at the cursor's column itself, also beyond the line's end.
  if (cl >= sl && cl <= el && b.cursorCol > sc && b.cursorCol < ec) return false;
  bool inside = before(sl, sc, cl, p) && before(cl, p, el, ec);
  if (d == 0) {
    L[size_t(cl)] = head + pieces.front() + tail;
    if (sl == cl && sc >= p) {
      b.blockStartColumn += int(pieces.front().size());
      b.blockEndColumn += int(pieces.front().size());
    }
  } else {
    std::move_backward(L.begin() + cl + 1, L.begin() + count, L.begin() + count + d);
    L[size_t(cl)] = head + pieces.front();
    for (int i = 1; i < d; i++) L[size_t(cl + i)] = pieces[size_t(i)];
    L[size_t(cl + d)] = pieces.back() + tail;
    if (inside) {
      // Copied into itself: the marks enclose the new copy, so that a move
      // deletes the copy again and the text stays as it was.
      b.blockStartLine = cl;
      b.blockStartColumn = p;
      b.blockEndLine = cl + d;
      b.blockEndColumn = int(pieces.back().size());
    } else {
      if (sl == cl && sc >= p) b.blockStartColumn = int(pieces.back().size()) + sc - p;
      if (sl >= cl) b.blockStartLine += d;
      if (el > cl) b.blockEndLine += d;
    }
  }
  b.lineCount = count + d;
  if (d > 0) wrapLineKeeping(cl + d, true, true);
  wrapLineKeeping(cl, true, true);
  return true;
}

void moveBlock() {
  if (copyBlock()) deleteBlock();
}

bool writeBlock() {
  std::string proposed = config.textDirectory + "TEMP.TXT";
  std::string name = askSaveName(msg(37), "TEMP.TXT");
  if (name.empty()) return false;
  lastFileName = name;
  if (name != proposed && fileExists(name) && !askYesNo(name + msg(38), false)) return true;
  std::vector<std::string> pieces = blockPieces();
  // In the text's character set, so that inserting the file gives the block back.
  std::string bytes;
  if (pieces.size() == 1)
    bytes = textInFileSet(pieces.front(), name);
  else
    for (const std::string &piece : pieces) bytes += textInFileSet(piece, name) + "\r\n";
  dosSaveFile(name, bytes); // a failed write leaves the old file as it was
  return false;
}
