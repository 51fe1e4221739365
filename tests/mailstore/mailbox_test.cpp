// The mailbox files: records appended packet by packet, and read back.
#include "mailstore/mailbox.h"
#include "mailstore/mailproc.h"

#include <chrono>
#include <csignal>
#include <functional>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

#include "frame/errors.h"
#include "mailstore/outcome.h"
#include "platform/error.h"
#include "tests/mailstore/mailfix.h"

class MailboxTest : public MailTest {
protected:
  const std::string header = "0A0B0C12AB34CD,0D0E0F56CD78EF,31.12.93,23:59,";
  std::string box() { return file("12AB34CD.MMR"); }
};

TEST_F(MailboxTest, FileIsNamedByTheLastEightCharactersOfTheSender) {
  EXPECT_EQ(mailboxPath("0A0B0C12AB34CD"), dir + "12AB34CD.MMR");
  EXPECT_EQ(mailboxPath("FFFF12AB34CD"), dir + "12AB34CD.MMR");
}

TEST_F(MailboxTest, ThreePacketsMakeOneCompleteRecord) {
  appendToMailbox(packet("\\LETTER.TXT\rone ", true), packetMore);
  EXPECT_EQ(box(), lengthField(0) + header + "\\LETTER.TXT\rone ");
  appendToMailbox(packet("two ", false), packetMore);
  appendToMailbox(packet("three", false), packetLast);
  EXPECT_EQ(box(), record(header + "\\LETTER.TXT\rone two three"));
}

// An append walks on from where the last one found the end of the chain;
// a mailbox written anew in between (here to the same size) is walked anew.
TEST_F(MailboxTest, AMailboxWrittenAnewBetweenAppendsIsWalkedAnew) {
  appendToMailbox(packet("\\A.TXT\rfirst", true), packetLast);
  appendToMailbox(packet("\\B.TXT\rsecond", true), packetMore); // open behind the first
  std::string before = box();
  std::string open = header + "\\C.TXT\r";
  open += std::string(before.size() - 4 - open.size(), 'c');
  writeDosFile(dir + "12AB34CD.MMR", lengthField(0) + open);
  ASSERT_EQ(box().size(), before.size());
  appendToMailbox(packet(" end", false), packetLast);
  EXPECT_EQ(box(), record(open + " end"));
}

TEST_F(MailboxTest, OnePacketMessageFollowsCompleteRecords) {
  std::string first = record(header + "\\A.TXT\rfirst");
  writeDosFile(dir + "12AB34CD.MMR", first);
  appendToMailbox(packet("\\B.TXT\rsecond", true), packetLast);
  EXPECT_EQ(box(), first + record(header + "\\B.TXT\rsecond"));
}

TEST_F(MailboxTest, NewMessageClosesTheOpenRecordFirst) {
  // The open record's last packet never came: it is closed as a cut message
  // (its first byte marks it), so that it is never written out as if whole.
  std::string done = record(header + "\\A.TXT\rfirst");
  std::string open = header + "\\B.TXT\rcut short";
  writeDosFile(dir + "12AB34CD.MMR", done + lengthField(0) + open);
  appendToMailbox(packet("\\C.TXT\rthird", true), packetLast);
  EXPECT_EQ(box(), done + record("-" + open.substr(1)) + record(header + "\\C.TXT\rthird"));
  runFlags.batchMode = true;
  processReceivedMail();
  EXPECT_EQ(file("A.TXT"), "first");
  EXPECT_FALSE(exists("B.TXT"));
  EXPECT_EQ(file("C.TXT"), "third");
  EXPECT_FALSE(exists("12AB34CD.MMR"));
}

// A packet that a full disk kept out of its message leaves a hole: the
// packets behind it, which come in a later transfer, must not make the
// message look whole.
TEST_F(MailboxTest, APacketLostToAFullDiskCutsItsMessage) {
  for (bool last : {false, true}) {
    std::string done = record(header + "\\A.TXT\rfirst");
    writeDosFile(dir + "12AB34CD.MMR", done);
    appendToMailbox(packet("\\B.TXT\rone ", true), packetMore);
    dosInjectFault(1, DosFault::NoSpace);
    EXPECT_THROW(appendToMailbox(packet("two ", false), last ? packetLast : packetMore),
                 ProgramError);
    dosInjectFault(0, DosFault::NoSpace);
    if (!last) appendToMailbox(packet("three", false), packetLast);
    runFlags.batchMode = true;
    processReceivedMail();
    EXPECT_EQ(file("A.TXT"), "first") << last;
    EXPECT_FALSE(exists("B.TXT")) << "written with a hole, last packet lost: " << last;
    EXPECT_FALSE(exists("12AB34CD.MMR")) << last;
    for (const char *name : {"A.TXT", "B.TXT", "12AB34CD.MMR"})
      if (exists(name)) dosDelete(dir + name);
  }
}

