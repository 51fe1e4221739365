// Start-up: the command tail, TZR's profile and gateway cases, the stops with
// their messages, and whole start-ups on the shipped message file.
#include <cstdlib>
#include <filesystem>
#include <gtest/gtest.h>

#include "commands/filecmds.h"
#include "editor/textbuffer.h"
#include "frame/config.h"
#include "frame/configfile.h"
#include "frame/errors.h"
#include "frame/messages.h"
#include "frame/paths.h"
#include "frame/startup.h"
#include "platform/clock.h"
#include "platform/dosfs.h"
#include "platform/error.h"
#include "platform/input.h"
#include "tests/support/files.h"
#include "tests/support/screenfix.h"
#include "ui/dirsvc.h"
#include "ui/strutil.h"

namespace {

class StartupTest : public ScreenTest {
protected:
  void SetUp() override {
    ScreenTest::SetUp();
    messages = MessageTable();
    for (int k = 1; k <= messageCount; k++) messages.texts[size_t(k)] = "m" + std::to_string(k);
    messages.texts[75] = "  Yes        No";
    runFlags = RunFlags();
    paths = Paths();
    paths.programDir = "C:\\";
    paths.workDir = "C:\\";
    config = ConfigRecord();
    config.soundOn = false;
  }
  // Runs f, which must stop with an error box; returns the box's text.
  template <class F> std::string stopText(F f) {
    runFlags = RunFlags();
    try {
      f();
    } catch (const HeadlessInputExhausted &) {
      std::string line = screenText(11);
      windows = WindowStack();
      const std::string frame("\0 \xB3", 3);
      size_t a = line.find_first_not_of(frame);
      size_t b = line.find_last_not_of(frame);
      return a == std::string::npos ? "" : line.substr(a, b - a + 1);
    } catch (const ProgramEnd &) {
      return "(ended without a box)";
    }
    return "(went on)";
  }
};

TEST_F(StartupTest, CommandTail) {
  struct Case {
    std::string tail, file;
    bool batch, online, mono, lines, trace;
  } cases[] = {
      {"LETTER /B", "LETTER", true, false, false, false, false},
      {"  letter /b/m", "LETTER", true, false, true, false, false},
      {"/M", "", false, false, true, false, false},
      {"*.TXT", "*.TXT", false, false, false, false, false},
      {"A*", "A*", false, false, false, false, false},
      {"FILE/O/C/T", "FILE", true, true, false, true, true},
      {std::string(70, 'N'), std::string(59, 'N'), false, false, false, false, false},
      {"NAME EXTRA WORDS", "NAME", false, false, false, false, false},
  };
  for (const Case &c : cases) {
    runFlags = RunFlags();
    EXPECT_EQ(parseCommandTail(c.tail), c.file) << c.tail;
    EXPECT_EQ(runFlags.batchMode, c.batch) << c.tail;
    EXPECT_EQ(runFlags.stayOnline, c.online) << c.tail;
    EXPECT_EQ(runFlags.monochrome, c.mono) << c.tail;
    EXPECT_EQ(runFlags.ignoreModemLines, c.lines) << c.tail;
    EXPECT_EQ(runFlags.traceReceived, c.trace) << c.tail;
  }
}

TEST_F(StartupTest, UnattendedTails) {
  struct Case {
    std::string tail;
    bool unattended;
  } cases[] = {
      {"/B", true},    {"  letter /o", true}, {"/m/b", true},    {"FILE/C/O/T", true},
      {"/X /B", true}, // an unknown option stops it later, but without a terminal
      {"B", false},    {"/M /T", false},      {"NAME /", false}, {"", false},
  };
  for (const Case &c : cases) EXPECT_EQ(unattendedTail(c.tail), c.unattended) << c.tail;
}

TEST_F(StartupTest, ArgumentsSortIntoTheTailAndAHostFile) {
  struct Case {
    std::vector<std::string> args;
    std::string tail, hostFile;
  } cases[] = {
      {{"LETTER", "/B"}, "LETTER /B", ""},
      {{"/b", "letter"}, "letter /b", ""},
      {{"/b/m", "LETTER", "/T"}, "LETTER /b/m /T", ""},
      {{"FILE/O/C/T"}, "FILE /O/C/T", ""},
      {{"NAME", "EXTRA", "WORDS"}, "NAME", ""},
      {{"/X"}, " /X", ""},
      {{"./brief.txt", "/B"}, " /B", "./brief.txt"},
      {{"/O", "../up/a.txt"}, " /O", "../up/a.txt"},
      {{"/home/anna/letters/brief.txt"}, "", "/home/anna/letters/brief.txt"},
      {{"letters/brief.txt"}, "", "letters/brief.txt"},
      {{"mail/x"}, "", "mail/x"}, // X is no option letter
      {{"./b"}, "", "./b"},
      {{"my letter.txt"}, "", "my letter.txt"},
      {{"./a.txt", "B.TXT"}, "", "./a.txt"},
      {{"A.TXT", "./b.txt"}, "A.TXT", ""},
      {{}, "", ""},
  };
  for (const Case &c : cases) {
    CommandLine line = splitArguments(c.args);
    std::string shown = c.args.empty() ? "(none)" : c.args[0];
    EXPECT_EQ(line.tail, c.tail) << shown;
    EXPECT_EQ(line.hostFile, c.hostFile) << shown;
  }
}

TEST_F(StartupTest, UnknownOptionsStopWithMessage9) {
  EXPECT_EQ(stopText([] { parseCommandTail("/X"); }), "m9X");
  EXPECT_EQ(stopText([] { parseCommandTail("FILE /C /"); }), "m9");
  EXPECT_EQ(stopText([] { parseCommandTail("////"); }), "m9/");
}

TEST_F(StartupTest, ProfileNames) {
  setWorkFiles("");
  EXPECT_EQ(paths.workDir, "C:\\");
  EXPECT_EQ(paths.configFile, "C:\\TZR.CFG");
  EXPECT_EQ(config.textDirectory, "C:\\");

  paths.workDir = "C:\\";
  dosMakeDir("C:\\AB");
  setWorkFiles("ab");
  EXPECT_EQ(paths.profileName, "AB");
  EXPECT_EQ(paths.workDir, "C:\\AB\\");
  EXPECT_EQ(paths.configFile, "C:\\AB\\TZR.CFG");
  EXPECT_EQ(paths.numberListFile, "C:\\AB\\TZR.LST");
  EXPECT_EQ(paths.jobFile, ""); // set by the steps before, not moved by a profile

  paths.workDir = "C:\\";
  EXPECT_EQ(stopText([] { setWorkFiles("A B"); }), "m5");
  for (char bad : invalidNameChars) {
    paths.workDir = "C:\\";
    EXPECT_EQ(stopText([&] { setWorkFiles(std::string("X") + bad); }), "m5") << bad;
  }
  paths.workDir = "C:\\";
  EXPECT_EQ(stopText([] { setWorkFiles("FIVEC"); }), "m110"); // not the wait notice 14
}

TEST_F(StartupTest, MissingProfileDirectoryIsCreatedOnYes) {
  headlessPushKey("\r");
  setWorkFiles("NEW1");
  EXPECT_TRUE(directoryExists("C:\\NEW1"));
  paths.workDir = "C:\\";
  headlessPushKey("n");
  EXPECT_THROW(setWorkFiles("NEW2"), ProgramEnd);
  EXPECT_FALSE(directoryExists("C:\\NEW2"));
}

TEST_F(StartupTest, GatewayDirectory) {
  for (const char *d : {"C:\\VEXA", "D:\\NET", "D:\\NET\\VEXA"})
    if (!directoryExists(d)) dosMakeDir(d);
  setWorkFiles("c:\\vexa");
  EXPECT_EQ(paths.logFile, "C:\\VEXA\\VEXA.LOG");
  EXPECT_EQ(paths.jobFile, "C:\\VEXA\\VEXA.JOB");
  EXPECT_EQ(paths.workDir, "C:\\VEXA\\");
  EXPECT_EQ(paths.profileName, "");
  EXPECT_EQ(paths.configFile, "C:\\VEXA\\TZR.CFG"); // same drive as the program
  paths.workDir = "C:\\";
  setWorkFiles("D:\\NET\\VEXA");
  EXPECT_EQ(paths.workDir, "D:\\NET\\VEXA\\");
  EXPECT_EQ(paths.configFile, "C:\\TZR.CFG"); // another drive: the program directory
}

// Without its directory the gateway case would run on: every start a first
// start whose identity cannot be kept, mail queued where no gateway reads it.
TEST_F(StartupTest, AMissingGatewayDirectoryStopsStartUp) {
  writeDosFile("C:\\VEXAFILE", "not a directory");
  EXPECT_EQ(stopText([] { setWorkFiles("C:\\VEXAFILE"); }), "C:\\VEXAFILEm129");
  paths.workDir = "C:\\";
  EXPECT_EQ(stopText([] { setWorkFiles("C:\\NOWHERE\\VEXA"); }), "C:\\NOWHERE\\VEXAm129");
}

} // namespace

