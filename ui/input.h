#pragma once
// Keyboard and mouse as one stream of key values in KeyBuffer: empty, one byte,
// or 0 and a scan code. A left click is the byte 10 with mouseRow/mouseCol
// (0-based), a right click the byte 26.
#include <string>

constexpr char LeftClick = 10;
constexpr char RightClick = 26;

// Scan codes of undo (Alt+Backspace) and redo (Shift+Alt+Backspace, which a
// PC keyboard does not tell apart, and F12 for the terminals that do not
// either), and of a cursor key with Shift: its code + ShiftedKey.
constexpr int UndoKey = 14, RedoKey = 114, RedoF12 = 134, ShiftedKey = 100;
// Scan codes of host events, passed only to the loops that ask for them
// (pollInput and waitKey with hostEvents): a turn of the mouse wheel, and a
// change of the terminal's size. Every other loop never sees them.
constexpr int WheelUp = 200, WheelDown = 201, ScreenResized = 202;
// Lines (or list items) one turn of the wheel scrolls.
constexpr int WheelLines = 3;

struct InputState {
  std::string KeyBuffer;
  bool mousePresent = false;
  bool pointerShown = false;
  int mouseRow = 0, mouseCol = 0;
  bool endReported = false; // the end request of an unattended run has been reported
};
inline InputState input;

// Key value helpers.
inline std::string extendedKey(int scan) {
  return std::string(1, '\0') + char(scan);
}
inline bool isExtended(const std::string &k) {
  return k.size() == 2;
}
inline int scanCode(const std::string &k) {
  return k.size() == 2 ? (unsigned char)k[1] : -1;
}
inline int keyByte(const std::string &k) {
  return k.size() == 1 ? (unsigned char)k[0] : -1;
}

void initMouse();
// One poll without waiting; a left click wins over a right click, which wins over a key.
// An unattended run asked to end finds Esc, and the first poll reports why.
void pollInput(bool hostEvents = false);
// One poll: true for Esc or a right click (the stop of every long operation).
bool stopKeyPolled();
// Blocks (no spinning) until a key or click arrives.
void waitKey(bool hostEvents = false);
// Waits n tenths of a second, and ends early when a key or a click (or an end
// request) waits, which it leaves for the next poll; true then.
bool keyWithinTenths(int n);
void showMousePointer();
void hideMousePointer();
void readMousePosition();
// State of the left button (the scroll bar repeats while it is held).
bool leftButtonHeld();
// Always false on a terminal (Alt alone is not reported).
bool altPressed();
// Throws away every waiting key.
void discardKeys();
// The run was asked to end (a signal, or its terminal went away): from then
// on every look for input finds Esc, so that open windows close.
bool endRequested();
