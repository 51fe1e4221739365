#pragma once
// The fixture of the file-command and address-book tests: a directory of the
// test's own in the DOS view (it is the work and text directory and holds
// TZR.LST and TZR.LOG), message texts "<k>" for message k, the menu lists the
// commands open, error boxes that are noted and dismissed as they appear,
// and keys that arrive only when the program waits.
#include "tests/support/files.h"
#include "tests/support/screenfix.h"

#include <string>
#include <vector>

#include "commands/filecmds.h"
#include "editor/editbuffer.h"
#include "editor/textbuffer.h"
#include "frame/config.h"
#include "frame/configfile.h"
#include "frame/messages.h"
#include "frame/paths.h"
#include "platform/dosfs.h"
#include "ui/dirsvc.h"
#include "ui/menu.h"

inline const std::string Enter = "\r", Esc = "\x1b", Home = extendedKey(71), Down = extendedKey(80);

// Each entry is a two-byte extended key, or text typed one key per byte.
inline void pushKeys(const std::vector<std::string> &keys) {
  for (const std::string &k : keys)
    if (isExtended(k) && k[0] == '\0')
      headlessPushKey(k);
    else
      headlessPushText(k);
}

// The texts of the error boxes shown so far.
inline std::vector<std::string> errorsShown;
// Keys that arrive only once the program waits for one: keys typed ahead are
// taken by the polls of a printout and thrown away by an error box.
inline std::vector<std::string> keysLater;

// The probe of the headless wait. An error box on top is noted and dismissed
// with a key; otherwise the next of keysLater arrives. When none is left the
// wait finds nothing, so a test whose keys run out fails instead of hanging.
inline bool answerWait() {
  const WindowLevel *w = windows.currentLevel >= 0 ? &topWindow() : nullptr;
  if (w && w->row == 11 && w->height == 1 &&
      videoAttr(w->row - 1, w->col - 1) == attributeOf(windowBack, errorFore)) {
    errorsShown.push_back(screenText(w->row, w->col, w->width));
    headlessPushKey(Enter);
    return true;
  }
  if (keysLater.empty()) return false;
  pushKeys({keysLater.front()});
  keysLater.erase(keysLater.begin());
  return true;
}

// A pull-down menu's level as the menu bar leaves it for its handler.
inline void openMenuLevel() {
  windows.currentLevel = 0;
  WindowLevel &w = topWindow();
  w.col = 3;
  w.row = 3;
  w.width = 20;
  w.height = 7;
}

class FileFixture : public ScreenTest {
protected:
  std::string dir; // "C:\Tn\"

  void SetUp() override {
    ScreenTest::SetUp();
    saveSettingsHook = writeConfig;
    static int tests = 0;
    dir = "C:\\T" + std::to_string(++tests) + "\\";
    dosMakeDir(dir.substr(0, dir.size() - 1));
    config = ConfigRecord();
    config.textDirectory = dir;
    configDirty = false;
    paths = Paths();
    paths.programDir = "C:\\";
    paths.workDir = dir;
    paths.logFile = dir + "TZR.LOG";
    paths.numberListFile = dir + "TZR.LST";
    paths.configFile = dir + "TZR.CFG";
    runFlags = RunFlags();
    runFlags.startupDone = true;
    lastFileName.clear();
    MenuExitKey.clear();
    clearText();
    messages = MessageTable();
    for (int k = 1; k <= messageCount; k++)
      messages.texts[size_t(k)] = "<" + std::to_string(k) + ">";
    messages.texts[75] = " Yes        No";
    messages.menuTable[0] = {"#FILE", "New", "Load", "Insert", "Save", "Delete", "Print", "Quit"};
    messages.menuTable[7] = {"#NUMACT", "New entry", "Edit entry", "Delete entry"};
    messages.menuTable[8] = {"#PRINT", "Text", "File", "Address book", "Log"};
    ColourTable[errorFore] = 4; // tells an error box from the other boxes
    errorsShown.clear();
    keysLater.clear();
    headlessSetReadyProbe(answerWait);
  }
  void TearDown() override { headlessSetReadyProbe(nullptr); }
};
