// The key loop: takes one key or click at a time, hands menu keys, function
// keys and clicks on the menu bar to their commands, and runs the editing and
// cursor keys on the text buffer. While nothing is waiting it does the pending
// redraws and then blocks until the next key, so an idle editor uses no CPU.
#include "editor/keyloop.h"

#include <string>

#include "editor/editbuffer.h"
#include "editor/editkeys.h"
#include "editor/textbuffer.h"
#include "frame/config.h"
#include "frame/messages.h"
#include "ui/help.h"
#include "ui/input.h"
#include "ui/menu.h"
#include "ui/screen.h"
#include "ui/strutil.h"

namespace {

// The Alt state last shown on the menu bar.
bool altShown = false;

void run(void (*command)()) {
  if (command) command();
}

// Entry of the menu bar at a 0-based column: 0 quit, 1..6 the menus, 7 right of them.
int menuBarEntryAt(int col) {
  int i = 0;
  while (i <= 6 && messages.menuEndColumn[size_t(i)] <= col) i++;
  return i;
}

// Runs bar entry i: quit, one of the six menus, or help right of the titles.
void runMenuBarEntry(int i) {
  if (i == 0)
    run(editorCommands.quitProgram);
  else if (i <= 6)
    runMenuBar(i);
  else
    showHelp();
}

// One step of the scroll bar at screen row m (column 79).
void scrollBarStep(int m) {
  TextBuffer &b = textBuffer;
  int rows = config.textRows;
  if (m == 1) {
    if (b.cursorRow > 0)
      b.cursorRow = 0;
    else
      b.topLine--;
  } else if (m == rows) {
    b.cursorRow = rows;
  } else {
    b.topLine = 0;
    b.cursorRow = (m - 2) * b.lineCount / (rows - 3);
    int d = b.cursorRow - (rows - 3);
    if (d > 0) b.topLine = d, b.cursorRow -= d;
  }
  b.redrawFlags |= 2;
}

// The scroll bar, repeated every 0.1 s while the left button stays down; a
// pointer that leaves the bar puts the cursor on its cell and ends it.
void scrollBarClick() {
  for (;;) {
    scrollBarStep(input.mouseRow);
    readMousePosition();
    if (!leftButtonHeld()) return;
    hideMousePointer();
    normaliseCursor();
    drawStatus();
    waitTenths(1);
    if (input.mouseCol != 79) {
      textBuffer.cursorCol = input.mouseCol;
      textBuffer.cursorRow = input.mouseRow - 1;
      return;
    }
  }
}

void leftClick() {
  if (!input.mousePresent) return;
  if (input.mouseRow == 0) {
    runMenuBarEntry(menuBarEntryAt(input.mouseCol));
  } else if (input.mouseCol <= 78) {
    textBuffer.cursorCol = input.mouseCol;
    textBuffer.cursorRow = input.mouseRow - 1;
  } else {
    scrollBarClick();
  }
}

void rightClick() {
  readMousePosition();
  if (input.mouseCol > 78 || input.mouseRow < 1) return;
  textBuffer.cursorCol = input.mouseCol;
  textBuffer.cursorRow = input.mouseRow - 1;
  normaliseCursor();
  if (editorCommands.markBlock) editorCommands.markBlock();
}

void oneByteKey(unsigned char c) {
  TextBuffer &b = textBuffer;
  switch (c) {
  case 8: backspaceKey(), markEdited(); break;
  case 9: tabKey(), markEdited(); break;
  case 13: enterKey(); break;
  case 25:
    deleteLine(b.cursorLine());
    b.redrawFlags |= 2;
    markEdited();
    break;
  case RightClick: rightClick(); break;
  case LeftClick: leftClick(); break;
  default: typeCharacter(c);
  }
}

// The function and cursor keys, after the menu hot keys.
void commandKey(int s) {
  TextBuffer &b = textBuffer;
  int rows = config.textRows;
  switch (s) {
  case 15: backTabKey(), markEdited(); break;
  case 59: showHelp(); break;
  case 60: run(editorCommands.loadText); break;
  case 61: run(editorCommands.searchAgain); break;
  case 62: run(editorCommands.chooseSpecialCharacter); break;
  case 63:
  case 64:
  case 65:
  case 66:
    if (editorCommands.blockCommand) editorCommands.blockCommand(s - 62);
    break;
  case 67: run(editorCommands.sendFiles); break;
  case 71: b.cursorCol = 0; break;
  case 72: b.cursorRow--; break;
  case 73: b.cursorRow += 1 - rows; break;
  case 75:
    if (b.cursorCol >= 1) b.cursorCol--;
    break;
  case 77:
    if (b.cursorCol <= 78) b.cursorCol++;
    break;
  case 79:
    b.cursorCol = b.cursorLine() < b.lineCount ? int(b.lines[size_t(b.cursorLine())].size()) : 0;
    break;
  case 80: b.cursorRow++; break;
  case 81: b.cursorRow += rows - 1; break;
  case 82: b.insertMode = !b.insertMode, b.redrawFlags |= 4; break;
  case 83: deleteKey(), markEdited(); break;
  case 115: wordStep(-1); break;
  case 116: wordStep(1); break;
  case 117: b.topLine = 0, b.cursorRow = b.lineCount, b.cursorCol = 0, b.redrawFlags |= 2; break;
  case 119: b.topLine = b.cursorRow = b.cursorCol = 0, b.redrawFlags |= 2; break;
  default: break;
  }
}

// Menu hot keys come first, so a hot key that equals a function key wins.
void dispatchExtended(int s) {
  size_t p = messages.menuHotKeys.find(char(s));
  if (p != std::string::npos)
    runMenuBarEntry(int(p));
  else
    commandKey(s);
}

// The next key: one a menu handed back, one that is waiting, or, when nothing
// waits, the next to arrive after the idle redraws.
std::string nextKey() {
  if (!MenuExitKey.empty()) {
    std::string key = MenuExitKey;
    MenuExitKey.clear();
    return key;
  }
  pollInput();
  if (input.KeyBuffer.empty()) {
    idleRedraw();
    waitKey();
  }
  return input.KeyBuffer;
}

} // namespace

void handleKey(const std::string &key) {
  TextBuffer &b = textBuffer;
  if (key.empty()) return;
  // A row edit still waiting for its redraw is drawn now, before the key can
  // move the cursor to another row (keys typed ahead skip the idle step).
  if ((b.redrawFlags & 3) == 1) drawTextRow(b.cursorRow), b.redrawFlags &= ~1;
  showCursor(false);
  hideMousePointer();
  if (altShown) highlightMenuLetters(false), altShown = false;
  if (isExtended(key))
    dispatchExtended(scanCode(key));
  else
    oneByteKey((unsigned char)key[0]);
  normaliseCursor();
}

void idleRedraw() {
  if (textBuffer.redrawFlags != 0) {
    showCursor(false);
    hideMousePointer();
    drawStatus();
  }
  placeCursor();
  bool alt = altPressed();
  if (alt != altShown) {
    hideMousePointer();
    highlightMenuLetters(alt);
    altShown = alt;
    showMousePointer();
  }
}

void runKeyLoop() {
  normaliseCursor();
  for (;;) {
    if (textBuffer.swappedOut) run(editorCommands.restoreSwappedText);
    handleKey(nextKey());
  }
}
