// The key loop: takes one key or click at a time, hands menu keys, function
// keys and clicks on the menu bar to their commands, and runs the editing and
// cursor keys on the text buffer. While nothing is waiting it does the pending
// redraws and then blocks until the next key, so an idle editor uses no CPU.
#include "editor/keyloop.h"

#include <algorithm>
#include <string>

#include "editor/editbuffer.h"
#include "editor/editkeys.h"
#include "editor/textbuffer.h"
#include "editor/undo.h"
#include "frame/messages.h"
#include "platform/input.h"
#include "ui/help.h"
#include "ui/input.h"
#include "ui/menu.h"
#include "ui/screen.h"
#include "ui/strutil.h"

namespace {

// The Alt state last shown on the menu bar.
bool altShown = false;

// Where the first of the Shift+cursor keys in a row found the cursor: the
// block they mark runs from there to the cursor.
struct ShiftMarking {
  bool active = false;
  int line = 0, col = 0;
};
ShiftMarking shiftMarking;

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
  int rows = screenLines() - 1;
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

// The wheel: the window scrolls, the cursor stays on its line while that is
// in the window (else it stays at the window's edge).
void scrollText(int lines) {
  TextBuffer &b = textBuffer;
  int rows = screenLines() - 1, line = b.cursorLine();
  int top = std::clamp(b.topLine + lines, 0, std::max(0, b.lineCount + 1 - rows));
  if (top == b.topLine) return;
  b.topLine = top;
  b.cursorRow = std::clamp(line - top, 0, rows - 1);
  b.redrawFlags |= 2;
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
  int rows = screenLines() - 1;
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
  case UndoKey: undoEdit(); break;
  case RedoKey:
  case RedoF12: redoEdit(); break;
  case WheelUp: scrollText(-WheelLines); break;
  case WheelDown: scrollText(WheelLines); break;
  default: break; // ScreenResized too: the idle step fits the screen
  }
}

// True for the cursor keys: Home, Up, PgUp, Left, Right, End, Down, PgDn.
bool cursorKey(int s) {
  return s == 71 || s == 72 || s == 73 || s == 75 || s == 77 || s == 79 || s == 80 || s == 81;
}

// True for a cursor key with Shift.
bool shiftedMove(int s) {
  return cursorKey(s - ShiftedKey);
}

// A cursor key with Shift moves the cursor and marks the block, with the rules
// of the block marks, from where the first of these keys in a row found the
// cursor to where it is now.
void shiftMove(int plain) {
  TextBuffer &b = textBuffer;
  bool (*mark)() = editorCommands.markBlock;
  if (mark && !shiftMarking.active) {
    b.blockStartLine = b.blockEndLine = -1;
    mark(); // the start mark at the cursor
    shiftMarking = {true, b.blockStartLine, b.blockStartColumn};
  }
  commandKey(plain);
  if (!mark) return;
  normaliseCursor();
  b.blockStartLine = shiftMarking.line;
  b.blockStartColumn = shiftMarking.col;
  b.blockEndLine = -1;
  if (!mark()) b.blockStartLine = b.blockEndLine = -1; // an empty block is no block
}

// Keys that only move the cursor or the window, when no menu hot key takes
// them: the cursor keys, the word steps, Ctrl+End, Ctrl+Home, the wheel.
bool movesOnly(int s) {
  if (messages.menuHotKeys.find(char(s)) != std::string::npos) return false;
  return cursorKey(s) || s == 115 || s == 116 || s == 117 || s == 119 || s == WheelUp ||
         s == WheelDown;
}

// What a key does to the text, for undo: typing keys in a row make one step,
// and so do deleting keys.
EditKind editKind(const std::string &key) {
  if (isExtended(key)) {
    int s = scanCode(key);
    return s == 83 ? EditKind::Deleting : movesOnly(s) ? EditKind::Moving : EditKind::Other;
  }
  switch ((unsigned char)key[0]) {
  case 8: return EditKind::Deleting;
  case 13:
  case 25:
  case LeftClick:
  case RightClick: return EditKind::Other;
  default: return EditKind::Typing;
  }
}

// Menu hot keys come first, so a hot key that equals a function key wins.
void dispatchExtended(int s) {
  size_t p = messages.menuHotKeys.find(char(s));
  if (p != std::string::npos)
    runMenuBarEntry(int(p));
  else if (shiftedMove(s))
    shiftMove(s - ShiftedKey);
  else
    commandKey(s);
}

// How long the terminal has to take the answer to a key before the undo's
// comparison runs.
constexpr int answerMs = 2;

// The next key: one a menu handed back, one that is waiting, or, when nothing
// waits, the next to arrive after the idle redraws.
std::string nextKey() {
  if (!MenuExitKey.empty()) {
    std::string key = MenuExitKey;
    MenuExitKey.clear();
    return key;
  }
  pollInput(true);
  if (input.KeyBuffer.empty()) {
    idleRedraw();
    // The undo compares the text after the answer has gone out and the
    // terminal has had the processor to take it: a short wait first, which
    // a key typed meanwhile ends.
    if (undoKeyWaiting()) hostWait(answerMs, false);
    settleUndo();
    waitKey(true);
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
  EditKind kind = editKind(key);
  prepareUndo(kind);
  if (!isExtended(key) || !shiftedMove(scanCode(key))) shiftMarking.active = false;
  if (isExtended(key))
    dispatchExtended(scanCode(key));
  else
    oneByteKey((unsigned char)key[0]);
  normaliseCursor();
  recordEdit(kind);
}

void idleRedraw() {
  // The terminal may have changed its size (80 x 24 gets 24 lines).
  if (windows.currentLevel < 0 && refitScreenLines()) {
    drawFrame();
    normaliseCursor();
  }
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
  recordEdit(EditKind::Other); // what a command left when an error ended it is one step
  for (;;) {
    if (textBuffer.swappedOut) run(editorCommands.restoreSwappedText);
    // Asked to end, every window has closed by now (each found Esc).
    if (endRequested()) settleUndo(), run(editorCommands.quitOnRequest);
    handleKey(nextKey());
  }
}
