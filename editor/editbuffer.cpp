// The text buffer's line operations and the editor screen: the menu bar with
// position, insert mark and file name, the text rows with the block highlight,
// and the scroll bar with its thumb.
#include "editor/editbuffer.h"

#include <algorithm>
#include <string>
#include <utility>

#include "editor/textbuffer.h"
#include "frame/messages.h"
#include "ui/colours.h"
#include "ui/input.h"
#include "ui/screen.h"

namespace {

// Text rows in force when the frame was last drawn; a full redraw covers these.
int frameRows = 24;

const std::string titleLiteral = "\xCD\xCD\xCD\xCD\xCD"
                                 "corvanel"
                                 "\xCD\xCD\xCD\xCD\xCD\xCD";
constexpr int lineWidth = 79; // text columns; column 79 is the scroll bar
constexpr int scrollColumn = 79;
constexpr int statusColumn = 45; // the bar's line and column, Ins and the name

uint8_t barAttribute() {
  return attributeOf(barBack, barFore);
}
uint8_t textAttribute() {
  return attributeOf(mainBack, mainFore);
}
uint8_t scrollAttribute() {
  return attributeOf(windowBack, windowFore);
}

// The text fitted to exactly n characters: cut, or padded with blanks.
std::string fitted(const std::string &s, int n) {
  std::string r = s.substr(0, size_t(n));
  r.resize(size_t(n), ' ');
  return r;
}

// v in decimal, right-aligned in width characters.
std::string rightAligned(int v, int width) {
  std::string s = std::to_string(v);
  return s.size() < size_t(width) ? std::string(size_t(width) - s.size(), ' ') + s : s;
}

void putScrollCell(int row, char ch) {
  writeCells(std::string(1, ch), scrollAttribute(), row, scrollColumn);
}

// The thumb's row for the cursor's place in the text.
int thumbRowFor(int line, int count) {
  if (count <= 0) return 2;
  long num = long(screenLines() - 4) * line;
  return 2 + int((2 * num + count) / (2L * count));
}

// Columns [from, to) of text line i that lie in the marked block (from == to: none).
std::pair<int, int> blockColumns(int i, int length) {
  const TextBuffer &b = textBuffer;
  if (b.blockStartLine < 0) return {0, 0};
  int sl = b.blockStartLine, sc = b.blockStartColumn;
  int el = b.blockEndLine, ec = b.blockEndColumn;
  if (el < 0) el = b.cursorLine(), ec = b.cursorCol;
  if (el < sl) std::swap(sl, el), std::swap(sc, ec);
  int from = 0, to = 0;
  if (i == sl && i == el) {
    if (ec < sc) std::swap(sc, ec);
    from = sc, to = ec;
  } else if (i == sl && sl < el) {
    from = sc, to = length;
  } else if (sl < i && i == el) {
    to = ec;
  } else if (sl < i && i < el) {
    to = length;
  }
  from = std::min(std::max(from, 0), length);
  to = std::min(std::max(to, from), length);
  return {from, to};
}

// The break of an over-long line: the length of its first part and where the rest starts.
std::pair<size_t, size_t> breakPosition(const std::string &s) {
  for (size_t n = 79; n >= 2; n--) {
    char c = s[n - 1];
    if (c != ' ' && c != '-') continue;
    size_t first = c == ' ' ? n - 1 : n;
    if (first >= 3) return {first, n};
    break;
  }
  return {79, 79};
}

// Moves a place of the text through wrapLine(k), which made lines k to
// k + added of the line that was `before`: a place on line k stays on its
// character, one on a later line moves down with its line. A place at a
// break goes to the start of the next line when `isStart`, else it stays at
// the end of the first part.
void followWrap(int &line, int &col, bool isStart, int k, const std::string &before, int added) {
  if (line > k) line += added;
  if (line != k) return;
  size_t start = 0; // where line k + j begins in `before`
  for (int j = 0;; j++) {
    size_t len = textBuffer.lines[size_t(k + j)].size();
    size_t c = size_t(col);
    if (j == added || c < start + len || (c == start + len && !isStart)) {
      line = k + j;
      col = int(std::min(len, c > start ? c - start : 0));
      return;
    }
    // A first part of 78 or fewer characters ended at a blank that the wrap dropped.
    bool dropped = len <= 78 && start + len < before.size() && before[start + len] == ' ';
    start += len + (dropped ? 1 : 0);
  }
}

} // namespace

