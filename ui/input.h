#pragma once
// Keyboard and mouse as one stream of key values in KeyBuffer: empty, one byte,
// or 0 and a scan code. A left click is the byte 10 with mouseRow/mouseCol
// (0-based), a right click the byte 26.
#include <string>

constexpr char LeftClick = 10;
constexpr char RightClick = 26;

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
void pollInput();
// Blocks (no spinning) until a key or click arrives.
void waitKey();
void showMousePointer();
void hideMousePointer();
void readMousePosition();
// State of the left button (the scroll bar repeats while it is held).
bool leftButtonHeld();
// Always false on a terminal (Alt alone is not reported).
bool altPressed();
// Throws away every waiting key.
void discardKeys();
