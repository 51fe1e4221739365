#pragma once
// The editor on the headless screen: a fresh text buffer, default settings, a
// small menu bar of our own, recording stand-ins for the commands of other
// folders, and helpers to set a text, feed keys and read it back.
#include <string>
#include <vector>

#include "editor/editbuffer.h"
#include "editor/keyloop.h"
#include "editor/textbuffer.h"
#include "editor/undo.h"
#include "frame/config.h"
#include "frame/messages.h"
#include "tests/support/screenfix.h"
#include "tests/support/textfix.h"
#include "ui/menu.h"

using Keys = std::vector<std::string>;

inline Keys operator+(Keys a, const Keys &b) {
  a.insert(a.end(), b.begin(), b.end());
  return a;
}
// One key per byte of s.
inline Keys typed(const std::string &s) {
  Keys k;
  for (char c : s) k.push_back(std::string(1, c));
  return k;
}
inline Keys ext(int scan) {
  return {extendedKey(scan)};
}
inline Keys repeated(const Keys &k, int n) {
  Keys all;
  for (int i = 0; i < n; i++) all = all + k;
  return all;
}

namespace key {
inline const Keys enter = typed("\r"), backspace = typed("\b"), tab = typed("\t");
inline const Keys ctrlY = typed("\x19");
inline const Keys backTab = ext(15), home = ext(71), up = ext(72), pgUp = ext(73);
inline const Keys left = ext(75), right = ext(77), end = ext(79), down = ext(80);
inline const Keys pgDn = ext(81), ins = ext(82), del = ext(83);
inline const Keys wordLeft = ext(115), wordRight = ext(116), ctrlEnd = ext(117),
                  ctrlHome = ext(119);
inline const Keys undo = ext(UndoKey), redo = ext(RedoKey);
} // namespace key

// What the stand-in commands were asked to do, in order ("menu 3", "quit", ...).
inline std::vector<std::string> calls;

template <int K> void recordMenu() {
  calls.push_back("menu " + std::to_string(K));
  windows.currentLevel--; // the handler closes its window
}

// The bar: X (quit) and six menus, selected by Alt+X, F, E, B, S, U and R.
inline void setMenuBar(const std::vector<std::pair<int, std::string>> &entries) {
  messages.menuBarText.clear();
  messages.menuHotKeys.clear();
  for (size_t r = 0; r < entries.size(); r++) {
    messages.menuBarText += " " + entries[r].second;
    messages.menuEndColumn[r] = int(messages.menuBarText.size()) + 1;
    messages.menuHotKeys.push_back(char(entries[r].first));
  }
}
inline const std::vector<std::pair<int, std::string>> standardBar = {
    {45, "X"}, {33, "File"}, {18, "Edit"}, {48, "Block"}, {31, "Send"}, {22, "Setup"}, {19, "Run"}};

// The whole editor screen drawn as the loop leaves it when idle.
inline void redraw() {
  drawFrame();
  drawStatus();
  normaliseCursor();
}

inline void press(const Keys &keys) {
  for (const std::string &k : keys) handleKey(k);
}

// The 79 text columns of a 0-based text row.
inline std::string rowText(int row0) {
  return screenText(row0 + 2, 1, 79);
}

class EditorTest : public ScreenTest {
protected:
  void SetUp() override {
    ScreenTest::SetUp();
    config = ConfigRecord();
    messages = MessageTable();
    setMenuBar(standardBar);
    textBuffer.insertMode = true;
    clearText();
    clearUndo();
    MenuExitKey.clear();
    calls.clear();
    editorCommands = EditorCommands();
    editorCommands.quitProgram = [] { calls.push_back("quit"); };
    editorCommands.loadText = [] { calls.push_back("load"); };
    editorCommands.searchAgain = [] { calls.push_back("search again"); };
    editorCommands.chooseSpecialCharacter = [] { calls.push_back("special"); };
    editorCommands.blockCommand = [](int n) { calls.push_back("block " + std::to_string(n)); };
    editorCommands.markBlock = [] {
      calls.push_back("mark");
      return true;
    };
    editorCommands.sendFiles = [] { calls.push_back("send"); };
    editorCommands.restoreSwappedText = [] {
      calls.push_back("restore");
      textBuffer.swappedOut = false;
    };
    menuHandlers[1] = recordMenu<1>;
    menuHandlers[2] = recordMenu<2>;
    menuHandlers[3] = recordMenu<3>;
    menuHandlers[4] = recordMenu<4>;
    menuHandlers[5] = recordMenu<5>;
    menuHandlers[6] = recordMenu<6>;
    redraw();
  }
  void TearDown() override {
    for (auto &h : menuHandlers) h = nullptr;
    editorCommands = EditorCommands();
  }
};
