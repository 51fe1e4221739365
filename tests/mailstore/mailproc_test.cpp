// Processing received mail: mailbox records written out as files.
#include "mailstore/mailproc.h"

#include "tests/mailstore/mailfix.h"
#include "ui/strutil.h"

class MailProcTest : public MailTest {
protected:
  const std::string listed = "0A0B0C12AB34CD";
  const std::string stranger = "0A0B0C99999999";
  // A mailbox file of the given records for a sender.
  void mailbox(const std::string &sender, const std::string &bytes) {
    writeDosFile(mailboxPath(sender), bytes);
  }
  std::string doneMark(std::string data) {
    data[0] = '\0';
    return record(data);
  }
};

TEST_F(MailProcTest, NoMailboxFileIsNotFound) {
  EXPECT_FALSE(processReceivedMail());
}

TEST_F(MailProcTest, CompleteRecordsAreWrittenAndTheMailboxDeleted) {
  runFlags.batchMode = true;
  mailbox(listed, record(message(listed, "\\ONE.TXT", "first\r\n")) +
                      record(message(listed, "\\TWO.TXT", std::string("a\0b", 3))));
  EXPECT_TRUE(processReceivedMail());
  EXPECT_EQ(file("ONE.TXT"), "first\r\n");
  EXPECT_EQ(file("TWO.TXT"), std::string("a\0b", 3));
  EXPECT_FALSE(exists("12AB34CD.MMR"));
  EXPECT_EQ(mailProcessing.createdFiles,
            (std::vector<std::string>{dir + "ONE.TXT", dir + "TWO.TXT"}));
}

TEST_F(MailProcTest, OpenRecordKeepsTheMailboxAndIsTakenUpLater) {
  runFlags.batchMode = true;
  std::string one = message(listed, "\\ONE.TXT", "first");
  std::string open = message(listed, "\\TWO.TXT", "half");
  mailbox(listed, record(one) + lengthField(0) + open);
  processReceivedMail();
  EXPECT_EQ(file("ONE.TXT"), "first");
  EXPECT_EQ(file("12AB34CD.MMR"), doneMark(one) + lengthField(0) + open);

  // The done record is skipped without being written again.
  dosDelete(dir + "ONE.TXT");
  processReceivedMail();
  EXPECT_FALSE(exists("ONE.TXT"));
  EXPECT_TRUE(mailProcessing.createdFiles.empty());

  // The rest arrives; the next pass writes it and deletes the file.
  ReceivedPacket rest = packet(" and the rest", false, listed);
  appendToMailbox(rest, packetLast);
  processReceivedMail();
  EXPECT_EQ(file("TWO.TXT"), "half and the rest");
  EXPECT_FALSE(exists("12AB34CD.MMR"));
}

TEST_F(MailProcTest, ProgramFilesInBatchModeNeedAListedSender) {
  struct Case {
    const char *what;
    bool batch;
    const char *ids; // nullptr: no id file
    std::string sender, field, written;
  };
  for (const Case &c : {
           Case{"listed", true, "12AB34CD", listed, "\\TZR.JOB", "TZR.JOB"},
           Case{"unlisted", true, "12AB34CD", stranger, "\\TZR.JOB", "TZR_DENY.$$$"},
           Case{"no id file", true, nullptr, listed, "\\TZR.JOB", "TZR_DENY.$$$"},
           Case{"lower case name", true, "12AB34CD", stranger, "\\tzr.job", "TZR_DENY.$$$"},
           Case{"other name", true, nullptr, stranger, "\\LETTER.TXT", "LETTER.TXT"},
           Case{"interactive", false, nullptr, stranger, "\\TZR.JOB", "TZR.JOB"},
       }) {
    SetUp();
    runFlags.batchMode = c.batch;
    if (c.ids) writeDosFile(paths.idsFile, c.ids);
    mailbox(c.sender, record(message(c.sender, c.field, "content")));
    if (!c.batch) headlessPushText("\r\x1B"); // read the box; leave the list
    processReceivedMail();
    EXPECT_TRUE(exists(c.written)) << c.what;
    if (exists(c.written)) {
      EXPECT_EQ(file(c.written), "content") << c.what;
    }
    EXPECT_EQ(mailProcessing.createdFiles, std::vector<std::string>{dir + c.written}) << c.what;
  }
}

TEST_F(MailProcTest, OverwrittenFileEndsAtTheNewContent) {
  runFlags.batchMode = true;
  writeDosFile(dir + "ONE.TXT", std::string(5000, 'o'));
  mailbox(listed, record(message(listed, "\\ONE.TXT", "short")));
  processReceivedMail();
  EXPECT_EQ(file("ONE.TXT"), "short");
}