// The error handler closes every file, the handle that claims an open
// message among them; the handles given out afterwards are other files',
// which the message's end or cut must leave open.
TEST_F(MailboxTest, AClaimClosedByTheErrorHandlerClosesNoOtherFileLater) {
  runFlags.startupDone = true;
  runFlags.reportLines = true; // the box as a line, no wait for a key
  for (bool cut : {false, true}) {
    appendToMailbox(packet("\\B.TXT\rone ", true), packetMore);
    onRuntimeError(61); // a full disk in the middle of a transfer
    std::vector<int> others;
    for (const char *name : {"X1.TXT", "X2.TXT", "X3.TXT"})
      others.push_back(dosOpen(dir + name, DosMode::Write));
    if (cut)
      appendToMailbox(packet("\\C.TXT\rthird", true), packetLast);
    else
      appendToMailbox(packet("two", false), packetLast);
    for (int h : others) {
      EXPECT_NO_THROW(dosWrite(h, "kept")) << cut;
      EXPECT_NO_THROW(dosClose(h)) << cut;
    }
    for (const char *name : {"X1.TXT", "X2.TXT", "X3.TXT"}) EXPECT_EQ(file(name), "kept") << cut;
    dosDelete(dir + "12AB34CD.MMR");
  }
}

TEST_F(MailboxTest, ContinuationWithoutOpenRecordStartsItsOwn) {
  std::string done = record(header + "\\A.TXT\rfirst");
  writeDosFile(dir + "12AB34CD.MMR", done);
  appendToMailbox(packet("rest of a lost message", false), packetMore);
  EXPECT_EQ(box(), done + lengthField(0) + header + "rest of a lost message");
}

// A length beyond the end says the file was cut inside the record: the
// record is kept marked as cut (its first byte), not as a whole message.
TEST_F(MailboxTest, BrokenLengthIsCutBackToTheEndOfTheFile) {
  struct Case {
    const char *what;
    int32_t length;
    char first;
  };
  for (Case c : {Case{"beyond the end", 5000, '-'}, Case{"negative", -7, '0'}}) {
    std::string tail = header + "\\A.TXT\rsome bytes";
    writeDosFile(dir + "12AB34CD.MMR", lengthField(c.length) + tail);
    appendToMailbox(packet("\\B.TXT\rnew", true), packetLast);
    EXPECT_EQ(box(), record(c.first + tail.substr(1)) + record(header + "\\B.TXT\rnew")) << c.what;
  }
}

TEST_F(MailboxTest, StubOfALengthFieldIsOverwritten) {
  std::string done = record(header + "\\A.TXT\rfirst");
  writeDosFile(dir + "12AB34CD.MMR", done + "\x05\x00");
  appendToMailbox(packet("\\B.TXT\rnew", true), packetLast);
  EXPECT_EQ(box(), done + record(header + "\\B.TXT\rnew"));
}

TEST_F(MailboxTest, AnEmptyOpenRecordIsNotClosedOverTheRecordsBehindIt) {
  // What a crash between a record's length and its data used to leave.
  std::string a = record(header + "\\A.TXT\rfirst"), b = record(header + "\\B.TXT\rsecond");
  writeDosFile(dir + "12AB34CD.MMR", a + lengthField(0) + b);
  appendToMailbox(packet("\\C.TXT\rthird", true), packetLast);
  EXPECT_EQ(box(), a + b + record(header + "\\C.TXT\rthird"));
}