// The whole start-up on the shipped English message file.
class StartProgramTest : public StartupTest {
protected:
  void SetUp() override {
    StartupTest::SetUp();
    setenv("LANG", "C", 1);
    unsetenv("LC_ALL");
    unsetenv("LC_MESSAGES");
    unsetenv("TZR");
    for (const char *f : {"C:\\TZR.CFG", "C:\\XY\\TZR.CFG"})
      if (fileExists(f)) dosDelete(f);
  }
  void TearDown() override {
    unsetenv("TZR");
    windows = WindowStack();
  }
  // A record of a user who has started before.
  void writeKnownUser() {
    config = ConfigRecord();
    config.userName = "Anna Berg";
    config.ownAddress = "0A0B0C12AB34CD";
    config.textDirectory = "C:\\";
    config.soundOn = false;
    writeDosFile("C:\\TZR.CFG", buildConfigRecord());
  }
};

TEST_F(StartProgramTest, TitleNoticeStaysASecondAndTheTailOpensItsText) {
  writeKnownUser();
  writeDosFile("C:\\LETTER.TXT", "Dear Anna\r\n");
  double start = secondsOfDay();
  startProgram({"letter", "/b"});
  EXPECT_GE(secondsSince(start), 1.0);
  EXPECT_EQ(paths.messageFile, "C:\\TZR-E.MSG");
  EXPECT_EQ(fileNamePart(textBuffer.currentFileName), "LETTER.TXT"); // default extension
  EXPECT_EQ(textBuffer.lines[0], "Dear Anna");
  EXPECT_TRUE(runFlags.batchMode);
  EXPECT_TRUE(runFlags.startupDone);
  EXPECT_FALSE(configDirty);
  EXPECT_EQ(windows.currentLevel, -1); // the notice is closed
}