TEST_F(MailProcTest, LargeContentIsCopiedWhole) {
  runFlags.batchMode = true;
  std::string body;
  for (int i = 0; i < 10000; i++) body.push_back(char(i * 7));
  mailbox(listed, record(message(listed, "\\BIG.BIN", body)));
  processReceivedMail();
  EXPECT_EQ(file("BIG.BIN"), body);
}

TEST_F(MailProcTest, OnePassDeletesFiftyMailboxes) {
  runFlags.batchMode = true;
  for (int i = 0; i < 60; i++) {
    std::string sender = "0A0B0C" + std::to_string(10000000 + i);
    mailbox(sender, record(message(sender, "\\F" + std::to_string(i) + ".TXT", "x")));
  }
  processReceivedMail();
  EXPECT_EQ(mailProcessing.mailboxDeleteList.size(), 50u);
  DosSearch search;
  DosEntry entry;
  int left = 0;
  for (bool f = dosFindFirst(dir + "*.MMR", 0, search, entry); f; f = dosFindNext(search, entry))
    left++;
  EXPECT_EQ(left, 10);
  processReceivedMail();
  EXPECT_FALSE(fileExists(dir + "*.MMR"));
  for (int i = 0; i < 60; i++) EXPECT_TRUE(exists("F" + std::to_string(i) + ".TXT")) << i;
}

TEST_F(MailProcTest, ShortFileIsLeftAlone) {
  runFlags.batchMode = true;
  mailbox(listed, "0123456789");
  processReceivedMail();
  EXPECT_EQ(file("12AB34CD.MMR"), "0123456789");
}

TEST_F(MailProcTest, DamagedFileIsDeletedOnlyWithConsent) {
  std::string damaged =
      record(message(listed, "\\ONE.TXT", "first")) + record("0A0B0C12AB34CD,0D0E");
  for (bool batch : {true, false}) {
    SetUp();
    runFlags.batchMode = batch;
    mailbox(listed, damaged);
    if (!batch) headlessPushText("\rN\x1B"); // read the box; keep the file; leave the list
    processReceivedMail();
    EXPECT_EQ(file("ONE.TXT"), "first") << batch;
    EXPECT_EQ(exists("12AB34CD.MMR"), !batch) << batch;
  }
}

TEST_F(MailProcTest, InvalidRecordIsSkippedAndTheNextWritten) {
  runFlags.batchMode = true;
  mailbox(listed, record(message(listed, "NOSLASH.TXT", "bad")) +
                      record(message(listed, "\\TWO.TXT", "good")));
  processReceivedMail();
  EXPECT_FALSE(exists("NOSLASH.TXT"));
  EXPECT_EQ(file("TWO.TXT"), "good");
  EXPECT_FALSE(exists("12AB34CD.MMR"));
}

TEST_F(MailProcTest, MessageNamedLikeItsMailboxDoesNotDestroyIt) {
  runFlags.batchMode = true;
  mailbox(listed, record(message(listed, "\\12AB34CD.MMR", "evil")) +
                      record(message(listed, "\\TWO.TXT", "good")));
  processReceivedMail();
  EXPECT_EQ(file("TWO.TXT"), "good");
  EXPECT_FALSE(exists("12AB34CD.MMR"));
}

// What the screen showed at each wait for a key; every wait is answered by
// the next of `answers`.
std::vector<std::string> shownAtWait;
std::string answers;
bool answerWait() {
  std::string screen;
  for (int line = 1; line <= 25; line++) screen += trimRight(screenText(line)) + "\n";
  shownAtWait.push_back(screen);
  if (answers.empty()) return false;
  headlessPushKey(answers.substr(0, 1));
  answers.erase(0, 1);
  return true;
}

class MailDialogTest : public MailProcTest {
protected:
  void SetUp() override {
    MailProcTest::SetUp();
    shownAtWait.clear();
    headlessSetReadyProbe(answerWait);
  }
  void TearDown() override {
    headlessSetReadyProbe(nullptr);
    MailProcTest::TearDown();
  }
};