TEST_F(MailboxTest, ACutFileLosesNoCompleteRecord) {
  // Three records cut at every byte, then a new message: each record that is
  // whole in what is left is written out as it was, and the one that was cut
  // is not written out as if it were whole.
  runFlags.batchMode = true;
  std::vector<std::string> names = {"ONE.TXT", "TWO.TXT", "SIX.TXT"};
  std::vector<std::string> bodies = {"first body", "the second, a bit longer", "third"};
  std::string whole;
  std::vector<size_t> ends;
  for (size_t i = 0; i < names.size(); i++) {
    whole += record(header + "\\" + names[i] + "\r" + bodies[i]);
    ends.push_back(whole.size());
  }
  for (size_t cut = 0; cut <= whole.size(); cut++) {
    SetUp();
    runFlags.batchMode = true;
    writeDosFile(dir + "12AB34CD.MMR", whole.substr(0, cut));
    appendToMailbox(packet("\\NEW.TXT\rnew", true), packetLast);
    processReceivedMail();
    EXPECT_EQ(file("NEW.TXT"), "new") << cut;
    for (size_t i = 0; i < names.size(); i++) {
      if (ends[i] <= cut) {
        EXPECT_TRUE(exists(names[i]) && file(names[i]) == bodies[i]) << cut << " " << names[i];
      } else {
        EXPECT_FALSE(exists(names[i])) << cut << " " << names[i] << ": " << file(names[i]);
      }
    }
    EXPECT_FALSE(exists("12AB34CD.MMR")) << cut;
  }
}

TEST_F(MailboxTest, RepairTakesLinearTimeWhateverTheDamagedBytesHold) {
  // Behind a broken length, a megabyte of records that look sound but lead
  // into noise: every place must not be walked to the end again.
  std::string fake = lengthField(20) + "0AAAAAAAAAAAAAAAAAAA";
  std::string bytes = lengthField(-1);
  while (bytes.size() < (1u << 20)) bytes += fake;
  bytes += "noise";
  std::string last = record(header + "\\Z.TXT\rthe last");
  writeDosFile(dir + "12AB34CD.MMR", bytes + last);
  auto start = std::chrono::steady_clock::now();
  int file = dosOpen(dir + "12AB34CD.MMR", DosMode::ReadWrite);
  repairMailbox(file, dir + "12AB34CD.MMR", 0, false);
  dosClose(file);
  EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(10));
  EXPECT_EQ(box(), last);
}

class RecordReaderTest : public MailboxTest {
protected:
  void SetUp() override {
    MailboxTest::SetUp();
    runFlags.batchMode = true; // message 70 then waits no key
  }
  // Writes the bytes as the mailbox, reads the record at position.
  RecordResult read(const std::string &bytes, int32_t &position) {
    writeDosFile(dir + "12AB34CD.MMR", bytes);
    int h = dosOpen(dir + "12AB34CD.MMR", DosMode::ReadWrite);
    RecordResult r = readMailboxRecord(h, position);
    dosClose(h);
    return r;
  }
};

TEST_F(RecordReaderTest, CompleteRecordGivesItsFieldsAndBody) {
  std::string first = record(header + "\\A.TXT\rfirst");
  std::string second = record(header + "\\B.TXT\rthe body");
  int32_t position = int32_t(first.size());
  ASSERT_EQ(read(first + second, position), recordReady);
  EXPECT_EQ(position, int32_t(first.size()));
  EXPECT_EQ(messageInfo.sender, "0A0B0C12AB34CD");
  EXPECT_EQ(messageInfo.recipient, "0D0E0F56CD78EF");
  EXPECT_EQ(messageInfo.dateText, "31.12.93");
  EXPECT_EQ(messageInfo.timeText, "23:59");
  EXPECT_EQ(messageInfo.targetPath, dir + "B.TXT");
  EXPECT_EQ(messageInfo.recordPosition, int32_t(first.size()));
  EXPECT_EQ(messageInfo.bodyLength, 8);
  EXPECT_EQ(messageInfo.bodyPosition, int32_t(first.size() + second.size() - 8));
}