// Host paths are taken from the home (drive C:) as the current directory.
class CommandLineFileTest : public StartProgramTest {
protected:
  void SetUp() override {
    StartProgramTest::SetUp();
    saved = std::filesystem::current_path();
    std::filesystem::current_path(dosDriveRoot('C'));
    std::filesystem::remove_all("Letters");
    std::filesystem::create_directory("Letters");
    writeDosFile("C:\\LETTERS\\BRIEF.TXT", "Dear Anna\r\n");
    std::filesystem::rename("Letters/BRIEF.TXT", "Letters/brief.txt");
    writeDosFile("C:\\LETTER.TXT", "At home\r\n");
    writeKnownUser();
  }
  void TearDown() override {
    std::filesystem::current_path(saved);
    StartProgramTest::TearDown();
  }
  std::filesystem::path saved;
};

TEST_F(CommandLineFileTest, ExistingAndNewFiles) {
  struct Case {
    std::vector<std::string> args;
    std::string name, firstLine;
  } cases[] = {
      {{"./Letters/brief.txt"}, "C:\\LETTERS\\BRIEF.TXT", "Dear Anna"},
      {{"Letters/../Letters/brief.txt", "/m"}, "C:\\LETTERS\\BRIEF.TXT", "Dear Anna"},
      {{"/b", "letter"}, "LETTER.TXT", "At home"},
      {{"Letters/Brief an Anna.txt"}, "C:\\LETTERS\\BRIEFA~1.TXT", ""},
      {{"NEWONE", "/b"}, "NEWONE.TXT", ""},
      {{"C:\\LETTERS\\NEW.TXT"}, "C:\\LETTERS\\NEW.TXT", ""},
  };
  for (const Case &c : cases) {
    startProgram(c.args);
    EXPECT_EQ(textBuffer.currentFileName, c.name) << c.args[0];
    EXPECT_EQ(textBuffer.lines[0], c.firstLine) << c.args[0];
    EXPECT_EQ(textBuffer.lineCount, c.firstLine.empty() ? 0 : 1) << c.args[0];
    EXPECT_FALSE(textBuffer.modified) << c.args[0];
  }
  // A new text named on the command line is created by saving it, under the
  // name that was given.
  startProgram({"./Letters/Brief an Anna.txt"});
  EXPECT_FALSE(std::filesystem::exists("Letters/Brief an Anna.txt"));
  textBuffer.lines[0] = "Hello";
  textBuffer.lineCount = 1;
  textBuffer.modified = true;
  headlessPushKey("\r");
  saveText();
  EXPECT_EQ(readDosFile("C:\\LETTERS\\BRIEFA~1.TXT"), "Hello\r\n");
  EXPECT_TRUE(std::filesystem::exists("Letters/Brief an Anna.txt"));
}

