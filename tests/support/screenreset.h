#pragma once
// The screen, windows, lists and input as at a fresh start: 25 lines, the
// default colours, no window, no key waiting, a mouse present.
#include "platform/input.h"
#include "platform/video.h"
#include "ui/colours.h"
#include "ui/input.h"
#include "ui/screen.h"

inline void resetScreen() {
  videoSetLines(25);
  ColourTable = defaultColours;
  windows = WindowStack();
  for (auto &item : ItemList) item.clear();
  headlessClearInput();
  input = InputState();
  input.mousePresent = true;
  setColour(7, 1);
  clearScreen();
}
