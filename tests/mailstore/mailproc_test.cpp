// Processing received mail: mailbox records written out as files.
#include "mailstore/mailproc.h"

#include <functional>

#include "platform/error.h"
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

TEST_F(MailProcTest, ProgramFilesNeedAListedSenderAndMailboxesAreAlwaysDenied) {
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
           Case{"interactive, unlisted", false, nullptr, stranger, "\\TZR.RUN", "TZR_DENY.$$$"},
           Case{"interactive, listed", false, "12AB34CD", listed, "\\TZR.RUN", "TZR.RUN"},
           Case{"batch, program list", true, nullptr, stranger, "\\TZR.RUN", "TZR_DENY.$$$"},
           Case{"message file", true, nullptr, stranger, "\\tzr-e.msg", "TZR_DENY.$$$"},
           Case{"a mailbox, batch", true, "12AB34CD", listed, "\\99999999.MMR", "TZR_DENY.$$$"},
           Case{"a mailbox, interactive", false, "12AB34CD", listed, "\\99999999.mmr",
                "TZR_DENY.$$$"},
           Case{"its own mailbox", true, nullptr, listed, "\\12AB34CD.MMR", "TZR_DENY.$$$"},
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
    EXPECT_FALSE(fileExists(dir + "*.MMR")) << c.what;
    // The log says where a denied file went, under the name it came with.
    std::string moved = "TZR_DENY.$$$<107>" + c.field.substr(1) + "\r\n";
    std::string log = exists("TZR.LOG") ? file("TZR.LOG") : "";
    EXPECT_EQ(log.ends_with(moved), c.written == "TZR_DENY.$$$") << c.what;
  }
}

TEST_F(MailProcTest, AForgedMailboxCannotPlantAProgramFile) {
  // A received 99999999.MMR holding a record that names TZR.RUN, from a
  // sender the id file lists: were it read as a mailbox at the next pass,
  // its record would pass the id-file rule as that listed sender.
  runFlags.batchMode = true;
  writeDosFile(paths.idsFile, "99999999");
  std::string forged = record(message("0A0B0C99999999", "\\TZR.RUN", "planted"));
  mailbox("0A0B0C55555555", record(message("0A0B0C55555555", "\\99999999.MMR", forged)));
  processReceivedMail();
  processReceivedMail();
  EXPECT_FALSE(exists("TZR.RUN"));
  EXPECT_FALSE(exists("99999999.MMR"));
  EXPECT_EQ(file("TZR_DENY.$$$"), forged);
}

TEST_F(MailProcTest, TheGatewaysJobFileIsAProgramFileToo) {
  runFlags.batchMode = true;
  paths.jobFile = dir + "VEXA.JOB"; // a gateway directory that is the program directory
  mailbox(stranger, record(message(stranger, "\\vexa.job", "0D0E0F56CD78EF,C:\\X")));
  processReceivedMail();
  EXPECT_FALSE(exists("VEXA.JOB"));
  EXPECT_EQ(file("TZR_DENY.$$$"), "0D0E0F56CD78EF,C:\\X");
}

// A station with a modem whose home also holds a gateway directory: the
// sub-address VEXA reaches it, and a job line planted there would be sent by
// the gateway. The gateway's files are program files wherever they lie.
TEST_F(MailProcTest, TheGatewaysFilesAreProgramFilesInASubDirectoryToo) {
  for (const char *name : {"\\VEXA\\VEXA.JOB", "\\VEXA\\vexa.log"}) {
    SetUp();
    runFlags.batchMode = true;
    dosMakeDir(dir + "VEXA");
    mailbox(stranger, record(message(stranger, name, "0D0E0F56CD78EF,C:\\X")));
    processReceivedMail();
    EXPECT_FALSE(exists(std::string(name).substr(1))) << name;
    EXPECT_EQ(file("TZR_DENY.$$$"), "0D0E0F56CD78EF,C:\\X") << name;
  }
}

