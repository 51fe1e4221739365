// The error handler: the text for each code, fatal codes, the missing message
// file, and where the program goes on.
#include <gtest/gtest.h>

#include "editor/textbuffer.h"
#include "frame/errors.h"
#include "frame/messages.h"
#include "frame/paths.h"
#include "link/modem.h"
#include "mailstore/outcome.h"
#include "platform/dosfs.h"
#include "platform/error.h"
#include "platform/input.h"
#include "tests/support/files.h"
#include "tests/support/screenfix.h"
#include "ui/boxes.h"

namespace {

class ErrorTest : public ScreenTest {
protected:
  void SetUp() override {
    ScreenTest::SetUp();
    messages = MessageTable();
    for (int k = 1; k <= 104; k++) messages.texts[size_t(k)] = "<" + std::to_string(k) + ">";
    runFlags = RunFlags();
    runFlags.batchMode = true;
    lastFileName = "C:\\A.TXT";
  }
};

TEST_F(ErrorTest, TextForEachCode) {
  struct Case {
    int code;
    std::string text;
  } cases[] = {
      {5, "<78>"},
      {9, "<78>"},
      {7, "<79>"},
      {14, "<79>"},
      {24, "C:\\A.TXT: <80>"},
      {25, "C:\\A.TXT: <80>"},
      {27, "C:\\A.TXT: <80>"},
      {53, "<50>C:\\A.TXT<81>"},
      {61, "<82>"},
      {62, "C:\\A.TXT: <84>"},
      {64, "<85>C:\\A.TXT<86>"},
      {67, "<83>"},
      {68, "C:\\A.TXT: <87>"},
      {70, "C:\\A.TXT: <88>"},
      {71, "<89>"},
      {75, "C:\\A.TXT: <87>"},
      {76, "C:\\A.TXT: <87>"},
      {52, "<90> 52"},
      {1040, "<90> 1040 (Too many levels of symbolic links)"},
  };
  for (const Case &c : cases) EXPECT_EQ(errorTextFor(c.code), c.text) << c.code;
  // Without a known file the texts stand alone.
  lastFileName.clear();
  EXPECT_EQ(errorTextFor(70), "<88>");
  EXPECT_EQ(errorTextFor(25), "<80>");
}

TEST_F(ErrorTest, GoesOnAfterStartupAndEndsBefore) {
  runFlags.startupDone = true;
  textBuffer.redrawFlags = 0;
  ItemList[0] = "left over";
  EXPECT_TRUE(onRuntimeError(53));
  EXPECT_EQ(textBuffer.redrawFlags, 6);
  EXPECT_TRUE(ItemList[0].empty());
  runFlags.startupDone = false;
  EXPECT_THROW(onRuntimeError(53), ProgramEnd);
  runFlags.startupDone = true;
  EXPECT_THROW(onRuntimeError(5), ProgramEnd); // fatal
  EXPECT_THROW(onRuntimeError(9), ProgramEnd);
}

// An abandoned command leaves no port and no file open behind it.
TEST_F(ErrorTest, CleanUpClosesThePortAndEveryFile) {
  static int portClosings;
  portClosings = 0;
  closeSerialHook = [] { portClosings++; };
  writeDosFile("C:\\OPEN.TXT", "x");
  int handle = dosOpen("C:\\OPEN.TXT", DosMode::Read);
  runFlags.startupDone = true;
  EXPECT_TRUE(onRuntimeError(61));
  closeSerialHook = nullptr;
  EXPECT_EQ(portClosings, 1);
  try {
    dosClose(handle);
    ADD_FAILURE() << "the file was left open";
  } catch (const ProgramError &e) {
    EXPECT_EQ(e.code, 52); // no such handle any more
  }
}

TEST_F(ErrorTest, BoxTextAndTheFourthWindow) {
  runFlags.batchMode = false;
  runFlags.startupDone = true;
  for (int i = 0; i < 4; i++) {
    windows.currentLevel++;
    topWindow() = WindowLevel{.col = 5 + i, .row = 3 + i, .width = 10, .height = 2};
    openWindowFrame();
  }
  EXPECT_THROW(onRuntimeError(61), HeadlessInputExhausted); // waits for a key with the box up
  EXPECT_NE(screenText(11).find("<82><91>"), std::string::npos);
  EXPECT_EQ(windows.currentLevel, 3); // the fourth closed, then the box opened on its level
  windows = WindowStack();
}

// A notice of the failed command (a file being saved) goes before the box
// opens, so that no part of its frame stays beside or below the box; the
// window the command ran from stays under it.
TEST_F(ErrorTest, TheBoxStandsOverTheMenuNotOverTheNotice) {
  runFlags.batchMode = false;
  runFlags.startupDone = true;
  windows.currentLevel++;
  topWindow() = WindowLevel{.col = 8, .row = 3, .width = 15, .height = 7};
  openWindowFrame();
  showNotice("C:\\LETTERS\\TO-ERIKA.TXT is being saved ...");
  EXPECT_THROW(onRuntimeError(61), HeadlessInputExhausted); // waits for a key with the box up
  EXPECT_NE(screenText(11).find("<82><91>"), std::string::npos);
  EXPECT_EQ(screenText(13), std::string(80, ' ')) << "the notice's bottom frame is left";
  EXPECT_EQ(screenText(12).find('\xB3'), std::string::npos) << "the notice's side lines are left";
  EXPECT_EQ(windows.currentLevel, 1); // the box over the menu
  windows = WindowStack();
}

TEST_F(ErrorTest, WithoutMessagesTheTextIsFixed) {
  // Missing, or there but ending inside its messages (a cut copy).
  struct {
    bool fileThere;
    std::string text;
  } cases[] = {{false, "Message file missing (TZR-?.MSG)"}, {true, "Error in C:\\CUT.MSG"}};
  paths.messageFile = "C:\\CUT.MSG";
  for (auto &c : cases) {
    if (c.fileThere) writeDosFile(paths.messageFile, "First message\r\nSecond");
    messages = MessageTable();
    runFlags.batchMode = false;
    runFlags.startupDone = false;
    EXPECT_THROW(onRuntimeError(62), HeadlessInputExhausted);
    EXPECT_NE(screenText(11).find(c.text), std::string::npos) << screenText(11);
    windows = WindowStack();
  }
  dosDelete(paths.messageFile);
}

TEST_F(ErrorTest, UnattendedExitStatus) {
  struct Case {
    const char *what;
    bool fileError, startupDone;
    std::string modemProblem;
    int closingResult;
    bool pending;
    int status;
  } cases[] = {
      {"a good run", false, true, "", -1, false, exitDone},
      {"a lost link, nothing left to send", false, true, "", resultNoCarrier, false, exitDone},
      {"a lost link with items queued", false, true, "", resultNoCarrier, true, exitLinkBroken},
      {"no answer with items queued", false, true, "", resultNone, true, exitLinkBroken},
      {"stopped with items queued", false, true, "", resultAborted, true, exitDone},
      {"the modem check failed", false, true, "no modem", -1, true, exitModemCheck},
      {"a file error after the check failed", true, true, "no modem", -1, true, exitFileError},
      {"a file error during start-up", true, false, "", -1, false, exitFileError},
      {"start-up refused", false, false, "", -1, false, exitCutShort},
  };
  for (const Case &c : cases) {
    fileErrorSeen = c.fileError;
    runFlags.startupDone = c.startupDone;
    transferOutcome = TransferOutcome{};
    transferOutcome.modemProblem = c.modemProblem;
    transferOutcome.closingResult = c.closingResult;
    transferOutcome.itemsPending = c.pending;
    EXPECT_EQ(unattendedExitStatus(), c.status) << c.what;
  }
  fileErrorSeen = false;
  transferOutcome = TransferOutcome{};
}

// The box of an unattended run that nobody watches asks for no key; the
// handler marks the run as failed on a file.
TEST_F(ErrorTest, UnattendedBoxesAskForNoKey) {
  runFlags.startupDone = true;
  runFlags.reportLines = true;
  fileErrorSeen = false;
  testing::internal::CaptureStderr();
  EXPECT_TRUE(onRuntimeError(61));
  std::string lines = testing::internal::GetCapturedStderr();
  runFlags.reportLines = false;
  EXPECT_TRUE(fileErrorSeen);
  fileErrorSeen = false;
  EXPECT_EQ(lines.substr(lines.find(' ', 11) + 1), "<82>\n");
}

} // namespace
