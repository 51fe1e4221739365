// Notice, error and yes/no boxes: layout, keys, clicks, batch mode.
#include "tests/support/screenfix.h"

#include "frame/config.h"
#include "frame/messages.h"
#include "frame/paths.h"
#include "platform/clock.h"
#include "platform/input.h"
#include "ui/boxes.h"

namespace {

class BoxTest : public ScreenTest {
protected:
  void SetUp() override {
    ScreenTest::SetUp();
    messages = MessageTable();
    messages.texts[75] = "  Yes        No";
    runFlags = RunFlags();
    config.soundOn = false;
  }
};

TEST_F(BoxTest, QuestionLayout) {
  struct Case {
    std::string question;
    std::string item0;
    int pad;
  } cases[] = {
      {"Delete it?", "    Delete it?", 0},             // 10 characters: 4 blanks first
      {std::string(24, 'q'), std::string(24, 'q'), 3}, // 24 characters: buttons indented 3
      // Wider than a list window: shortened to 75 in its middle (a long
      // path), the question whole, the buttons under its middle.
      {"C:\\" + std::string(200, 'p') + " exists - overwrite?",
       "C:\\" + std::string(13, 'p') + "..." + std::string(36, 'p') + " exists - overwrite?", 28},
  };
  for (const Case &c : cases) {
    headlessPushKey("\x1b");
    askYesNo(c.question, true);
    EXPECT_EQ(ItemList[0], c.item0);
    EXPECT_EQ(ItemList[1].substr(0, size_t(c.pad) + 1), std::string(size_t(c.pad), ' ') + "\xDA");
    // The labels stand between the buttons' side lines.
    EXPECT_EQ(ItemList[2], std::string(size_t(c.pad), ' ') + "\xB3 Yes  \xB3  \xB3  No  \xB3");
    EXPECT_TRUE(ItemList[4].empty());
  }
}

TEST_F(BoxTest, Answers) {
  struct Case {
    const char *name;
    bool yesFocused;
    std::vector<std::string> keys;
    bool yes, cancelled;
  } cases[] = {
      {"enter on yes", true, {"\r"}, true, false},
      {"enter on no", false, {"\r"}, false, false},
      {"lower-case y", false, {"y"}, true, false},
      {"J", false, {"J"}, true, false},
      {"n", true, {"n"}, false, false},
      {"esc", true, {"\x1b"}, false, true},
      {"right click", true, {std::string(1, RightClick)}, false, true},
      {"tab toggles", true, {"\t", "\r"}, false, false},
      {"tab twice", true, {"\t", "\t", "\r"}, true, false},
      {"left focuses yes", false, {extendedKey(75), "\r"}, true, false},
      {"right focuses no", true, {extendedKey(77), extendedKey(77), "\r"}, false, false},
      {"other keys ignored", true, {"x", extendedKey(80), "\r"}, true, false},
  };
  for (const Case &c : cases) {
    for (const auto &k : c.keys) headlessPushKey(k);
    bool yes = askYesNo("Overwrite?", c.yesFocused);
    EXPECT_EQ(yes, c.yes) << c.name;
    EXPECT_EQ(boxAnswer.answerYes, c.yes) << c.name;
    EXPECT_EQ(boxAnswer.cancelled, c.cancelled) << c.name;
    EXPECT_EQ(windows.currentLevel, -1) << c.name;
  }
}

TEST_F(BoxTest, ButtonsAreClickable) {
  // Level 0: col 28, row 8; the question is short so pad is 0 and d = 28.
  struct Case {
    int line, column; // 1-based
    bool answered, yes;
  } cases[] = {
      {9, 28, true, true},    // top frame line of Yes
      {10, 33, true, true},   // label line inside Yes
      {11, 45, true, false},  // bottom frame of No
      {8, 30, false, false},  // the question line: ignored
      {10, 37, false, false}, // between the buttons: ignored
  };
  for (const Case &c : cases) {
    headlessPushLeftClick(c.line - 1, c.column - 1);
    if (!c.answered) headlessPushKey("\x1b");
    bool yes = askYesNo("Sure?", false);
    EXPECT_EQ(yes, c.yes) << c.line << "," << c.column;
    EXPECT_EQ(boxAnswer.cancelled, !c.answered) << c.line << "," << c.column;
  }
}

TEST_F(BoxTest, FocusedButtonIsHighlighted) {
  // The box is open while it waits; with no key queued the wait throws, which
  // leaves the screen as the user sees it.
  EXPECT_THROW(askYesNo("Sure?", true), HeadlessInputExhausted);
  uint8_t high = attributeOf(highlightBack, highlightFore),
          plain = attributeOf(windowBack, windowFore);
  EXPECT_EQ(videoAttr(9, 28), high);  // inside Yes, label line 10
  EXPECT_EQ(videoAttr(9, 38), plain); // inside No
  EXPECT_EQ(videoAttr(9, 27), plain); // Yes button's left frame column
  windows = WindowStack();
}

TEST_F(BoxTest, NoticeGeometry) {
  showNotice("x");
  EXPECT_EQ(topWindow().col, 41);
  EXPECT_EQ(topWindow().width, 1);
  EXPECT_EQ(readCell(12, 41), 'x');
  closeWindow();
  showNotice("Please wait");
  EXPECT_EQ(topWindow().col, 41 - 11 / 2);
  EXPECT_EQ(screenText(12, 36, 11), "Please wait");
  closeWindow();
}

TEST_F(BoxTest, ErrorBoxDiscardsEarlierKeysAndWaits) {
  headlessPushKey("a"); // typed before the box opens: discarded
  EXPECT_THROW(showError("Disk full"), HeadlessInputExhausted);
  windows = WindowStack();
}

TEST_F(BoxTest, ErrorBoxInBatchModeClosesAfterTwoSeconds) {
  runFlags.batchMode = true;
  double start = hostSecondsSinceMidnight();
  showError("Disk full");
  EXPECT_NEAR(hostSecondsSinceMidnight() - start, 2.0, 0.2);
  EXPECT_EQ(windows.currentLevel, -1);
}

// An unattended run that nobody watches: the texts of error boxes, questions
// and reported notices are lines on stderr after the local date and time, in
// UTF-8; the error box closes at once and the question is answered by Esc.
TEST_F(BoxTest, UnattendedRunsReportBoxTextsOnStderr) {
  runFlags.batchMode = runFlags.reportLines = true;
  hostStartUnattended();
  hostClockSet({2024, 3, 5, 9, 7, 2});
  testing::internal::CaptureStderr();
  showReportedNotice("Setting up ...");
  closeWindow();
  showNotice("Listening ..."); // a plain notice is not reported
  closeWindow();
  showError("Datentr\x84ger voll");
  EXPECT_FALSE(askYesNo("Create it?", true));
  EXPECT_TRUE(boxAnswer.cancelled);
  runFlags.reportLines = false;
  showError("not reported");
  std::string lines = testing::internal::GetCapturedStderr();
  headlessClearInput();
  EXPECT_EQ(lines, "2024-03-05 09:07:02 Setting up ...\n"
                   "2024-03-05 09:07:02 Datentr\u00e4ger voll\n"
                   "2024-03-05 09:07:02 Create it?\n");
  EXPECT_EQ(windows.currentLevel, -1);
}

TEST_F(BoxTest, ATextTooWideForTheScreenIsCutInsideTheFrame) {
  std::string before = screenDump();
  // Looked at while the box waits for its key, which the probe then gives.
  headlessSetReadyProbe([] {
    const WindowLevel &w = topWindow();
    EXPECT_GE(w.col, 2);
    EXPECT_LE(w.col + w.width, 80);
    // Shortened in its middle: how the text starts and ends is read.
    EXPECT_EQ(screenText(11, w.col, w.width), "Error in " + std::string(7, 'x') + "..." +
                                                  std::string(size_t(w.width) - 29, 'x') +
                                                  " - any key");
    EXPECT_EQ(screenText(13, 1, 80), screenText(14, 1, 80)) << "nothing written below the box";
    headlessPushKey("\r");
    return true;
  });
  showError("Error in " + std::string(300, 'x') + " - any key");
  headlessSetReadyProbe(nullptr);
  EXPECT_EQ(screenDump(), before);
}

TEST_F(BoxTest, ATimedNoticeClosesAtAKeyOrByItself) {
  // A key closes it at once and stays for what the user meant it for.
  headlessPushKey("x");
  double start = hostSecondsSinceMidnight();
  showNoticeFor("Transfer ended", 30);
  EXPECT_LT(hostSecondsSinceMidnight() - start, 0.5);
  EXPECT_EQ(windows.currentLevel, -1);
  pollInput();
  EXPECT_EQ(input.KeyBuffer, "x");
  // Without one it stays its time, also when the terminal changes its size.
  for (bool resized : {false, true}) {
    if (resized) headlessPushResize();
    start = hostSecondsSinceMidnight();
    showNoticeFor("Transfer ended", 5);
    EXPECT_NEAR(hostSecondsSinceMidnight() - start, 0.5, 0.2) << resized;
    EXPECT_EQ(windows.currentLevel, -1);
  }
}

} // namespace
