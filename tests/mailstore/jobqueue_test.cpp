// The job queue, the log, the id file and the swap file.
#include "mailstore/jobqueue.h"

#include "platform/clock.h"
#include "platform/error.h"
#include "platform/process.h"
#include "tests/mailstore/mailfix.h"
#include "ui/strutil.h"

using JobQueueTest = MailTest;

TEST_F(JobQueueTest, JobLinesAreAppendedInOrder) {
  appendJobLines("0A0B0C12AB34CD>AB", {"C:\\MAIL\\ONE.TXT", "C:\\MAIL\\TWO.TXT"});
  appendJobLines("0D0E0F56CD78EF", {"\\THREE.TXT"});
  EXPECT_EQ(file("TZR.JOB"), "0A0B0C12AB34CD>AB,C:\\MAIL\\ONE.TXT\r\n"
                             "0A0B0C12AB34CD>AB,C:\\MAIL\\TWO.TXT\r\n"
                             "0D0E0F56CD78EF,\\THREE.TXT\r\n");
}

TEST_F(JobQueueTest, LogLineStartsWithDateAndTime) {
  hostClockSet({1993, 12, 31, 23, 59, 10});
  appendLogEntry("0A0B0C12AB34CD", "0D0E0F56CD78EF", "S 0");
  hostClockSet({2007, 1, 2, 3, 4, 5});
  appendLogEntry("0D0E0F56CD78EF", "0A0B0C12AB34CD", "R");
  appendLogEntry("0D0E,0F\r", "0A0B", "X.TXT,\x1b");
  EXPECT_EQ(file("TZR.LOG"), "31.12.93,23:59:10,0A0B0C12AB34CD,0D0E0F56CD78EF,S 0\r\n"
                             "02.01.07,03:04:05,0D0E0F56CD78EF,0A0B0C12AB34CD,R\r\n"
                             "02.01.07,03:04:05,0D0E?0F?,0A0B,X.TXT??\r\n")
      << "each field keeps to its place";
}

TEST_F(JobQueueTest, SenderIsListedWhenItsAddressEndsWithAnEntry) {
  EXPECT_FALSE(senderListed("0A0B0C12AB34CD")) << "no id file";
  writeDosFile(paths.idsFile, "nobody here, 0d0e0f56cd78ef\r\n 12AB-34CD \r\n\r\n,\r\n");
  struct Case {
    const char *sender;
    bool listed;
  };
  for (Case c : {Case{"0A0B0C12AB34CD", true}, Case{"0A0B0C12AB34CE", false},
                 Case{"0D0E0F56CD78EF", true}, Case{"0a0b0c12ab34cd", true}, Case{"34CD", false}}) {
    EXPECT_EQ(senderListed(c.sender), c.listed) << c.sender;
  }
}

TEST_F(JobQueueTest, AnEntryShorterThanAModemIdentityListsNobody) {
  // Words a user writes into the id file keep a few hex letters each; a cut
  // file keeps the front of an address. Such an entry names no station, and
  // as the end of an address it would list a sixteenth or more of them all.
  struct Case {
    const char *ids, *sender;
  };
  for (Case c :
       {Case{"# my stations\r\n12AB34CD\r\n", "0A0B0C1234567A"},
        Case{"Erika, 12AB34CD", "0A0B0C123456EA"}, Case{"Dad,0D0E0F56CD78EF", "0A0B0C12AB3DAD"},
        Case{"nobody here", "0A0B0C1234BDEE"}, Case{"12AB34CD\r\n0D0E0F5", "0A0B0C10D0E0F5"}}) {
    writeDosFile(paths.idsFile, c.ids);
    EXPECT_FALSE(senderListed(c.sender)) << c.ids;
  }
  writeDosFile(paths.idsFile, "# my stations\r\n12AB34CD\r\n");
  EXPECT_TRUE(senderListed("0A0B0C12AB34CD")) << "an identity of 8 digits";
}

