// Menu 4: the send command's file list and recipient as they reach the job
// file, collecting in gateway mode, the traffic log's viewer lines, the on-line
// mode's flag, and the menu's dispatch (item 5 over the menu, errors of items
// without a port or a log).
#include <algorithm>
#include <chrono>
#include <filesystem>
#include <fstream>

#include "editor/textbuffer.h"
#include "frame/errors.h"
#include "mailstore/jobqueue.h"
#include "mailstore/mailproc.h"
#include "mailstore/transmenu.h"
#include "platform/error.h"
#include "tests/link/linkfix.h"
#include "tests/support/files.h"
#include "ui/dirsvc.h"
#include "ui/menu.h"

namespace {

class TransMenuTest : public LinkTest {
protected:
  void SetUp() override {
    LinkTest::SetUp();
    messages.menuTable[3] = {"#TRANS", "Send",       "Collect", "Address book",
                             "Log",    "Modem info", "On line", ""};
    for (int k : {39, 40, 41, 42, 48, 49, 52, 53, 54, 58, 104})
      messages.texts[size_t(k)] = "<" + std::to_string(k) + ">";
    messages.texts[42] = "<";
    messages.texts[49] = "Date,Time,From,To,S/R";
    messages.texts[75] = "  Yes        No";
    config.soundOn = false;
    config.defaultExtension = "TXT";
    config.textDirectory = "C:\\OUT\\";
    config.newestFileTime = 0;
    paths.programDir = "C:\\";
    paths.workDir = "C:\\GW\\";
    paths.jobFile = "C:\\TZR.JOB";
    paths.logFile = "C:\\TZR.LOG";
    paths.numberListFile = "C:\\TZR.LST";
    dosMakeDirs({"C:\\OUT", "C:\\GW"});
    for (const char *name : {"C:\\TZR.JOB", "C:\\TZR.LOG", "C:\\TZR.LST"})
      if (fileExists(name)) dosDelete(name);
    textBuffer.modified = false;
    sendList.clear();
    mailProcessing = MailProcessing();
    newestFileSeen = 0;
    configDirty = false;
    // As the menu bar opens a pull-down menu.
    windows.currentLevel = 0;
    topWindow().row = 3;
    topWindow().col = 30;
  }
  static void dosMakeDirs(std::initializer_list<const char *> dirs) {
    for (const char *d : dirs)
      if (!directoryExists(d)) dosMakeDir(d);
  }
  static void keys(std::initializer_list<const char *> list) {
    for (const char *k : list)
      for (const char *c = k; *c; c++) headlessPushKey(std::string(1, *c));
  }
  // Runs f until it waits for a key that is not there; the error box's text.
  template <class F> std::string errorShown(F f) {
    try {
      f();
    } catch (const HeadlessInputExhausted &) {
      std::string line = screenText(11);
      const std::string frame("\0 \xB3", 3);
      size_t a = line.find_first_not_of(frame), b = line.find_last_not_of(frame);
      windows = WindowStack();
      return a == std::string::npos ? "" : line.substr(a, b - a + 1);
    }
    return "(no box)";
  }
  // The screen's text, line by line.
  static std::string shownText() {
    std::string s;
    for (int line = 1; line <= 25; line++) s += screenText(line) + "\n";
    return s;
  }
  static std::string jobFile() {
    return fileExists(paths.jobFile) ? readDosFile(paths.jobFile) : "(none)";
  }
};

TEST_F(TransMenuTest, SendQueuesTheChosenFilesForTheRecipient) {
  config.comPort = 0; // the run after queueing then only processes mail
  writeDosFile("C:\\OUT\\A.TXT", "a");
  writeDosFile("C:\\OUT\\B.TXT", "b");
  runFlags.batchMode = true; // the error box closes by itself
  keys({"C:\\OUT\\A.TXT\r", "Y", "C:\\OUT\\A.TXT\r", "C:\\OUT\\B.TXT\r", "N", "12AB\r",
        "0a0b0c12ab34cd>ab\r"});
  sendFiles();
  // Gateway mode drops the drive; the second A.TXT was refused with an error
  // box, the too short address asked again.
  EXPECT_EQ(jobFile(), "0A0B0C12AB34CD>AB,\\OUT\\A.TXT\r\n0A0B0C12AB34CD>AB,\\OUT\\B.TXT\r\n");
  EXPECT_TRUE(sendList.empty());
  EXPECT_EQ(windows.currentLevel, 0);
}

TEST_F(TransMenuTest, SendProposesTheOpenTextFirst) {
  config.comPort = 0;
  writeDosFile("C:\\OUT\\A.TXT", "a");
  writeDosFile("C:\\OUT\\B.TXT", "b");
  textBuffer.currentFileName = "C:\\OUT\\A.TXT";
  // Enter takes the proposal; the next choice starts from the mask, so Enter
  // shows the list (on the text's own file), where Down picks B.TXT.
  keys({"\r", "Y", "\r"});
  headlessPushKey(extendedKey(80));
  keys({"\r", "N", "0D0E0F56CD78EF\r"});
  sendFiles();
  EXPECT_EQ(jobFile(), "0D0E0F56CD78EF,\\OUT\\A.TXT\r\n0D0E0F56CD78EF,\\OUT\\B.TXT\r\n");
  textBuffer.currentFileName.clear();
}

TEST_F(TransMenuTest, ATypedRecipientMustBeANetworkAddress) {
  config.comPort = 0;
  writeDosFile("C:\\OUT\\A.TXT", "a");
  messages.texts[130] = "<130>";
  keys({"C:\\OUT\\A.TXT\r", "N", "0A0B0C12AB34CD>TOOLONG\r"});
  EXPECT_EQ(errorShown(sendFiles), "<130>");
  EXPECT_EQ(jobFile(), "(none)");
  sendList.clear();
  // After the message the prompt comes again.
  runFlags.batchMode = true; // the error box closes by itself
  keys({"C:\\OUT\\A.TXT\r", "N", "0A0B0C12AB34CD>\r", "0A0B0C12AB34CD>ok\r"});
  sendFiles();
  EXPECT_EQ(jobFile(), "0A0B0C12AB34CD>OK,\\OUT\\A.TXT\r\n");
}

TEST_F(TransMenuTest, TheDuplicateErrorNamesTheFile) {
  config.comPort = 0;
  writeDosFile("C:\\OUT\\A.TXT", "a");
  keys({"C:\\OUT\\A.TXT\r", "Y", "C:\\OUT\\A.TXT\r"});
  EXPECT_EQ(errorShown(sendFiles), "\\OUT\\A.TXT<40>");
}

// With a modem the list holds each file once however its name was typed
// (another case, "." and "..", from the root, from the current directory),
// and the queue keeps its whole name: a later run sends the same file.
TEST_F(TransMenuTest, AFileIsOnceInTheListAndQueuedWithItsWholeName) {
  config.comPort = 1;
  writeDosFile("C:\\OUT\\A.TXT", "a");
  writeDosFile("C:\\OUT\\B.TXT", "b");
  ASSERT_TRUE(dosChangeDir("C:\\OUT"));
  for (const char *again : {"C:\\OUT\\..\\OUT\\A.TXT", "C:\\OUT\\.\\A.TXT", "c:\\out\\a.txt",
                            "\\OUT\\A.TXT", "A.TXT"}) {
    keys({"C:\\OUT\\A.TXT\r", "Y", again, "\r"});
    errorShown(sendFiles); // the duplicate's error box, or the selector again
    EXPECT_EQ(sendList, std::vector<std::string>{"C:\\OUT\\A.TXT"}) << again;
    sendList.clear();
    headlessClearInput();
  }
  runFlags.batchMode = true; // the modem check's error box closes by itself
  keys({"B.TXT\r", "N", "0D0E0F56CD78EF\r"});
  sendFiles();
  ASSERT_TRUE(dosChangeDir("C:\\"));
  EXPECT_EQ(jobFile(), "0D0E0F56CD78EF,C:\\OUT\\B.TXT\r\n");
}

TEST_F(TransMenuTest, TenFilesGoStraightToTheRecipient) {
  config.comPort = 0;
  std::string expected;
  for (int i = 0; i < 10; i++) {
    std::string name = "C:\\OUT\\F" + std::to_string(i) + ".TXT";
    writeDosFile(name, "x");
    for (char c : name + "\r") headlessPushKey(std::string(1, c));
    if (i < 9) headlessPushKey("Y");
    expected += "0D0E0F56CD78EF," + name.substr(2) + "\r\n";
  }
  keys({"0D0E0F56CD78EF\r"});
  sendFiles();
  EXPECT_EQ(jobFile(), expected);
}

TEST_F(TransMenuTest, SendEndsWithoutQueueing) {
  config.comPort = 0;
  writeDosFile("C:\\OUT\\A.TXT", "a");
  struct Case {
    const char *what;
    std::vector<std::string> keys;
  } cases[] = {
      {"Esc at the recipient", {"C:\\OUT\\A.TXT\r", "N", "\x1B"}},
      {"Esc in the question", {"C:\\OUT\\A.TXT\r", "\x1B"}},
      {"no file chosen", {"\x1B"}},
      {"a file off the gateway drive", {"D:\\FAR.TXT\r"}},
  };
  runFlags.batchMode = true; // the error box closes by itself
  for (const Case &c : cases) {
    for (const std::string &k : c.keys)
      for (char ch : k) headlessPushKey(std::string(1, ch));
    sendFiles();
    EXPECT_EQ(jobFile(), "(none)") << c.what;
    EXPECT_TRUE(sendList.empty()) << c.what;
    headlessClearInput();
  }
  runFlags.batchMode = false;
  keys({"D:\\FAR.TXT\r"});
  EXPECT_EQ(errorShown(sendFiles), "<104>");
}

TEST_F(TransMenuTest, GatewayModeTakesANameWithoutDriveAsOnTheCurrentDrive) {
  // A name typed without a drive lies on the current drive (C:, the gateway
  // directory's): it is queued with its whole path from the root.
  config.comPort = 0;
  writeDosFile("C:\\OUT\\A.TXT", "a");
  writeDosFile("C:\\OUT\\B.TXT", "b");
  ASSERT_TRUE(dosChangeDir("C:\\OUT"));
  runFlags.batchMode = true;
  keys({"A.TXT\r", "Y", "\\OUT\\B.TXT\r", "N", "0a0b0c12ab34cd\r"});
  sendFiles();
  ASSERT_TRUE(dosChangeDir("C:\\"));
  EXPECT_EQ(jobFile(), "0A0B0C12AB34CD,\\OUT\\A.TXT\r\n0A0B0C12AB34CD,\\OUT\\B.TXT\r\n");
}

TEST_F(TransMenuTest, AMissingFileIsTheFileNotFoundError) {
  config.comPort = 0;
  keys({"C:\\OUT\\NONE.TXT\r"});
  try {
    sendFiles();
    FAIL() << "no error";
  } catch (const ProgramError &e) {
    EXPECT_EQ(e.code, 53);
    EXPECT_EQ(lastFileName, "C:\\OUT\\NONE.TXT");
  }
}

TEST_F(TransMenuTest, ARecipientFromTheAddressBookIsTakenAsStored) {
  config.comPort = 0;
  writeDosFile("C:\\OUT\\A.TXT", "a");
  // A blank after the comma, as a hand-written line may have, is no part of the number.
  writeDosFile("C:\\TZR.LST", "Anna Berg, 0d0e0f56cd78ef>box\r\n");
  // "<" as prefilled opens the book; Enter takes its only entry.
  keys({"C:\\OUT\\A.TXT\r", "N", "\r", "\r"});
  sendFiles();
  EXPECT_EQ(jobFile(), "0D0E0F56CD78EF>BOX,\\OUT\\A.TXT\r\n");
}

// TZR.LST is edited by hand too: an entry whose number is no network address
// (a telephone number, a cut line) must not reach the queue, where it would
// never go out or would go to nobody.
TEST_F(TransMenuTest, ABookEntryThatIsNoNetworkAddressIsRefused) {
  config.comPort = 0;
  writeDosFile("C:\\OUT\\A.TXT", "a");
  messages.texts[130] = "<130>";
  // A telephone number; a line without its comma, which has no number: both
  // are said, not passed over in silence.
  for (const char *line : {"Bob,+49 171 1234567\r\n", "Bob 0A0B0C12AB34CD\r\n"}) {
    SCOPED_TRACE(line);
    resetScreen(); // no box of the case before
    writeDosFile("C:\\TZR.LST", line);
    keys({"C:\\OUT\\A.TXT\r", "N", "\r", "\r"});
    EXPECT_EQ(errorShown(sendFiles), "<130>");
    EXPECT_EQ(jobFile(), "(none)");
    sendList.clear();
    headlessClearInput();
  }
  // After the message the prompt comes again.
  runFlags.batchMode = true; // the error box closes by itself
  keys({"C:\\OUT\\A.TXT\r", "N", "\r", "\r", "0A0B0C12AB34CD\r"});
  sendFiles();
  EXPECT_EQ(jobFile(), "0A0B0C12AB34CD,\\OUT\\A.TXT\r\n");
}

TEST_F(TransMenuTest, TrafficLogLines) {
  auto logOf = [](int n) {
    std::string log;
    for (int i = 1; i <= n; i++) log += "01.02.93,10:00:00,A" + std::to_string(i) + ",B,R\r\n";
    return log;
  };
  struct Case {
    int lines;
    size_t shown;
    std::string first, last;
  } cases[] = {
      {0, 1, "Date", "Date"},   {5, 6, "Date", "A5"},      {99, 100, "Date", "A99"},
      {100, 100, "A1", "A100"}, {150, 100, "A51", "A150"},
  };
  for (const Case &c : cases) {
    writeDosFile(paths.logFile, logOf(c.lines));
    std::vector<std::string> lines = trafficLogLines();
    ASSERT_EQ(lines.size(), c.shown) << c.lines;
    auto field3 = [](const std::string &s) { return s.substr(30, s.find(' ', 30) - 30); };
    std::string first = c.first == "Date" ? lines.front().substr(0, 4) : field3(lines.front());
    EXPECT_EQ(first, c.first) << c.lines;
    std::string last = c.last == "Date" ? lines.back().substr(0, 4) : field3(lines.back());
    EXPECT_EQ(last, c.last) << c.lines;
  }
  // Fields start every 15 columns; a longer one is followed by one blank.
  writeDosFile(paths.logFile, "01.02.93,10:00:00,0A0B0C12AB34CD>AB,0D0E0F56CD78EF,S 120\r\n");
  EXPECT_EQ(trafficLogLines()[1], "01.02.93       10:00:00       0A0B0C12AB34CD>AB 0D0E0F56CD78EF "
                                  "S 120");
  EXPECT_EQ(trafficLogLines()[0],
            "Date           Time           From           To             S/R");
}

// Lines between profiles (both addresses with a sub-address) are wider than
// the widest list window: the blanks behind the date and the time give way,
// so that the byte count at the end is shown whole, not cut to a wrong one.
TEST_F(TransMenuTest, ASubAddressedLogLineFitsTheViewerWhole) {
  struct Case {
    std::string line, shown;
  } cases[] = {
      {"26.12.26,10:39:57,0A0B0C12AB34CD>ABCD,0D0E0F56CD78EF>WXYZ,S 1669",
       "26.12.26      10:39:57       0A0B0C12AB34CD>ABCD 0D0E0F56CD78EF>WXYZ S 1669"},
      {"26.12.26,10:39:57,0A0B0C12AB34CD>ABCD,0D0E0F56CD78EF>WXYZ,S 12345678",
       "26.12.26  10:39:57       0A0B0C12AB34CD>ABCD 0D0E0F56CD78EF>WXYZ S 12345678"},
      {"26.12.26,10:39:57,0A0B0C12AB34CD>ABC,0D0E0F56CD78EF>WXY,S 1669",
       "26.12.26       10:39:57       0A0B0C12AB34CD>ABC 0D0E0F56CD78EF>WXY S 1669"},
  };
  for (const Case &c : cases) {
    writeDosFile(paths.logFile, c.line + "\r\n");
    std::string shown = trafficLogLines()[1];
    EXPECT_EQ(shown, c.shown) << c.line;
    EXPECT_LE(shown.size(), size_t(listWidthMost)) << c.line;
  }
}

TEST_F(TransMenuTest, TheLogIsDeletedOnlyOnYesAndLeavesTheScreenAsItWas) {
  for (const char *answer : {"N", "Y"}) {
    writeDosFile(paths.logFile, "01.02.93,10:00:00,A,B,R\r\n");
    windows.currentLevel = -1;
    writeCells(std::string(80, 'e'), 0x17, 5, 0); // something under the viewer
    std::string before = screenDump();
    keys({"\x1B", answer}); // leave the viewer, then the question
    showTrafficLog();
    EXPECT_EQ(fileExists(paths.logFile), *answer == 'N') << answer;
    EXPECT_EQ(windows.currentLevel, -1);
    EXPECT_TRUE(screenDump() == before) << answer << ": the log window stays painted";
  }
}

// Another run on the same home logs a transfer while the user looks at the
// log and its question: Yes deletes what the user saw, not that line.
bool logAnotherTransfer() {
  static int waits = 0;
  if (++waits == 1) appendLogEntry("0D0E0F56CD78EF", "0A0B0C12AB34CD", "R");
  headlessSetReadyProbe(nullptr);
  headlessPushKey("Y");
  return true;
}

TEST_F(TransMenuTest, YesDeletesTheLogAsShownNotALineLoggedMeanwhile) {
  writeDosFile(paths.logFile, "01.02.93,10:00:00,A,B,R\r\n");
  keys({"\x1B"}); // leave the viewer; the question then waits
  headlessSetReadyProbe(logAnotherTransfer);
  showTrafficLog();
  headlessSetReadyProbe(nullptr);
  ASSERT_TRUE(fileExists(paths.logFile)) << "the new line went with the old ones";
  std::string log = readDosFile(paths.logFile);
  EXPECT_EQ(log.find("01.02.93"), std::string::npos) << log;
  EXPECT_NE(log.find(",0D0E0F56CD78EF,0A0B0C12AB34CD,R\r\n"), std::string::npos) << log;
  EXPECT_EQ(std::count(log.begin(), log.end(), '\n'), 1) << log;
}

TEST_F(TransMenuTest, TheLogViewAndItsQuestionLeaveTheScreenAsItWas) {
  // Over the Mail menu, as the menu bar opens the viewer: the log window and
  // the question after it are both gone once the menu closes.
  writeDosFile(paths.logFile, "01.02.93,10:00:00,0D0E0F56CD78EF,0A0B0C12AB34CD,R\r\n");
  for (const char *answer : {"N", "Y"}) {
    windows = WindowStack();
    clearScreen();
    std::string before = shownText();
    windows.currentLevel = 0;
    prepareMenu(3);
    openListWindow();
    keys({"\x1B", answer});
    showTrafficLog();
    closeWindow();
    EXPECT_EQ(windows.currentLevel, -1) << answer;
    EXPECT_EQ(shownText(), before) << answer;
  }
}

TEST_F(TransMenuTest, GoOnlineStaysOnlineForOneRun) {
  bool onlineDuringRun = false;
  port.onStatus = [&](ScriptedPort &) { onlineDuringRun = runFlags.stayOnline; };
  port.status = 0; // CTS off: the modem check fails, an error box, then the mail
  runFlags.batchMode = true;
  goOnline();
  EXPECT_EQ(port.openedPort, 1);
  EXPECT_TRUE(onlineDuringRun);
  EXPECT_FALSE(runFlags.stayOnline);
}

TEST_F(TransMenuTest, MenuItemsWithoutAPortOrALog) {
  config.comPort = 0;
  paths.workDir = "C:\\EMPTY\\";
  dosMakeDirs({"C:\\EMPTY"});
  struct Case {
    const char *key, *box;
  } cases[] = {{"O", "<95>"}, {"L", "<53>"}, {"C", "<48>"}};
  for (const Case &c : cases) {
    windows.currentLevel = 0;
    headlessPushKey(c.key);
    EXPECT_EQ(errorShown(transmissionMenu), c.box) << c.key;
  }
}

// Sets a file's modification time to a local date and time.
void setFileTime(const std::string &dosName, int year, int month, int day) {
  std::tm t{};
  t.tm_year = year - 1900;
  t.tm_mon = month - 1;
  t.tm_mday = day;
  t.tm_hour = 12;
  t.tm_isdst = -1;
  auto sys = std::chrono::system_clock::from_time_t(std::mktime(&t));
  auto file = std::filesystem::file_time_type::clock::now() +
              std::chrono::duration_cast<std::filesystem::file_time_type::duration>(
                  sys - std::chrono::system_clock::now());
  std::filesystem::last_write_time(dosHostPath(dosName), file);
}

int32_t stampOf(const std::string &dosName) {
  EXPECT_FALSE(findFirst(dosName, 0));
  return int32_t(uint32_t(SearchRecord.date) << 16 | SearchRecord.time);
}

TEST_F(TransMenuTest, CollectInGatewayModeListsTheNewFiles) {
  config.comPort = 0;
  for (const char *name :
       {"OLD.TXT", "NEW1.TXT", "NEW2", "VEXA.LOG", "VEXA.JOB", "TZR.IDS", "A.MMR"}) {
    std::string path = std::string("C:\\GW\\") + name;
    writeDosFile(path, "x");
    setFileTime(path, 2025, 3, 1);
  }
  setFileTime("C:\\GW\\OLD.TXT", 2024, 1, 1);
  setFileTime("C:\\GW\\NEW2", 2025, 6, 1);
  dosMakeDir("C:\\GW\\SUB");
  config.newestFileTime = stampOf("C:\\GW\\OLD.TXT");
  headlessPushKey("\x1B"); // leaves the list of new files
  collectMail();
  std::vector<std::string> listed = mailProcessing.createdFiles;
  std::sort(listed.begin(), listed.end());
  EXPECT_EQ(listed, (std::vector<std::string>{"C:\\GW\\NEW1.TXT", "C:\\GW\\NEW2"}));
  EXPECT_EQ(newestFileSeen, stampOf("C:\\GW\\NEW2"));
  EXPECT_TRUE(configDirty);
  EXPECT_EQ(config.newestFileTime, stampOf("C:\\GW\\OLD.TXT")); // written only at quit
  // Nothing later than the newest: no new mail.
  config.newestFileTime = stampOf("C:\\GW\\NEW2");
  EXPECT_EQ(errorShown(collectMail), "<48>");
}

// Writes a file into a host directory as another program (the gateway) would.
void leaveThere(const std::string &dosName, const std::string &bytes) {
  std::ofstream(dosHostPath(dosName, true), std::ios::binary) << bytes;
}

TEST_F(TransMenuTest, CollectListsOnlyWhatArrivedNotTheProgramsOwnFiles) {
  // The first run without a port: everything is newer than newestFileTime 0.
  config.comPort = 0;
  paths.workDir = "C:\\OWN\\";
  dosMakeDirs({"C:\\OWN"});
  for (const char *name : {"TZR-E.MSG", "TZR-D.HLP", "TZR2.TMP", "TZR.CFG", "VEXA.JOB", "NOTE.LOG"})
    leaveThere(std::string("C:\\OWN\\") + name, "x");
  dosSaveFile("C:\\OWN\\SAVED.TXT", "a text the user saved\r\n");
  writeDosFile("C:\\OWN\\TEMP.TXT", "a block written out");
  leaveThere("C:\\OWN\\LETTER.TXT", "a letter from elsewhere, sent from here");
  runFlags.batchMode = true;
  keys({"C:\\OWN\\LETTER.TXT\r", "N", "0a0b0c12ab34cd\r"});
  sendFiles();
  ASSERT_EQ(jobFile(), "0A0B0C12AB34CD,\\OWN\\LETTER.TXT\r\n");
  runFlags.batchMode = false;
  EXPECT_EQ(errorShown(collectMail), "<48>");
  // What the gateway leaves is listed, also over a file written here before.
  leaveThere("C:\\OWN\\NEWS.TXT", "news");
  leaveThere("C:\\OWN\\SAVED.TXT", "the echo of the saved text");
  headlessPushKey("\x1B"); // leaves the list of new files
  collectMail();
  std::vector<std::string> listed = mailProcessing.createdFiles;
  std::sort(listed.begin(), listed.end());
  EXPECT_EQ(listed, (std::vector<std::string>{"C:\\OWN\\NEWS.TXT", "C:\\OWN\\SAVED.TXT"}));
}

TEST_F(TransMenuTest, OwnFilesCountAsSeenUpToTheOldestFileNotListed) {
  config.comPort = 0;
  paths.workDir = "C:\\SEEN\\";
  dosMakeDirs({"C:\\SEEN"});
  leaveThere("C:\\SEEN\\OLD.TXT", "seen before");
  setFileTime("C:\\SEEN\\OLD.TXT", 2024, 1, 1);
  config.newestFileTime = stampOf("C:\\SEEN\\OLD.TXT");
  dosSaveFile("C:\\SEEN\\MINE.TXT", "mine");
  noteOwnGatewayFiles();
  EXPECT_EQ(newestFileSeen, stampOf("C:\\SEEN\\MINE.TXT"));
  EXPECT_TRUE(configDirty);
  // A file that arrived before the next own one and is not listed yet keeps
  // its place: the own file stays unseen.
  newestFileSeen = 0;
  config.newestFileTime = stampOf("C:\\SEEN\\OLD.TXT");
  leaveThere("C:\\SEEN\\ARRIVED.TXT", "new mail");
  setFileTime("C:\\SEEN\\ARRIVED.TXT", 2024, 6, 1);
  noteOwnGatewayFiles();
  EXPECT_EQ(newestFileSeen, 0);
  // With a modem port there is no gateway directory to look at.
  config.comPort = 1;
  dosDelete("C:\\SEEN\\ARRIVED.TXT");
  noteOwnGatewayFiles();
  EXPECT_EQ(newestFileSeen, 0);
}

} // namespace
