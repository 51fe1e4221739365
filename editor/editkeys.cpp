// The editing keys: each changes the cursor line of the text buffer and asks
// for the redraw it needs (bit 0: the cursor row, bit 1: every row).
#include "editor/editkeys.h"

#include <algorithm>
#include <string>

#include "editor/editbuffer.h"
#include "editor/keyloop.h"
#include "editor/textbuffer.h"
#include "frame/config.h"
#include "ui/colours.h"
#include "ui/screen.h"

const unsigned char specialChars[57] = {
    0xAD, 0x9B, 0x9C, 0x9D, 0x15, 0xA6, 0xAE, 0xAA, 0xC4, 0x52, 0xF8, 0xF1, 0xFD, 0xE6, 0x14,
    0xF9, 0xA7, 0xAF, 0xAC, 0xAB, 0xA8, 0x8E, 0x8F, 0x92, 0x80, 0x90, 0xA5, 0x93, 0x93, 0x99,
    0x9A, 0xE1, 0x85, 0xA0, 0x83, 0x84, 0x86, 0x91, 0x87, 0x8A, 0x82, 0x88, 0x89, 0x8D, 0x69,
    0x8C, 0x8B, 0xA4, 0xA2, 0x93, 0x94, 0xF6, 0x97, 0xA3, 0x96, 0x81, 0x98};

namespace {

std::string &cursorText() {
  return textBuffer.lines[size_t(textBuffer.cursorLine())];
}
int cursorLength() {
  return int(cursorText().size());
}

// True when the character set in force lets c be typed.
bool typeable(unsigned char c) {
  if (!config.ansiCharset || (c >= 32 && c <= 126)) return true;
  return std::find(std::begin(specialChars), std::end(specialChars), c) != std::end(specialChars);
}

// The character at column col of the cursor line; -1 beyond its end.
int charAt(int col) {
  const std::string &s = cursorText();
  return col >= 0 && col < int(s.size()) ? (unsigned char)s[size_t(col)] : -1;
}

// True when wrapLine() would cut a line of this length instead of breaking it
// (with `lines` lines of text): an edit that would lose characters so is refused.
bool wouldBeCut(size_t length, int lines) {
  return length >= 80 && lines >= 997;
}

// Moves the cursor one column in the direction when the new column lies in 0..L.
bool step(int direction) {
  int col = textBuffer.cursorCol + direction;
  if (col < 0 || col > cursorLength()) return false;
  textBuffer.cursorCol = col;
  return true;
}

} // namespace

void typeCharacter(unsigned char c) {
  TextBuffer &b = textBuffer;
  if (b.cursorCol >= 79) enterKey();
  if (!typeable(c) || b.lineCount >= maxLines) return;
  int k = b.cursorLine();
  if (k >= b.lineCount) b.lineCount = k + 1;
  int col = b.cursorCol;
  int length = cursorLength();
  if (b.insertMode && col < length && wouldBeCut(size_t(length) + 1, b.lineCount)) return;
  writeCells(std::string(1, char(c)), attributeOf(mainBack, mainFore), b.cursorRow + 1, col);
  std::string &line = cursorText();
  if (col < int(line.size())) {
    if (b.insertMode) {
      line.insert(size_t(col), 1, char(c));
      b.redrawFlags |= 1;
    } else {
      line[size_t(col)] = char(c);
    }
  } else {
    line.resize(size_t(col), ' ');
    line.push_back(char(c));
  }
  b.cursorCol++;
  markEdited();
  wrapLineKeeping(k, false, false);
}

void enterKey() {
  TextBuffer &b = textBuffer;
  markEdited();
  if (b.lineCount == 0) b.lineCount = 1;
  if (b.lineCount > 998) return;
  insertLineAfterCursor();
  b.cursorRow++;
  b.cursorCol = 0;
  b.redrawFlags |= 2;
}

void backspaceKey() {
  TextBuffer &b = textBuffer;
  int k = b.cursorLine(), length = cursorLength(), col = b.cursorCol;
  if (col > length) {
    b.cursorCol = length;
  } else if (col > 0) {
    cursorText().erase(size_t(col - 1), 1);
    b.cursorCol--;
    b.redrawFlags |= 1;
  } else {
    if (k > 0 && wouldBeCut(b.lines[size_t(k - 1)].size() + size_t(length), b.lineCount - 1))
      return;
    b.cursorRow--; // on the first line too: the cursor is put back into the text
    if (k > 0) {
      b.cursorCol = int(b.lines[size_t(k - 1)].size());
      b.lines[size_t(k - 1)] += b.lines[size_t(k)];
      deleteLine(k);
      wrapLineKeeping(k - 1, false, false);
    }
    b.redrawFlags = 2;
  }
}

void deleteKey() {
  TextBuffer &b = textBuffer;
  int k = b.cursorLine(), length = cursorLength();
  if (b.cursorCol < length) {
    b.cursorCol++;
    backspaceKey();
  } else if (k < b.lineCount - 1) {
    if (wouldBeCut(size_t(length) + b.lines[size_t(k + 1)].size(), b.lineCount - 1)) return;
    b.cursorCol = length;
    cursorText() += b.lines[size_t(k + 1)];
    deleteLine(k + 1);
    wrapLineKeeping(k, false, false);
    b.redrawFlags = 2;
  }
}

void tabKey() {
  TextBuffer &b = textBuffer;
  int col = b.cursorCol, length = cursorLength();
  int n = (col + 8) & ~7;
  if (col > 70 || length > 70) return;
  if (col < length) {
    cursorText().insert(size_t(col), size_t(n - col), ' ');
    b.redrawFlags |= 1;
  }
  b.cursorCol = n;
}

void backTabKey() {
  TextBuffer &b = textBuffer;
  b.cursorCol = std::min(b.cursorCol, cursorLength());
  int d = b.cursorCol;
  while (d > 0 && charAt(d - 1) == ' ') d--;
  cursorText().erase(size_t(d), size_t(b.cursorCol - d));
  b.redrawFlags |= 1;
  b.cursorCol = d;
}

void wordStep(int direction) {
  TextBuffer &b = textBuffer;
  if (cursorLength() < b.cursorCol) {
    b.cursorCol = cursorLength();
    return;
  }
  if (!step(direction)) return;
  while (charAt(b.cursorCol) != ' ' && step(direction)) {
  }
  while (charAt(b.cursorCol) >= 0 && charAt(b.cursorCol) < '0' && step(direction)) {
  }
}