TEST_F(RecordReaderTest, StatesOfTheLengthField) {
  std::string done = record(header + "\\A.TXT\rfirst");
  struct Case {
    const char *what;
    std::string bytes;
    RecordResult result;
  };
  for (const Case &c : {
           Case{"open", lengthField(0) + header, recordOpen},
           Case{"length 0 before a record", lengthField(0) + done, recordDamaged},
           Case{"below 20", record("0A0B0C12AB34CD,0D0E"), recordDamaged},
           Case{"beyond the end", lengthField(100) + header, recordDamaged},
           Case{"negative", lengthField(-1) + header, recordDamaged},
       }) {
    int32_t position = 0;
    EXPECT_EQ(read(c.bytes, position), c.result) << c.what;
    EXPECT_EQ(position, 0) << c.what;
  }
  // The rest of a write cut short holds nothing: the reading ends there.
  for (const std::string &rest : {std::string("\x30\x00", 2), lengthField(0) + "0A0B0C12AB34"}) {
    int32_t position = int32_t(done.size());
    EXPECT_EQ(read(done + rest, position), recordSkipped) << rest.size();
    EXPECT_EQ(position, int32_t(done.size() + rest.size())) << rest.size();
  }
}

TEST_F(RecordReaderTest, DoneAndInvalidRecordsAreSkippedWhole) {
  std::string next = record(header + "\\B.TXT\rnext");
  std::string doneData = header + "\\A.TXT\rfirst";
  doneData[0] = '\0';
  struct Case {
    const char *what;
    std::string data;
  };
  for (const Case &c : {
           Case{"done", doneData},
           Case{"CR at 29", "0A0B0C12AB34CD,1,2,3,\\ABCDEF\rbody"},
           Case{"no CR", header + "\\" + std::string(40, 'X')},
           Case{"first byte below 0", "/" + header.substr(1) + "\\A.TXT\rbody"},
           Case{"first byte above F", "G" + header.substr(1) + "\\A.TXT\rbody"},
           Case{"no backslash", header + "A.TXT\rbody"},
           Case{"blank in the name", header + "\\A B.TXT\rbody"},
           Case{"wildcard in the name", header + "\\A*.TXT\rbody"},
           Case{"control byte in the name", header + "\\A\x01.TXT\rbody"},
           Case{"no name", header + "\\AB\\\rbody"},
           Case{"only dots", header + "\\..\rbody"},
           Case{"four fields", "0A0B0C12AB34CD,0D0E0F56CD78EF,31.12.93,\\A.TXT\rbody"},
       }) {
    int32_t position = 0;
    std::string bytes = record(c.data);
    EXPECT_EQ(read(bytes + next, position), recordSkipped) << c.what;
    EXPECT_EQ(position, int32_t(bytes.size())) << c.what;
  }
}

TEST_F(RecordReaderTest, HeaderEndingAtThirtyPasses) {
  int32_t position = 0;
  ASSERT_EQ(read(record("0A0B0C12AB34CD,1,2,3,\\ABCDEFG\rbody"), position), recordReady);
  EXPECT_EQ(messageInfo.targetPath, dir + "ABCDEFG");
  EXPECT_EQ(messageInfo.bodyLength, 4);
}

// A sub-address names a profile directory (up to four characters), also in
// front of a name of eight and three; one that names none here, of any
// length, is dropped and the mail kept.
TEST_F(RecordReaderTest, SubDirectoryIsKeptOnlyWhenItExists) {
  for (const char *profile : {"AB", "ABC", "ABCD"}) dosMakeDir(dir + profile);
  struct Case {
    std::string field, target;
  };
  for (const Case &c : {
           Case{"\\AB\\X.TXT", "AB\\X.TXT"},
           Case{"\\ABC\\X.TXT", "ABC\\X.TXT"},
           Case{"\\ABCD\\X.TXT", "ABCD\\X.TXT"},
           Case{"\\ABCD\\ABCDEFGH.TXT", "ABCD\\ABCDEFGH.TXT"},
           Case{"\\AB\\ABCDEFGH.TXT", "AB\\ABCDEFGH.TXT"},
           Case{"\\CD\\X.TXT", "X.TXT"},
           Case{"\\WXYZ\\X.TXT", "X.TXT"},
           Case{"\\ABCDE\\X.TXT", "X.TXT"},
           Case{"\\AB\\C\\X.TXT", "X.TXT"},
           Case{"\\..\\X.TXT", "X.TXT"},
           Case{"\\X.TXT", "X.TXT"},
       }) {
    int32_t position = 0;
    ASSERT_EQ(read(record(header + c.field + "\rbody"), position), recordReady) << c.field;
    EXPECT_EQ(messageInfo.targetPath, dir + c.target) << c.field;
  }
}