void clearText() {
  TextBuffer &b = textBuffer;
  b.currentFileName.clear();
  b.fileForm = TextFileForm();
  b.modified = false;
  b.blockStartLine = b.blockEndLine = -1;
  b.swappedOut = false;
  for (std::string &line : b.lines) line.clear();
  b.lineCount = b.cursorCol = b.topLine = b.cursorRow = 0;
  b.redrawFlags = 6;
}

void markEdited() {
  TextBuffer &b = textBuffer;
  if (b.blockStartLine >= 0) {
    b.blockStartLine = b.blockEndLine = -1;
    b.redrawFlags |= 2;
  }
  b.modified = true;
}

void insertLineAfterCursor() {
  TextBuffer &b = textBuffer;
  int k = b.cursorLine();
  if (b.lineCount >= maxLines || k < 0 || k > b.lineCount) return; // no slot to move into
  for (int i = b.lineCount; i > k + 1; i--) b.lines[i] = std::move(b.lines[i - 1]);
  std::string &line = b.lines[k];
  size_t col = size_t(b.cursorCol);
  b.lines[k + 1] = col < line.size() ? line.substr(col) : std::string();
  if (col < line.size()) line.resize(col);
  b.lineCount++;
  b.lines[b.lineCount].clear();
}

void deleteLine(int k) {
  TextBuffer &b = textBuffer;
  if (k < 0 || k >= b.lineCount) return;
  for (int i = k; i < b.lineCount - 1; i++) b.lines[i] = std::move(b.lines[i + 1]);
  b.lineCount--;
  b.lines[b.lineCount].clear();
}

void wrapLine(int k) {
  TextBuffer &b = textBuffer;
  while (k >= 0 && k < maxLines && b.lines[k].size() >= 80) {
    if (b.lineCount >= 997) {
      b.lines[k].resize(lineWidth);
      return;
    }
    for (int i = b.lineCount - 1; i > k; i--) b.lines[i + 1] = std::move(b.lines[i]);
    auto [first, rest] = breakPosition(b.lines[k]);
    b.lines[k + 1] = b.lines[k].substr(rest);
    b.lines[k].resize(first);
    b.lineCount++;
    b.redrawFlags |= 2;
    if (b.cursorLine() > k + 1) b.cursorRow++;
    k++;
  }
}

void wrapLineKeeping(int k, bool marks, bool cursorInFront) {
  TextBuffer &b = textBuffer;
  if (b.lines[size_t(k)].size() < 80) return;
  std::string before = b.lines[size_t(k)];
  int count = b.lineCount, cursor = b.cursorLine();
  wrapLine(k);
  int added = b.lineCount - count;
  if (marks && b.blockStartLine >= 0)
    followWrap(b.blockStartLine, b.blockStartColumn, true, k, before, added);
  if (marks && b.blockEndLine >= 0)
    followWrap(b.blockEndLine, b.blockEndColumn, false, k, before, added);
  if (cursor != k) return;
  followWrap(cursor, b.cursorCol, cursorInFront, k, before, added);
  b.cursorRow += cursor - k;
}

bool wrapFits(const std::string &line, int count) {
  if (line.size() < 80) return true; // spares the copy for the lines that need no break
  for (std::string rest = line; rest.size() >= 80; count++) {
    if (count >= 997) return false;
    rest.erase(0, breakPosition(rest).second);
  }
  return true;
}