TEST_F(JobQueueTest, EntryWithoutHexDigitsListsNobody) {
  writeDosFile(paths.idsFile, "nothing,zzz\r\n");
  EXPECT_FALSE(senderListed("0A0B0C12AB34CD"));
}

class SwapTest : public MailTest {
protected:
  void SetUp() override {
    MailTest::SetUp();
    textBuffer.lineCount = 3;
    textBuffer.lines[0] = "A";
    textBuffer.lines[2] = "BC";
  }
  void TearDown() override {
    hostSetFreeMemory(hostFreeProgramMemory(), 1L << 20);
    MailTest::TearDown();
  }
  std::string swapFile() { return tempFileName(3); }
};

TEST_F(SwapTest, NothingMovesWhileMemoryIsPlenty) {
  hostSetFreeMemory(hostFreeProgramMemory(), swapThreshold);
  swapOutText();
  EXPECT_FALSE(textBuffer.swappedOut);
  EXPECT_EQ(textBuffer.lines[2], "BC");
  EXPECT_FALSE(fileExists(swapFile()));
}

TEST_F(SwapTest, LinesGoOutAsLengthAndBytesAndComeBack) {
  hostSetFreeMemory(hostFreeProgramMemory(), swapThreshold - 1);
  swapOutText();
  EXPECT_TRUE(textBuffer.swappedOut);
  EXPECT_EQ(readDosFile(swapFile()), std::string("\x01\x00"
                                                 "A"
                                                 "\x00\x00"
                                                 "\x02\x00"
                                                 "BC",
                                                 9));
  EXPECT_EQ(textBuffer.lines[0], "");
  EXPECT_EQ(textBuffer.lines[2], "");
  EXPECT_EQ(textBuffer.lineCount, 3);
  EXPECT_EQ(windows.currentLevel, -1);

  restoreSwappedText();
  EXPECT_FALSE(textBuffer.swappedOut);
  EXPECT_EQ(textBuffer.lines[0], "A");
  EXPECT_EQ(textBuffer.lines[1], "");
  EXPECT_EQ(textBuffer.lines[2], "BC");
  EXPECT_FALSE(fileExists(swapFile()));
  EXPECT_EQ(windows.currentLevel, -1);
}

TEST_F(SwapTest, LongLineLengthIsLittleEndian) {
  hostSetFreeMemory(hostFreeProgramMemory(), 0);
  textBuffer.lineCount = 1;
  textBuffer.lines[0] = std::string(300, 'x');
  swapOutText();
  EXPECT_EQ(readDosFile(swapFile()).substr(0, 2), std::string("\x2C\x01", 2));
  restoreSwappedText();
  EXPECT_EQ(textBuffer.lines[0], std::string(300, 'x'));
}

TEST_F(SwapTest, RestoreWithoutSwapFileIsFileNotFound) {
  textBuffer.swappedOut = true;
  try {
    restoreSwappedText();
    FAIL() << "no error";
  } catch (const ProgramError &e) {
    EXPECT_EQ(e.code, 53);
  }
}

TEST_F(SwapTest, ShortSwapFileKeepsTheTextOut) {
  textBuffer.swappedOut = true;
  textBuffer.lines = {};
  writeDosFile(swapFile(), std::string("\x01\x00"
                                       "A"
                                       "\x05\x00"
                                       "BC",
                                       7));
  try {
    restoreSwappedText();
    FAIL() << "no error";
  } catch (const ProgramError &e) {
    EXPECT_EQ(e.code, 62);
  }
  dosCloseAll();
  windows.currentLevel = -1;
  EXPECT_TRUE(textBuffer.swappedOut);
  EXPECT_EQ(textBuffer.lines[0], "");
  EXPECT_TRUE(fileExists(swapFile()));
}

TEST_F(SwapTest, RestoreDoesNothingWhenNotSwapped) {
  writeDosFile(swapFile(), "stale");
  restoreSwappedText();
  EXPECT_EQ(textBuffer.lines[0], "A");
  EXPECT_TRUE(fileExists(swapFile()));
}