// Two runs on one home (two profiles, a modem each) file mail of one sender
// into one mailbox, while a run writes the mail out; every message must come
// out once, whole.
class MailboxRunsTest : public MailboxTest {
protected:
  static constexpr int messages = 150;
  static std::string name(int run, int i) {
    return "R" + std::to_string(run) + "N" + std::to_string(i) + ".TXT";
  }
  static std::string body(int run, int i) {
    return "run " + std::to_string(run) + " item " + std::to_string(i);
  }

  // A run that files its messages, `pauseMicros` apart, in one packet each
  // or in two.
  pid_t startFiling(int run, int pauseMicros, bool twoPackets) {
    fflush(nullptr);
    pid_t pid = fork();
    if (pid == 0) {
      for (int i = 0; i < messages; i++) {
        std::string data = "\\" + name(run, i) + "\r" + body(run, i);
        if (twoPackets) {
          appendToMailbox(packet(data.substr(0, 12), true), packetMore);
          appendToMailbox(packet(data.substr(12), false), packetLast);
        } else {
          appendToMailbox(packet(data, true), packetLast);
        }
        usleep(useconds_t(i % 5 * pauseMicros));
      }
      _exit(0);
    }
    return pid;
  }
  static bool ended(pid_t pid) {
    int status = 0;
    waitpid(pid, &status, 0);
    return WIFEXITED(status) && WEXITSTATUS(status) == 0;
  }
  // The messages of a run that did not come out as they were sent.
  std::vector<std::string> missing(int run) {
    std::vector<std::string> names;
    for (int i = 0; i < messages; i++)
      if (!exists(name(run, i)) || file(name(run, i)) != body(run, i))
        names.push_back(name(run, i));
    return names;
  }
};

TEST_F(MailboxRunsTest, TwoRunsFilingFromOneSenderKeepEveryMessage) {
  pid_t first = startFiling(1, 0, false), second = startFiling(2, 0, false);
  EXPECT_TRUE(ended(first));
  EXPECT_TRUE(ended(second));
  runFlags.batchMode = true;
  processReceivedMail();
  EXPECT_EQ(missing(1), std::vector<std::string>{});
  EXPECT_EQ(missing(2), std::vector<std::string>{});
  EXPECT_FALSE(exists("12AB34CD.MMR"));
}

TEST_F(MailboxRunsTest, MailFiledWhileTheMailboxIsWrittenOutAndDeletedIsKept) {
  runFlags.batchMode = true;
  pid_t filing = startFiling(1, 200, true);
  for (int status = 0; waitpid(filing, &status, WNOHANG) == 0;) processReceivedMail();
  processReceivedMail();
  EXPECT_EQ(missing(1), std::vector<std::string>{});
  EXPECT_FALSE(exists("12AB34CD.MMR"));
}

TEST_F(MailboxRunsTest, TwoRunsWritingOutOneMailboxWriteEachMessageOnce) {
  // Two runs on line each write out the mail after every packet they hear.
  std::string bytes;
  for (int i = 0; i < messages; i++)
    bytes += record(header + "\\" + name(1, i) + "\r" + body(1, i));
  writeDosFile(dir + "12AB34CD.MMR", bytes);
  runFlags.batchMode = true;
  fflush(nullptr);
  std::vector<pid_t> runs;
  for (int r = 0; r < 2; r++) {
    pid_t pid = fork();
    if (pid == 0) {
      transferOutcome = TransferOutcome{};
      processReceivedMail();
      _exit(transferOutcome.filesWritten);
    }
    runs.push_back(pid);
  }
  int written = 0;
  for (pid_t pid : runs) {
    int status = 0;
    waitpid(pid, &status, 0);
    ASSERT_TRUE(WIFEXITED(status));
    written += WEXITSTATUS(status);
  }
  EXPECT_EQ(written, messages);
  EXPECT_EQ(missing(1), std::vector<std::string>{});
  processReceivedMail(); // what the runs left to each other
  EXPECT_FALSE(exists("12AB34CD.MMR"));
}

// Two runs (two profiles, a modem each) receive messages of one sender at
// the same time, packet by packet in turn: an echo station answering both, or
// mail held for both stations while they were off line. Each run's packets
// belong to its own message.
class MailboxTurnsTest : public MailboxRunsTest {
protected:
  static constexpr int count = 20; // messages per run
  static constexpr int packetsPerMessage = 3;
  // The pipes that pass the turn: run r waits on turn[r] and hands on to turn[1 - r].
  int turn[2][2] = {};