TEST_F(MailProcTest, NamesTheHostCannotHoldAreWrittenUnderASubstitute) {
  // Each poison name comes before a good message of its mailbox and another
  // mailbox: all three are written out, the first under its substitute.
  struct Case {
    std::string received, written;
  } cases[] = {
      {"NUL.TXT", "NUL_.TXT"},
      {"CON", "CON_"},
      {"com1.doc", "COM1_.DOC"},
      {"README.TEXT", "README.TEX"},
      {"A.B.C", "A_B.C"},
      {"ABCDEFGHI", "ABCDEFGH"},
      {"[A].TXT", "_A_.TXT"},
      {"\x81"
       "BER.TXT",
       "_BER.TXT"},
      {"AB", "AB~1"},
      {"AB\\LPT1.X", "AB\\LPT1_.X"},
      {"NEWS.TXT~", "NEWS.TXT"},
  };
  for (const Case &c : cases) {
    SetUp();
    runFlags.batchMode = true;
    dosMakeDir(dir + "AB");
    mailbox(listed, record(message(listed, "\\" + c.received, "poison")) +
                        record(message(listed, "\\GOOD.TXT", "good")));
    mailbox(stranger, record(message(stranger, "\\OTHER.TXT", "other")));
    processReceivedMail();
    EXPECT_TRUE(exists(c.written)) << c.received;
    if (exists(c.written)) {
      EXPECT_EQ(file(c.written), "poison") << c.received;
    }
    EXPECT_EQ(file("GOOD.TXT"), "good") << c.received;
    EXPECT_EQ(file("OTHER.TXT"), "other") << c.received;
    EXPECT_FALSE(fileExists(dir + "*.MMR")) << c.received;
    std::string name = c.received.substr(c.received.find('\\') + 1);
    EXPECT_NE(file("TZR.LOG").find(listed + ",0D0E0F56CD78EF," + fileNamePart(c.written) + "<107>" +
                                   name + "\r\n"),
              std::string::npos)
        << c.received;
  }
}

