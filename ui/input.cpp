// Keyboard and mouse input: one poll merges the host's waiting events into a
// key value the way the PC's keyboard and mouse driver did (a left click wins
// over a right click, which wins over a key; several presses count as one).
#include "ui/input.h"

#include "platform/input.h"
#include "platform/video.h"

void initMouse() {
  input.mousePresent = hostMouseAvailable();
  input.pointerShown = false;
  input.mouseRow = input.mouseCol = 0;
}

void pollInput() {
  input.KeyBuffer.clear();
  HostEvent ev;
  bool left = false, right = false;
  std::string key;
  // A key ends the poll; clicks gathered before it are merged like the driver's counters.
  while (key.empty() && hostNextEvent(ev)) {
    if (ev.kind == HostEvent::Key) key = ev.key;
    else if (ev.kind == HostEvent::RightPress) right = true;
    else if (ev.kind == HostEvent::LeftPress) {
      left = true;
      input.mouseRow = ev.row;
      input.mouseCol = ev.col;
    }
  }
  input.KeyBuffer = key;
  if (!input.mousePresent) return;  // without a mouse only keys arrive
  if (right) input.KeyBuffer = std::string(1, RightClick);
  if (left) input.KeyBuffer = std::string(1, LeftClick);
}

void waitKey() {
  showMousePointer();
  for (;;) {
    pollInput();
    if (!input.KeyBuffer.empty()) break;
    hostWait(-1);
  }
  hideMousePointer();
}

void showMousePointer() {
  if (input.mousePresent && !input.pointerShown) input.pointerShown = true;
}

void hideMousePointer() {
  if (input.mousePresent && input.pointerShown) input.pointerShown = false;
}

void readMousePosition() {
  if (input.mousePresent) hostMousePosition(input.mouseRow, input.mouseCol);
}

bool leftButtonHeld() { return input.mousePresent && hostLeftButtonHeld(); }

bool altPressed() { return false; }

void discardKeys() { hostDiscardInput(); }