TEST_F(MailDialogTest, InfoBoxShowsTheMessageThenTheListOfFiles) {
  dosMakeDir(dir + "AB");
  mailbox(listed, record(message(listed, "\\AB\\ONE.TXT", "first")));
  answers = "\r\x1B";
  processReceivedMail();
  ASSERT_EQ(shownAtWait.size(), 2u);
  std::string box = shownAtWait[0];
  for (const char *line : {"<69>0A0B0C12AB34CD", "<71>0D0E0F56CD78EF", "<67>31.12.93", "<68>23:59",
                           "<66>AB\\ONE.TXT", "5<141>"})
    EXPECT_NE(box.find(line), std::string::npos) << line;
  // Alone on the screen, the box's first interior line is 6, its column 20.
  size_t line6 = 0;
  for (int n = 1; n < 6; n++) line6 = box.find('\n', line6) + 1;
  EXPECT_EQ(box.substr(line6 + 19, 18), "<69>0A0B0C12AB34CD");
  EXPECT_NE(shownAtWait[1].find("<63>"), std::string::npos);
  EXPECT_NE(shownAtWait[1].find(dir + "AB\\ONE.TXT"), std::string::npos);
  EXPECT_EQ(windows.currentLevel, -1);
  EXPECT_EQ(file("AB\\ONE.TXT"), "first");
}

TEST_F(MailDialogTest, DamagedMailboxQuestionSaysWhatYesDoes) {
  // A good message, then a damaged record: the box, the question, the list.
  mailbox(listed, record(message(listed, "\\ONE.TXT", "first")) + record("0A0B0C12AB34CD,0D0E"));
  std::string before = screenDump();
  answers = "\rN\x1B";
  processReceivedMail();
  ASSERT_EQ(shownAtWait.size(), 3u);
  EXPECT_NE(shownAtWait[1].find("<50>12AB34CD.MMR<140>"), std::string::npos) << shownAtWait[1];
  EXPECT_TRUE(exists("12AB34CD.MMR"));
  EXPECT_EQ(windows.currentLevel, -1);
  EXPECT_EQ(screenDump(), before);
}

TEST_F(MailDialogTest, EscInTheOverwriteQuestionStopsEverything) {
  writeDosFile(dir + "ONE.TXT", "old");
  std::string data = message(listed, "\\ONE.TXT", "new");
  mailbox(listed, record(data));
  mailbox(stranger, record(message(stranger, "\\TWO.TXT", "second")));
  answers = "\x1B";
  processReceivedMail();
  EXPECT_TRUE(mailProcessing.processingCancelled);
  EXPECT_EQ(file("ONE.TXT"), "old");
  EXPECT_EQ(file("12AB34CD.MMR"), record(data));
  EXPECT_FALSE(exists("TWO.TXT"));
  EXPECT_EQ(windows.currentLevel, -1);
}

TEST_F(MailDialogTest, YesOverwritesTheExistingFile) {
  writeDosFile(dir + "ONE.TXT", "old and longer");
  mailbox(listed, record(message(listed, "\\ONE.TXT", "new")));
  answers = "Y\x1B";
  processReceivedMail();
  EXPECT_EQ(file("ONE.TXT"), "new");
  EXPECT_FALSE(exists("12AB34CD.MMR"));
}

TEST_F(MailDialogTest, NoAndNoOtherNameKeepsBothFiles) {
  writeDosFile(dir + "ONE.TXT", "old");
  std::string data = message(listed, "\\ONE.TXT", "new");
  mailbox(listed, record(data) + record(message(listed, "\\TWO.TXT", "second")));
  answers = "N\x1B\r\x1B"; // No; leave the file selector; read the next box; leave the list
  processReceivedMail();
  EXPECT_EQ(file("ONE.TXT"), "old");
  EXPECT_EQ(file("TWO.TXT"), "second");
  // The unwritten message stays for a later pass; the written one is marked.
  EXPECT_EQ(file("12AB34CD.MMR").substr(0, data.size() + 4), record(data));
  EXPECT_EQ(file("12AB34CD.MMR")[data.size() + 8], '\0');
}

TEST_F(MailDialogTest, ChoosingAWrittenFileOpensItAndEndsTheScan) {
  mailbox(listed, record(message(listed, "\\ONE.TXT", "one\r\nlines\r\n")));
  mailbox(stranger, record(message(stranger, "\\TWO.TXT", "two\r\nlines\r\n")));
  headlessPushText("\r"); // read the box
  headlessPushExtended(80);
  headlessPushText("\r"); // the file below the heading
  processReceivedMail();
  // The scan ends after the first mailbox, whichever the directory gave first.
  bool oneFirst = exists("ONE.TXT");
  EXPECT_NE(oneFirst, exists("TWO.TXT"));
  EXPECT_EQ(textBuffer.currentFileName, dir + (oneFirst ? "ONE.TXT" : "TWO.TXT"));
  EXPECT_EQ(textBuffer.lineCount, 2);
  EXPECT_EQ(textBuffer.lines[0], oneFirst ? "one" : "two");
  EXPECT_NE(exists("12AB34CD.MMR"), exists("99999999.MMR"));
  EXPECT_EQ(windows.currentLevel, -1);
}
