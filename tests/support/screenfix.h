#pragma once
// Helpers for tests on the headless screen: reading rows back as text, and a
// fixture that resets the screen, the colours, the window stack and the input.
#include <gtest/gtest.h>
#include <string>

#include "platform/input.h"
#include "platform/video.h"
#include "tests/support/screenreset.h"
#include "ui/colours.h"
#include "ui/input.h"
#include "ui/screen.h"

// The characters of a 1-based screen line from a 1-based column.
inline std::string screenText(int line, int column = 1, int count = 80) {
  std::string s;
  for (int c = column; c < column + count && c <= 80; c++) s.push_back(char(readCell(line, c)));
  return s;
}

// Every cell of the screen as char/attr pairs.
inline std::string screenDump() {
  std::string s;
  for (int l = 0; l < videoLines(); l++)
    for (int c = 0; c < 80; c++) {
      s.push_back(char(videoChar(l, c)));
      s.push_back(char(videoAttr(l, c)));
    }
  return s;
}

class ScreenTest : public ::testing::Test {
protected:
  void SetUp() override { resetScreen(); }
};