void normaliseCursor() {
  TextBuffer &b = textBuffer;
  int rows = screenLines() - 1;
  if (b.lineCount == 0 && !b.lines[0].empty())
    b.lineCount = 1;
  else if (b.lineCount == 1 && b.lines[0].empty())
    b.lineCount = 0;
  if (b.cursorLine() < 0) b.cursorRow = b.topLine = 0, b.redrawFlags |= 2;
  if (b.cursorRow < 0) b.topLine += b.cursorRow, b.cursorRow = 0, b.redrawFlags |= 2;
  if (b.topLine < 0) b.cursorRow += b.topLine, b.topLine = 0, b.redrawFlags |= 2;
  if (b.cursorLine() > b.lineCount) {
    b.cursorRow = b.lineCount - b.topLine;
    // The window may stand below the end after many lines went: bring it back.
    if (b.cursorRow < 0) b.topLine = b.lineCount, b.cursorRow = 0, b.redrawFlags |= 2;
  }
  if (b.cursorRow >= rows) {
    int d = b.cursorRow - rows + 1;
    b.cursorRow -= d, b.topLine += d, b.redrawFlags |= 2;
  }
  int t = thumbRowFor(b.cursorLine(), b.lineCount);
  putScrollCell(b.thumbRow, char(0xB0));
  putScrollCell(t, char(0xFE));
  b.thumbRow = t;
  std::string position =
      rightAligned(b.cursorLine() + 1, 4) + " " + rightAligned(b.cursorCol + 1, 2);
  writeCells(position, barAttribute(), 0, statusColumn);
  if (b.blockStartLine >= 0 && b.blockEndLine < 0) b.redrawFlags |= 2;
  placeCursor();
}

void placeCursor() {
  setCursor(textBuffer.cursorRow + 2, textBuffer.cursorCol + 1);
  showCursor(true);
  showMousePointer();
}

void drawFrame() {
  int rows = screenLines() - 1;
  // The titles end where the status (line, column, Ins, name) begins, so that
  // a long title of the message file leaves no letters between its fields.
  writeCells(fitted(messages.menuBarText.substr(0, statusColumn), 77) + "\xA8? ", barAttribute(), 0,
             0);
  putScrollCell(1, char(30));
  for (int r = 2; r < rows; r++) putScrollCell(r, char(0xB0));
  putScrollCell(rows, char(31));
  frameRows = rows;
  textBuffer.thumbRow = 10;
  textBuffer.redrawFlags = 6;
}

void drawStatus() {
  TextBuffer &b = textBuffer;
  if (b.redrawFlags & 4) {
    const std::string &name = b.currentFileName;
    if (name.empty()) {
      writeCells(titleLiteral, scrollAttribute(), 0, 57);
    } else if (name.size() > 16) {
      std::string tail = name.substr(name.size() - 16);
      size_t slash = tail.find('\\');
      writeCells(fitted("..." + tail.substr(slash == std::string::npos ? 0 : slash), 19),
                 barAttribute(), 0, 57);
    } else {
      writeCells(fitted(name, 19), barAttribute(), 0, 57);
    }
    writeCells(b.insertMode ? "Ins " : "    ", barAttribute(), 0, 53);
  }
  if (b.redrawFlags & 2) {
    for (int r = 0; r < frameRows; r++) drawTextRow(r);
  } else if (b.redrawFlags & 1) {
    drawTextRow(b.cursorRow);
  }
  b.redrawFlags = 0;
}

void drawTextRow(int r) {
  const TextBuffer &b = textBuffer;
  if (r < 0 || r >= frameRows) return;
  int i = b.topLine + r;
  std::string text = i >= 0 && i < b.lineCount ? b.lines[i].substr(0, lineWidth) : std::string();
  int length = int(text.size());
  auto [from, to] = blockColumns(i, length);
  uint8_t normal = textAttribute();
  writeCells(text.substr(0, size_t(from)), normal, r + 1, 0);
  writeCells(text.substr(size_t(from), size_t(to - from)), uint8_t(normal ^ 0x18), r + 1, from);
  writeCells(fitted(text.substr(size_t(to)), lineWidth - to), normal, r + 1, to);
}

void highlightMenuLetters(bool on) {
  uint8_t attr = on ? uint8_t(barAttribute() ^ 15) : barAttribute();
  for (int r = 1; r <= 6; r++) {
    int col = messages.menuEndColumn[size_t(r - 1)];
    writeCells(std::string(1, char(readCell(1, col + 1))), attr, 0, col);
  }
}
