// Keyboard and mouse input: the host's events become key values, a left click
// the byte 10 with its cell, a right click the byte 26.
#include "ui/input.h"

#include "frame/messages.h"
#include "platform/clock.h"
#include "platform/input.h"
#include "platform/video.h"
#include "ui/boxes.h"
#include "ui/strutil.h"

namespace {

// Reports, once, that an unattended run was asked to end and why.
void reportEndRequest() {
  EndRequest request = hostEndRequested();
  if (request == EndRequest::None || input.endReported) return;
  input.endReported = true;
  reportLine(msg(request == EndRequest::TerminalGone ? 138 : 137));
}

} // namespace

void initMouse() {
  input.mousePresent = hostMouseAvailable();
  input.pointerShown = false;
  input.mouseRow = input.mouseCol = 0;
}

bool stopKeyPolled() {
  pollInput();
  int key = keyByte(input.KeyBuffer);
  return key == 27 || key == RightClick;
}

void pollInput(bool hostEvents) {
  // The host delivers keys and clicks one by one in the order they happened,
  // so each poll takes one event: nothing typed after a click is lost.
  input.KeyBuffer.clear();
  HostEvent ev;
  while (input.KeyBuffer.empty() && hostNextEvent(ev)) {
    if (ev.kind == HostEvent::Key) {
      input.KeyBuffer = ev.key;
    } else if (ev.kind == HostEvent::Resize) {
      if (hostEvents) input.KeyBuffer = ev.key;
    } else if (!input.mousePresent) {
      continue; // without a mouse only keys arrive
    } else if (ev.kind == HostEvent::RightPress) {
      input.KeyBuffer = std::string(1, RightClick);
    } else if (ev.kind == HostEvent::LeftPress) {
      input.KeyBuffer = std::string(1, LeftClick);
      input.mouseRow = ev.row;
      input.mouseCol = ev.col;
    } else if (ev.kind == HostEvent::Wheel && hostEvents) {
      input.KeyBuffer = ev.key;
    }
  }
  reportEndRequest(); // after the look at the terminal, which may find it gone
}

void waitKey(bool hostEvents) {
  showMousePointer();
  for (;;) {
    pollInput(hostEvents);
    if (!input.KeyBuffer.empty()) break;
    hostWait(-1, false);
  }
  hideMousePointer();
}

bool keyWithinTenths(int n) {
  double start = secondsOfDay();
  for (double left; (left = n / 10.0 - secondsSince(start)) > 0;)
    if (hostWait(msCovering(left), false) && hostInputWaits()) return true;
  return false;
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

bool leftButtonHeld() {
  return input.mousePresent && hostLeftButtonHeld();
}

bool altPressed() {
  return false;
}

void discardKeys() {
  hostDiscardInput();
}

bool endRequested() {
  return hostEndRequested() != EndRequest::None;
}