TEST_F(CommandLineFileTest, NamesThatCannotBeOpenedStopWithTheName) {
  // Each argument and the start of the box text expected before the message.
  struct Case {
    std::string arg, named;
    int message;
  } cases[] = {
      {"./Letters", "./Letters", 127},          {"Letters/", "Letters/", 127},
      {"/dev/null", "/dev/null", 127},          {"./nodir/x.txt", "./nodir/", 129},
      {"C:\\NODIR\\X.TXT", "C:\\NODIR\\", 129}, {"C:\\LETTERS.", "C:\\LETTERS.", 127},
  };
  for (const Case &c : cases) {
    clearScreen();
    std::string shown = stopText([&] { startProgram({c.arg}); });
    EXPECT_EQ(shown, c.named + msg(c.message)) << c.arg;
  }
  // A name too long for the box keeps its end.
  std::string deep = "./" + std::string(200, 'd') + "/x.txt";
  clearScreen();
  std::string shown = stopText([&] { startProgram({deep}); });
  EXPECT_EQ(shown.substr(0, 3), "...");
  EXPECT_EQ(shown.substr(shown.size() - msg(129).size() - 4), "ddd/" + msg(129));
  EXPECT_LE(shown.size(), 78u);
  // A dot-file has no DOS name: the error handler's bad-name box names it.
  try {
    startProgram({"./.hidden"});
    ADD_FAILURE() << "a dot-file was opened";
  } catch (const ProgramError &e) {
    EXPECT_EQ(e.code, 64);
    EXPECT_EQ(lastFileName, "./.hidden");
  }
}

TEST_F(StartProgramTest, FirstStartInAProfileStoresTheAddressWithItsSuffix) {
  setenv("TZR", "xy", 1);
  if (!directoryExists("C:\\XY")) dosMakeDir("C:\\XY");
  headlessPushText("Anna Berg\r0a0b0c12ab34cd\r");
  startProgram({});
  EXPECT_EQ(config.userName, "Anna Berg");
  EXPECT_EQ(config.ownAddress, "0A0B0C12AB34CD>XY");
  EXPECT_TRUE(configDirty);
  EXPECT_TRUE(runFlags.startupDone);
}