TEST_F(MailProcTest, ASubstituteNeverOverwritesAFile) {
  runFlags.batchMode = true;
  writeDosFile(dir + "NUL_.TXT", "earlier");
  writeDosFile(dir + "NUL_~1.TXT", "earlier too");
  mailbox(listed, record(message(listed, "\\NUL.TXT", "new")));
  processReceivedMail();
  EXPECT_EQ(file("NUL_.TXT"), "earlier");
  EXPECT_EQ(file("NUL_~1.TXT"), "earlier too");
  EXPECT_EQ(file("NUL_~2.TXT"), "new");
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

TEST_F(MailProcTest, ADamagedChainIsRepairedAndEveryCompleteRecordKept) {
  runFlags.batchMode = true;
  std::string one = message(listed, "\\ONE.TXT", "first"),
              two = message(listed, "\\TWO.TXT", "second");
  struct Case {
    const char *what;
    std::string bytes;
  } cases[] = {
      {"a length below 20 between records",
       record(one) + record("0A0B0C12AB34CD,0D0E") + record(two)},
      {"an empty open record before records", record(one) + lengthField(0) + record(two)},
      {"a length past the records behind it", lengthField(5000) + one + record(two)},
      {"a negative length", lengthField(-3) + one + record(two)},
      {"noise between records", record(one) + "noise, not a record" + record(two)},
  };
  for (const Case &c : cases) {
    SetUp();
    runFlags.batchMode = true;
    mailbox(listed, c.bytes);
    processReceivedMail();
    EXPECT_TRUE(exists("ONE.TXT") && file("ONE.TXT") == "first") << c.what;
    EXPECT_TRUE(exists("TWO.TXT") && file("TWO.TXT") == "second") << c.what;
    EXPECT_FALSE(exists("12AB34CD.MMR")) << c.what;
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
  EXPECT_EQ(file("TZR_DENY.$$$"), "evil");
  EXPECT_FALSE(exists("12AB34CD.MMR"));
}

// What the screen showed at each wait for a key; every wait is answered by
// the next of `answers`.
std::vector<std::string> shownAtWait;
std::string answers;
// Runs at each wait (numbered from 1) before it is answered.
std::function<void(size_t wait)> meanwhile;
bool answerWait() {
  std::string screen;
  for (int line = 1; line <= 25; line++) screen += trimRight(screenText(line)) + "\n";
  shownAtWait.push_back(screen);
  if (meanwhile) meanwhile(shownAtWait.size());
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
    meanwhile = nullptr;
    headlessSetReadyProbe(answerWait);
  }
  void TearDown() override {
    headlessSetReadyProbe(nullptr);
    meanwhile = nullptr;
    MailProcTest::TearDown();
  }
};

// Another run on the same home writes out and deletes a mailbox file after
// this run listed it (here: both, while the first message's box is shown).
// The one being read is finished from its open file, the other is passed
// over: no error.
TEST_F(MailDialogTest, AMailboxAnotherRunWroteOutMeanwhileIsPassedOver) {
  mailbox(listed, record(message(listed, "\\ONE.TXT", "first")));
  mailbox(stranger, record(message(stranger, "\\TWO.TXT", "second")));
  meanwhile = [&](size_t wait) {
    if (wait > 1) return;
    dosDelete(mailboxPath(listed));
    dosDelete(mailboxPath(stranger));
  };
  answers = "\r\x1B"; // the first message's box, the list of its file
  int code = 0;
  try {
    processReceivedMail();
  } catch (const ProgramError &e) {
    code = e.code;
  }
  EXPECT_EQ(code, 0);
  EXPECT_EQ(shownAtWait.size(), 2u);
  EXPECT_NE(exists("ONE.TXT"), exists("TWO.TXT")); // the first message read, only
  EXPECT_FALSE(exists("12AB34CD.MMR") || exists("99999999.MMR"));
}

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

TEST_F(MailDialogTest, InfoBoxNamesTheSubstituteAndTheNameAsReceived) {
  mailbox(listed, record(message(listed, "\\CON.TXT", "first")));
  answers = "\r\x1B";
  processReceivedMail();
  ASSERT_EQ(shownAtWait.size(), 2u);
  EXPECT_NE(shownAtWait[0].find("<66>CON_.TXT"), std::string::npos);
  EXPECT_NE(shownAtWait[0].find("<106>CON.TXT"), std::string::npos);
  EXPECT_EQ(file("CON_.TXT"), "first");
}

TEST_F(MailDialogTest, ADamagedMailboxIsRepairedAndSaysSo) {
  // A good message, a damaged record, another good message: the box, the
  // notice that something was skipped, the next box, the list.
  mailbox(listed, record(message(listed, "\\ONE.TXT", "first")) + record("0A0B0C12AB34CD,0D0E") +
                      record(message(listed, "\\TWO.TXT", "second")));
  std::string before = screenDump();
  answers = "\r\r\r\x1B";
  processReceivedMail();
  ASSERT_EQ(shownAtWait.size(), 4u);
  EXPECT_NE(shownAtWait[1].find("<70>"), std::string::npos) << shownAtWait[1];
  EXPECT_EQ(file("TWO.TXT"), "second");
  EXPECT_FALSE(exists("12AB34CD.MMR"));
  EXPECT_EQ(windows.currentLevel, -1);
  EXPECT_EQ(screenDump(), before);
}

TEST_F(MailDialogTest, AMessageThatLostAPieceIsSkippedAsIncomplete) {
  // Closed as cut (its first byte), then a whole one.
  std::string cut = message(listed, "\\ONE.TXT", "no end");
  mailbox(listed, record("-" + cut.substr(1)) + record(message(listed, "\\TWO.TXT", "second")));
  answers = "\r\r\x1B";
  processReceivedMail();
  ASSERT_EQ(shownAtWait.size(), 3u);
  EXPECT_NE(shownAtWait[0].find("<162>"), std::string::npos) << shownAtWait[0];
  EXPECT_FALSE(exists("ONE.TXT"));
  EXPECT_EQ(file("TWO.TXT"), "second");
}

// A mailbox whose last message is still arriving stays for later passes (an
// on-line run makes one after every message): what it skipped is said once.
TEST_F(MailDialogTest, SkippedMessagesAreReportedOnceWhileTheirMailboxStays) {
  std::string cut = message(listed, "\\ONE.TXT", "no end");
  std::string invalid = message(listed, "\\A B.TXT", "a blank in the name");
  std::string open = message(listed, "\\TWO.TXT", "half");
  mailbox(listed, record("-" + cut.substr(1)) + record(invalid) + lengthField(0) + open);
  answers = "\r\r";
  processReceivedMail();
  ASSERT_EQ(shownAtWait.size(), 2u);
  EXPECT_NE(shownAtWait[0].find("<162>"), std::string::npos) << shownAtWait[0];
  EXPECT_NE(shownAtWait[1].find("<70>"), std::string::npos) << shownAtWait[1];
  shownAtWait.clear();
  answers = "\r\r";
  processReceivedMail();
  EXPECT_EQ(shownAtWait.size(), 0u);
  EXPECT_TRUE(exists("12AB34CD.MMR"));
  EXPECT_FALSE(exists("ONE.TXT"));
}

// A second run on the same home (one that stays on line, say) may file
// packets while this one waits for the user: a mailbox that got more
// meanwhile is not deleted with it.
TEST_F(MailDialogTest, AMailboxThatGetsMoreMeanwhileIsKept) {
  for (size_t wait : {1u, 2u}) { // the information box, the list of files
    SetUp();
    mailbox(listed, record(message(listed, "\\ONE.TXT", "first")));
    meanwhile = [&](size_t n) {
      if (n != wait) return;
      int h = dosOpen(mailboxPath(listed), DosMode::ReadWrite);
      dosAppend(h, record(message(listed, "\\TWO.TXT", "second")));
      dosClose(h);
    };
    answers = "\r\x1B";
    processReceivedMail();
    EXPECT_EQ(file("ONE.TXT"), "first") << wait;
    ASSERT_TRUE(exists("12AB34CD.MMR")) << wait;
    meanwhile = nullptr;
    answers = "\r\x1B";
    processReceivedMail();
    EXPECT_EQ(file("TWO.TXT"), "second") << wait;
    EXPECT_FALSE(exists("12AB34CD.MMR")) << wait;
  }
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

// No, and a name the host cannot hold typed for the other file: the error
// names that name, not the existing file; nothing is written or lost.
TEST_F(MailDialogTest, AnOtherNameThatCannotBeUsedIsTheOneTheErrorNames) {
  writeDosFile(dir + "ONE.TXT", "old");
  std::string data = message(listed, "\\ONE.TXT", "new");
  mailbox(listed, record(data));
  answers = "N\x19" + dir + "LONGERNAME.TXT\r"; // No; clear the field; type the name
  int code = 0;
  try {
    processReceivedMail();
  } catch (const ProgramError &e) {
    code = e.code;
  }
  EXPECT_EQ(code, 64);
  EXPECT_EQ(lastFileName, dir + "LONGERNAME.TXT");
  EXPECT_EQ(file("ONE.TXT"), "old");
  EXPECT_EQ(file("12AB34CD.MMR"), record(data));
}

TEST_F(MailDialogTest, ChoosingAWrittenFileOpensItAndEndsTheScan) {
  mailbox(listed, record(message(listed, "\\ONE.TXT", "one\r\nlines\r\n")));
  mailbox(stranger, record(message(stranger, "\\TWO.TXT", "two\r\nlines\r\n")));
  headlessPushText("\r"); // read the box
  headlessPushText("\r"); // the list opens on the first file, below its heading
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