  void SetUp() override {
    MailboxRunsTest::SetUp();
    runFlags.batchMode = true;
    for (auto &p : turn) ASSERT_EQ(pipe(p), 0);
  }
  void TearDown() override {
    for (auto &p : turn)
      for (int fd : p) close(fd);
    MailboxRunsTest::TearDown();
  }
  // A message long enough to come in three packets.
  static std::string text(int run, int i) { return body(run, i) + " " + std::string(40, 'x'); }
  void waitTurn(int run) {
    char token;
    ASSERT_EQ(::read(turn[run][0], &token, 1), 1);
  }
  void passTurn(int run) { ASSERT_EQ(write(turn[1 - run][1], "t", 1), 1); }

  // A run that does `act` in each of `turns` turns (the turn's number).
  pid_t startTurns(int run, int turns, const std::function<void(int)> &act) {
    fflush(nullptr);
    pid_t pid = fork();
    if (pid == 0) {
      for (int n = 0; n < turns; n++) {
        waitTurn(run);
        act(n);
        passTurn(run);
      }
      _exit(0);
    }
    return pid;
  }
  // Files packet n of the run's messages, each to the run's own station.
  static void filePacket(int run, int n) {
    int i = n / packetsPerMessage, k = n % packetsPerMessage;
    std::string data = "\\" + name(run, i) + "\r" + text(run, i);
    size_t piece = data.size() / packetsPerMessage + 1;
    ReceivedPacket p = packet(data.substr(size_t(k) * piece, piece), k == 0);
    p.recipient = run == 0 ? "0D0E0F56CD78EF" : "0D0E0F77AA11BB";
    appendToMailbox(p, k + 1 < packetsPerMessage ? packetMore : packetLast);
  }
  pid_t startFilingTurns(int run) {
    return startTurns(run, count * packetsPerMessage, [run](int n) { filePacket(run, n); });
  }
  // The run's messages as they were written out ("missing" for none).
  std::vector<std::string> written(int run) {
    std::vector<std::string> texts;
    for (int i = 0; i < count; i++)
      texts.push_back(exists(name(run, i)) ? file(name(run, i)) : "missing");
    return texts;
  }
  static std::vector<std::string> sent(int run) {
    std::vector<std::string> texts;
    for (int i = 0; i < count; i++) texts.push_back(text(run, i));
    return texts;
  }
};

TEST_F(MailboxTurnsTest, PacketsOfTwoRunsFromOneSenderStayInTheirOwnMessages) {
  pid_t first = startFilingTurns(0), second = startFilingTurns(1);
  passTurn(1); // the first run begins
  EXPECT_TRUE(ended(first));
  EXPECT_TRUE(ended(second));
  processReceivedMail();
  EXPECT_EQ(written(0), sent(0));
  EXPECT_EQ(written(1), sent(1));
  EXPECT_TRUE(findFirst(dir + "*.MMR", 0)) << "a mailbox file was left"; // true: none
}

TEST_F(MailboxTurnsTest, APacketTheOtherRunLostDoesNotCutThisRunsMessage) {
  // The second run hears only broken packets of the sender.
  pid_t filing = startFilingTurns(0);
  pid_t losing =
      startTurns(1, count * packetsPerMessage, [](int) { cutOpenMessage("0A0B0C12AB34CD"); });
  passTurn(1);
  EXPECT_TRUE(ended(filing));
  EXPECT_TRUE(ended(losing));
  processReceivedMail();
  EXPECT_EQ(written(0), sent(0));
}

TEST_F(MailboxTurnsTest, AKilledRunLeavesItsMessageToBeCutByTheNextOne) {
  pid_t killed = startTurns(0, 2, [](int n) {
    if (n == 0)
      filePacket(0, 0);
    else
      pause(); // killed here, its message open
  });
  passTurn(1);
  waitTurn(1);
  passTurn(1);
  kill(killed, SIGKILL);
  waitpid(killed, nullptr, 0);
  filePacket(1, 0);
  filePacket(1, 1);
  filePacket(1, 2);
  EXPECT_FALSE(exists("12AB34~1.MMR")) << "no run holds the open message now";
  processReceivedMail();
  EXPECT_EQ(written(1)[0], sent(1)[0]);
  EXPECT_FALSE(exists(name(0, 0)));
}