TEST_F(StartProgramTest, AWrongIdentityIsAskedForAgainAndEscEnds) {
  // A two-letter name, then a short address: message 12 each time, and the
  // form again with what was typed (Enter keeps the name the second time).
  headlessPushText("Al\r0a0b0c12ab34cd\r");
  headlessSetReadyProbe([] {
    static int boxes = 0;
    if (windows.currentLevel < 0 || topWindow().row != 11) return false;
    EXPECT_EQ(screenText(11, topWindow().col, int(msg(12).size())), msg(12));
    headlessPushText(++boxes == 1 ? "\rAnna Berg\r12\r" : "\r\r0a0b0c12ab34cd\r");
    return true;
  });
  startProgram({});
  headlessSetReadyProbe(nullptr);
  EXPECT_EQ(config.userName, "Anna Berg");
  EXPECT_EQ(config.ownAddress, "0A0B0C12AB34CD");
  EXPECT_TRUE(configDirty);

  config = ConfigRecord();
  configDirty = false;
  headlessPushText("Anna\x1b");
  // The editor's frame is behind the box: its text ends at the box's frame.
  std::string shown = stopText([] { startProgram({}); });
  EXPECT_EQ(shown.substr(0, shown.find('\xB3')), msg(12));
  EXPECT_FALSE(configDirty);
  EXPECT_FALSE(fileExists("C:\\TZR.CFG"));
}

TEST_F(StartProgramTest, AStopWhileTheTitleNoticeIsOpenShowsTheErrorBoxAlone) {
  writeKnownUser();
  clearScreen();
  try {
    startProgram({"/Q"});
    ADD_FAILURE() << "an unknown option went on";
  } catch (const HeadlessInputExhausted &) {
    EXPECT_NE(screenText(11).find(msg(9) + "Q"), std::string::npos);
    // The notice stood one row lower: nothing of its frame is left below the box.
    EXPECT_EQ(screenText(13).find('\xCD'), std::string::npos) << screenText(13);
    EXPECT_EQ(windows.currentLevel, 0); // the error box only
  }
}

TEST_F(StartProgramTest, SavedScreenLinesThatDoNotFitAreTold) {
  struct {
    int textRows;
    int lines; // the screen after start-up on a terminal of 30 rows
    bool told; // the box with the number and message 73
  } cases[] = {
      {29, 30, false},
      {42, 30, true},
      {59, 30, true},
      // No mode at all (a record another program wrote): the nearest mode
      // below is taken, and no box tells to make the terminal larger.
      {23, 25, false},
      {0, 25, false},
      {35, 30, false},
  };
  headlessSetTerminalLines(30);
  for (auto &c : cases) {
    writeKnownUser();
    config.textRows = uint8_t(c.textRows);
    writeDosFile("C:\\TZR.CFG", buildConfigRecord());
    static std::string boxText;
    boxText.clear();
    headlessSetReadyProbe([] {
      if (windows.currentLevel < 0) return false;
      boxText = screenText(topWindow().row, topWindow().col, topWindow().width);
      headlessPushKey("\r");
      return true;
    });
    startProgram({});
    headlessSetReadyProbe(nullptr);
    EXPECT_EQ(screenLines(), c.lines) << c.textRows;
    EXPECT_EQ(boxText.find(msg(73)) != std::string::npos, c.told) << c.textRows << boxText;
    if (c.told) {
      EXPECT_EQ(boxText.find(std::to_string(c.textRows + 1)), 0u) << boxText;
    }
    windows = WindowStack();
  }
  headlessSetTerminalLines(25);
}

TEST_F(StartProgramTest, SystemYearBefore1993Stops) {
  writeKnownUser();
  HostDateTime now = hostNow();
  hostClockSet({1992, 12, 31, 12, 0, 0});
  std::string shown = stopText([] { startProgram({}); });
  hostClockSet(now);
  EXPECT_FALSE(shown.empty());
  EXPECT_EQ(shown, msg(1));
}
