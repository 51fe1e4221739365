// Screen output and the window stack over the platform's cell buffer.
#include "ui/screen.h"

#include <algorithm>

#include "frame/config.h"
#include "frame/paths.h"
#include "platform/error.h"
#include "platform/video.h"
#include "ui/colours.h"

namespace {

// The cursor-output state: position (1-based) and the current colour pair.
struct CursorState {
  int line = 1, column = 1;
  int fore = 7, back = 0;
};
CursorState cursorOut;

// The background colour goes in the high four bits and the foreground in the low four: back 1 with
// fore 7 gives 23.
uint8_t currentAttribute() {
  return uint8_t((cursorOut.back & 15) * 16 + (cursorOut.fore & 15));
}

// Writes one frame line: left corner, width fill characters, right corner.
void frameLine(int line, int col, int width, char left, char fill, char right, uint8_t attr) {
  // Makes width + 2 cells that start one column left of the interior, since col is 1-based and
  // writeCells counts from 0.
  std::string s(1, left);
  s.append(width, fill);
  s.push_back(right);
  writeCells(s, attr, line - 1, col - 2);
}

} // namespace

int detectVideo() {
  int mode = videoMonochromeTerminal() ? 7 : 3;
  runFlags.monochrome = mode == 7;
  // The defaults must be loaded before the monochrome mapping, which rewrites the table in place
  // and would otherwise be overwritten.
  ColourTable = defaultColours;
  applyMonoColours();
  return mode;
}

void applyMonoColours() {
  if (!runFlags.monochrome) return;
  for (auto &c : ColourTable) c = c > 1 ? 7 : 0;
}

int screenLines() {
  return videoLines();
}

bool isScreenLineMode(int n) {
  return std::find(screenLineModes.begin(), screenLineModes.end(), n) != screenLineModes.end();
}

void setScreenLines(int n) {
  if (!isScreenLineMode(n)) raiseError(5);
  videoSetLines(fittedScreenLines(n));
  cursorOut.line = cursorOut.column = 1;
}

int fittedScreenLines(int n) {
  return videoTerminalLines() == smallestScreenLines ? smallestScreenLines : n;
}

bool refitScreenLines() {
  int n = fittedScreenLines(config.textRows + 1);
  if (n == videoLines()) return false;
  videoSetLines(n);
  cursorOut.line = cursorOut.column = 1;
  return true;
}

int largestFittingMode(int n) {
  // The modes are in ascending order, so walking backwards meets the largest first: for n = 45 it
  // passes over 60 and 50 and tries 43, then 30 and 25.
  for (auto m = screenLineModes.rbegin(); m != screenLineModes.rend(); ++m)
    if (*m <= n && videoLinesAvailable(fittedScreenLines(*m))) return *m;
  return screenLineModes.front();
}

void clearScreen() {
  // The blanks take the current colour pair, so setColour has to come before the clearing.
  uint8_t attr = currentAttribute();
  for (int l = 0; l < videoLines(); l++)
    for (int c = 0; c < screenColumns; c++) videoPut(l, c, ' ', attr);
  setCursor(1, 1);
}

void setCursor(int line, int column) {
  cursorOut.line = line;
  cursorOut.column = column;
  videoSetCursor(line - 1, column - 1);
}

void showCursor(bool on) {
  videoShowCursor(on);
}

void setColour(int fore, int back) {
  cursorOut.fore = fore;
  cursorOut.back = back;
}

void setColour(int fore) {
  cursorOut.fore = fore;
}

void putText(const std::string &text) {
  int pos = (cursorOut.line - 1) * screenColumns + cursorOut.column - 1;
  writeCells(text, currentAttribute(), 0, pos);
  pos += int(text.size());
  setCursor(pos / screenColumns + 1, pos % screenColumns + 1);
}

void putLine(const std::string &text) {
  putText(text);
  // A text that filled its last line has already taken the cursor to the next.
  bool wrapped = !text.empty() && cursorOut.column == 1;
  // An empty text never counts as wrapped, so it still moves the cursor down one line.
  setCursor(cursorOut.line + (wrapped ? 0 : 1), 1);
}

uint8_t readCell(int line, int column) {
  return videoChar(line - 1, column - 1);
}

void writeCells(const std::string &text, uint8_t attribute, int line0, int column0) {
  videoWrite(line0, column0, text, attribute);
}

void swapCells(std::string &buffer, int line, int column) {
  videoSwap(line - 1, column - 1, buffer.data(), buffer.size() / 2);
}

void recolourCells(int line, int column, int count, uint8_t attribute) {
  std::string s;
  for (int i = 0; i < count; i++) s.push_back(char(readCell(line, column + i)));
  writeCells(s, attribute, line - 1, column - 1);
}

