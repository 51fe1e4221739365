// On a terminal of 80 x 24 the screen has 24 lines: every window, list and
// box the commands open, with the shipped texts and long lists, lies inside
// them below the menu bar.
#include <string>
#include <vector>

#include "commands/editcmds.h"
#include "commands/filecmds.h"
#include "commands/numberlist.h"
#include "commands/settings.h"
#include "editor/keyloop.h"
#include "frame/wiring.h"
#include "mailstore/mailproc.h"
#include "mailstore/transmenu.h"
#include "tests/commands/cmdsfix.h"
#include "ui/boxes.h"
#include "ui/filesel.h"
#include "ui/help.h"

namespace {

// Puts each command on a 24-line terminal with more data than fits: forty files, address book
// entries, log lines and created files. The commands are wired as in the program, so menu letters
// reach the real dialogs.
class SmallScreenTest : public CommandTest {
protected:
  void SetUp() override {
    CommandTest::SetUp();
    headlessSetTerminalLines(24);
    // Asks for 25 lines but gets 24, because the terminal's size is the upper limit.
    setScreenLines(25);
    wireCommands();
    changeDirectory("C:\\");
    paths.numberListFile = "C:\\SMALL\\TZR.LST";
    paths.logFile = "C:\\SMALL\\TZR.LOG";
    config.textDirectory = "C:\\SMALL\\";
    if (!directoryExists("C:\\SMALL")) dosMakeDir("C:\\SMALL");
    std::string book, log;
    for (int i = 0; i < 40; i++) {
      // Numbers 10 to 49 keep two digits, so each record has the same length and the log's minutes
      // stay valid.
      std::string n = std::to_string(10 + i);
      writeDosFile("C:\\SMALL\\FILE" + n + ".TXT", "x\r\n");
      book += "Name " + n + ",0A0B0C12AB34" + n + "\r\n";
      log += "01-02-2026,12:" + n + ",0A0B0C12AB34CD,0D0E0F56CD78EF,S 100\r\n";
      mailProcessing.createdFiles.push_back("C:\\SMALL\\FILE" + n + ".TXT");
    }
    writeDosFile(paths.numberListFile, book);
    writeDosFile(paths.logFile, log);
    clearText();
    drawFrame();
    drawStatus();
  }
  void TearDown() override {
    // Terminal size, mail results and handlers are global; without the reset they would carry over
    // into later tests.
    headlessSetTerminalLines(0);
    mailProcessing = MailProcessing();
    editorCommands = EditorCommands();
    for (auto &h : menuHandlers) h = nullptr;
  }
};

// Runs the command with the keys queued until it waits for one more, and
// checks every window open at that moment.
void expectWindowsFit(const char *what, const Keys &keys, void (*command)()) {
  // The previous command was broken off by an exception with its windows open and perhaps keys
  // left, so both are cleared first.
  windows = WindowStack();
  headlessClearInput();
  queue(keys);
  // Running out of keys is the expected way out, as the windows can be measured only while they
  // are open. A command that returns normally is reported as a failure.
  try {
    command();
    ADD_FAILURE() << what << ": the command did not wait for a key";
  } catch (const HeadlessInputExhausted &) {
    // Without this check a command that opened no window would pass, since the loop below would
    // not run.
    EXPECT_GE(windows.currentLevel, 0) << what;
    for (int l = 0; l <= windows.currentLevel; l++) {
      const WindowLevel &w = windows.level[size_t(l)];
      EXPECT_GE(w.row - 1, 2) << what << ", window " << l << ": top frame line";
      EXPECT_LE(w.row + w.height, 24) << what << ", window " << l << ": bottom frame line";
      EXPECT_GE(w.col - 1, 1) << what << ", window " << l;
      EXPECT_LE(w.col + w.width, 80) << what << ", window " << l;
    }
  }
}

TEST_F(SmallScreenTest, EveryWindowFitsTwentyFourLines) {
  ASSERT_EQ(screenLines(), 24);
  struct Case {
    const char *what;
    Keys keys;
    void (*command)();
  };
  // Letters choose a menu item, and F1 lays help over what is open. The windows underneath are
  // measured too, because the check runs over all levels.
  const Case cases[] = {
      {"help of the editor", {}, [] { showHelp(); }},
      {"file menu", {}, [] { runMenuBar(1); }},
      {"print menu and its help", typed("p") + key::f1, [] { runMenuBar(1); }},
      {"edit menu", {}, [] { runMenuBar(2); }},
      {"replace form and its help", typed("r") + key::f1, [] { runMenuBar(2); }},
      {"special characters", typed("s"), [] { runMenuBar(2); }},
      {"block menu", {}, [] { runMenuBar(3); }},
      {"mail menu", {}, [] { runMenuBar(4); }},
      {"address book", typed("a"), [] { runMenuBar(4); }},
      {"address book action menu", typed("a") + key::end + key::enter, [] { runMenuBar(4); }},
      {"address book entry form and its help",
       typed("a") + key::end + key::enter + typed("e") + key::f1, [] { runMenuBar(4); }},
      {"traffic log", typed("t"), [] { runMenuBar(4); }},
      {"setup menu and its help", key::f1, [] { runMenuBar(5); }},
      {"colours", typed("c"), [] { runMenuBar(5); }},
      {"screen lines", typed("s"), [] { runMenuBar(5); }},
      {"COM port list", typed("m"), [] { runMenuBar(5); }},
      {"file selector of 40 files", key::enter, [] { selectFile(msg(15), "C:\\SMALL\\*.TXT"); }},
      {"file selector's help", key::enter + key::f1,
       [] { selectFile(msg(15), "C:\\SMALL\\*.TXT"); }},
      {"list of new files", {}, [] { showCreatedFiles(); }},
      {"yes/no box and its help", key::f1,
       [] { askYesNo("C:\\SMALL\\FILE10.TXT" + msg(20), true); }},
      {"error box", {}, [] { showError(msg(35)); }},
  };
  for (const Case &c : cases) expectWindowsFit(c.what, c.keys, c.command);
}

// The settings keep the line count for a larger terminal; choosing one on
// this terminal keeps the 24 lines.
TEST_F(SmallScreenTest, TheChosenLineCountIsKeptForLargerTerminals) {
  // chooseScreenLines is called without its menu, so level 0 is marked open by hand.
  windows.currentLevel = 0;
  queue(typed("4")); // 43 lines
  EXPECT_TRUE(chooseScreenLines());
  EXPECT_EQ(config.textRows, 42);
  EXPECT_EQ(screenLines(), 24);
  // With 50 lines available the stored 42 text rows plus the bar fit, so the screen grows to 43.
  // The second call finds nothing to change and returns false.
  headlessSetTerminalLines(50);
  EXPECT_TRUE(refitScreenLines());
  EXPECT_EQ(screenLines(), 43);
  EXPECT_FALSE(refitScreenLines());
}

} // namespace
