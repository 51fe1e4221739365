#pragma once
// The edit, block, settings and program commands on the headless screen: the
// shipped English message file, default settings, a fresh text buffer, and
// helpers to set a text, queue keys and look at a box while it waits.
#include <string>
#include <vector>

#include "editor/editbuffer.h"
#include "editor/textbuffer.h"
#include "frame/config.h"
#include "frame/messages.h"
#include "frame/paths.h"
#include "frame/resources.h"
#include "tests/support/files.h"
#include "tests/support/screenfix.h"
#include "tests/support/textfix.h"
#include "ui/dirsvc.h"
#include "ui/menu.h"

// Key values to queue: text is one key per byte, ext(scan) an extended key.
using Keys = std::vector<std::string>;
inline Keys ext(int scan) {
  return {extendedKey(scan)};
}
inline Keys typed(const std::string &s) {
  Keys k;
  for (char c : s) k.push_back(std::string(1, c));
  return k;
}
inline Keys operator+(Keys a, const Keys &b) {
  a.insert(a.end(), b.begin(), b.end());
  return a;
}
inline Keys times(int n, const Keys &k) {
  Keys all;
  for (int i = 0; i < n; i++) all = all + k;
  return all;
}
namespace key {
inline const Keys enter = typed("\r"), esc = typed("\x1b"), home = ext(71), up = ext(72);
inline const Keys left = ext(75), right = ext(77), end = ext(79), down = ext(80), f1 = ext(59);
} // namespace key

inline void queue(const Keys &keys) {
  for (const std::string &k : keys) headlessPushKey(k);
}

class CommandTest : public ScreenTest {
protected:
  void SetUp() override {
    ScreenTest::SetUp();
    config = ConfigRecord();
    configDirty = false;
    runFlags = RunFlags();
    paths.messageFile = "C:\\TZR-E.MSG";
    paths.helpFile = "C:\\TZR-E.HLP";
    paths.workDir = "C:\\";
    paths.programsFile = "C:\\TZR.RUN";
    ASSERT_TRUE(loadResourceFile());
    changeDirectory("C:\\");
    textBuffer.insertMode = true;
    clearText();
    drawFrame();
    drawStatus();
  }

  static void setBlock(int startLine, int startCol, int endLine, int endCol) {
    textBuffer.blockStartLine = startLine;
    textBuffer.blockStartColumn = startCol;
    textBuffer.blockEndLine = endLine;
    textBuffer.blockEndColumn = endCol;
  }

  // Opens a pull-down menu's level as the menu bar does before its handler runs.
  static void raiseMenuLevel() {
    windows.currentLevel++;
    topWindow().row = 3;
    topWindow().col = 12;
  }

  // Runs a command until it waits for a key that was not queued, and returns
  // the screen at that moment (an error box, a prompt, a chooser).
  template <class F> static std::string screenWhenWaiting(F command) {
    try {
      command();
    } catch (const HeadlessInputExhausted &) {
      std::string all;
      for (int line = 1; line <= videoLines(); line++) all += screenText(line) + "\n";
      return all;
    }
    ADD_FAILURE() << "the command did not wait for a key";
    return "";
  }
};