WindowLevel &raiseLevel(int col, int row) {
  windows.currentLevel++;
  WindowLevel &w = topWindow();
  // Records are reused, so cursor and helpTopic keep what the previous window at this level left
  // until the caller sets them.
  if (windows.currentLevel == 0) {
    w.col = col;
    w.row = row;
  }
  return w;
}

void openWindowFrame() {
  WindowLevel &w = topWindow();
  videoHoldLines(true);
  w.saved.clear();
  // Covers the interior and both frame lines: height 3 and width 10 save five lines of 24 bytes.
  // The swap leaves zero cells on the screen, so the interior must be painted afterwards. row and
  // col must not change until closeWindow, which puts the cells back by them.
  for (int line = w.row - 1; line <= w.row + w.height; line++) {
    std::string cells(size_t(w.width + 2) * 2, '\0');
    swapCells(cells, line, w.col - 1);
    w.saved.push_back(cells);
  }
  uint8_t attr = attributeOf(windowBack, windowFore);
  setColour(ColourTable[windowFore], ColourTable[windowBack]);
  frameLine(w.row - 1, w.col, w.width, char(0xD5), char(0xCD), char(0xB8), attr);
  for (int line = w.row; line < w.row + w.height; line++) {
    writeCells("\xB3", attr, line - 1, w.col - 2);
    writeCells("\xB3", attr, line - 1, w.col + w.width - 1);
  }
  frameLine(w.row + w.height, w.col, w.width, char(0xD4), char(0xCD), char(0xBE), attr);
  setCursor(w.row, w.col);
}

void closeWindow() {
  if (windows.currentLevel < 0) return;
  WindowLevel &w = topWindow();
  int line = w.row - 1;
  // The same swap in the same line order returns the covered cells, which is right only while this
  // window is the topmost.
  for (std::string &cells : w.saved) swapCells(cells, line++, w.col - 1);
  w.saved.clear();
  setColour(ColourTable[mainFore], ColourTable[mainBack]);
  windows.currentLevel--;
  videoHoldLines(windows.currentLevel >= 0);
}

void openListWindow() {
  WindowLevel &w = topWindow();
  w.width = 0;
  w.height = 0;
  w.hotKeys.clear();
  if (windows.currentLevel > 0) {
    // A chained window overlaps the lower right corner of the one below: col 10, width 20, row 3,
    // height 5 there give col 26, row 7 here.
    const WindowLevel &below = windows.level[windows.currentLevel - 1];
    w.col = below.col + below.width - 4;
    w.row = below.row + below.height - 1;
  }
  int n = 0;
  while (n < int(ItemList.size()) && !ItemList[n].empty()) {
    unsigned char first = ItemList[n][0];
    // One letter per item keeps positions in hotKeys equal to item indexes, which takeHotLetter
    // relies on.
    w.hotKeys.push_back(first >= 'a' && first <= 'z' ? char(first - 32) : char(first));
    w.width = std::max(w.width, int(ItemList[n].size()));
    n++;
  }
  w.count = n;
  w.height = std::min(n, 20);
  // A longer line (a log line with a long sender) is cut: the frame must
  // stay on the screen, left of column 78.
  w.width = std::min(w.width, listWidthMost);
  // With width 75 col becomes 2, and the frame spans columns 1 to 77.
  if (w.col + w.width >= 78) w.col = 77 - w.width;
  int lowest = screenLines() - 1;
  // Moves the window up until its bottom frame is on the last line but one: on 25 lines, row 10
  // with height 20 becomes row 4.
  if (w.row + w.height > lowest) w.row -= w.row + w.height - lowest;
  openWindowFrame();
  // The cursor is left alone here, so a caller can preset the item that selectionLoop scrolls to.
  w.top = 0;
  drawList();
}

void drawList() {
  WindowLevel &w = topWindow();
  uint8_t attr = attributeOf(windowBack, windowFore);
  for (int b = 0; b < w.height; b++) {
    std::string item = w.top + b < int(ItemList.size()) ? ItemList[w.top + b] : std::string();
    // Padding to the full width wipes what a longer item left on this line before scrolling.
    item.resize(std::max<size_t>(item.size(), size_t(w.width)), ' ');
    writeCells(item.substr(0, size_t(w.width)), attr, w.row + b - 1, w.col - 1);
  }
  // The marks overwrite the middle of the frame lines, and the plain frame character returns at
  // either end of the list. With 30 items, height 20 and top 10, only the upper mark shows.
  if (w.count > w.height) {
    int markCol = w.col + w.width / 2 - 1;
    writeCells(w.top > 0 ? "\x18" : "\xCD", attr, w.row - 2, markCol);
    writeCells(w.top < w.count - w.height ? "\x19" : "\xCD", attr, w.row + w.height - 1, markCol);
  }
}
