// The job queue, the log, the id file and the swap file.
#include "mailstore/jobqueue.h"

#include <map>
#include <sys/wait.h>
#include <unistd.h>

#include "platform/clock.h"
#include "platform/error.h"
#include "platform/process.h"
#include "tests/mailstore/mailfix.h"
#include "ui/strutil.h"

using JobQueueTest = MailTest;

// One call writes one line per path, each as address part, comma, path and CR LF, and a later call
// adds after the lines already there.
TEST_F(JobQueueTest, JobLinesAreAppendedInOrder) {
  appendJobLines("0A0B0C12AB34CD>AB", {"C:\\MAIL\\ONE.TXT", "C:\\MAIL\\TWO.TXT"});
  appendJobLines("0D0E0F56CD78EF", {"\\THREE.TXT"});
  EXPECT_EQ(file("TZR.JOB"), "0A0B0C12AB34CD>AB,C:\\MAIL\\ONE.TXT\r\n"
                             "0A0B0C12AB34CD>AB,C:\\MAIL\\TWO.TXT\r\n"
                             "0D0E0F56CD78EF,\\THREE.TXT\r\n");
}

// The file parts of the lines a run took from the queue, one per line of
// what it wrote to `fd`, counted by name.
std::map<std::string, int> countTaken(const std::string &taken) {
  // Only text ended by a newline counts, so "1\n2\n1\n" gives 1 twice and 2 once, and a tail
  // without a newline is dropped.
  std::map<std::string, int> count;
  for (size_t start = 0, end; (end = taken.find('\n', start)) != std::string::npos; start = end + 1)
    count[taken.substr(start, end - start)]++;
  return count;
}

// Takes items from the queue until none is pending, as a sending run does,
// writing each file part to fd; `sendMicros` is how long a send takes.
void takeQueue(int fd, int sendMicros) {
  JobClaim job;
  while (claimNextJob(job)) {
    std::string line = job.filePart + "\n";
    // The name is reported before the line is marked as sent. One short write to a pipe is atomic,
    // so names from two runs sharing the pipe do not mix.
    if (write(fd, line.data(), line.size()) != ssize_t(line.size())) _exit(2);
    usleep(useconds_t(sendMicros));
    markJobSent(job);
  }
}

TEST_F(JobQueueTest, AClaimedLineIsPassedOverUntilItIsSentOrReleased) {
  appendJobLines("0A0B0C12AB34CD", {"C:\\ONE.TXT", "C:\\TWO.TXT"});
  JobClaim first, second, third;
  ASSERT_TRUE(claimNextJob(first));
  EXPECT_EQ(first.filePart, "C:\\ONE.TXT");
  ASSERT_TRUE(claimNextJob(second)) << "another run sends the next item";
  EXPECT_EQ(second.filePart, "C:\\TWO.TXT");
  EXPECT_FALSE(claimNextJob(third)) << "both are being sent: nothing for a third";
  EXPECT_TRUE(exists("TZR.JOB")) << "lines being sent are pending";
  // The second line is given back while the first is still claimed, so the two claims must not
  // depend on the order in which they end.
  releaseJob(second); // its link was lost
  markJobSent(first);
  // A sent line stays in place with its first character overwritten by '!', which keeps the length
  // of the file and the positions of the other lines. The released line reads as it did before its
  // claim.
  EXPECT_EQ(file("TZR.JOB"), "!A0B0C12AB34CD,C:\\ONE.TXT\r\n0A0B0C12AB34CD,C:\\TWO.TXT\r\n");
  ASSERT_TRUE(claimNextJob(third));
  EXPECT_EQ(third.filePart, "C:\\TWO.TXT");
  markJobSent(third);
  EXPECT_FALSE(claimNextJob(first));
  EXPECT_FALSE(exists("TZR.JOB")) << "nothing pending: deleted";
}

TEST_F(JobQueueTest, TwoRunsSendingAtOnceSendEveryItemOnce) {
  // Two profiles on line with a modem each share the job file.
  std::vector<std::string> files;
  for (int i = 0; i < 40; i++) files.push_back("C:\\F" + std::to_string(i) + ".TXT");
  appendJobLines("0A0B0C12AB34CD", files);
  int out[2];
  ASSERT_EQ(pipe(out), 0);
  // fork copies unwritten stdio buffers, so they are emptied first and no pending output can
  // appear twice.
  fflush(nullptr);
  std::vector<pid_t> runs;
  for (int r = 0; r < 2; r++) {
    pid_t pid = fork();
    if (pid == 0) {
      close(out[0]);
      // At 2 ms an item, one run alone would need at least 80 ms for the 40 items, which gives the
      // other time to join in.
      takeQueue(out[1], 2000);
      _exit(0);
    }
    runs.push_back(pid);
  }
  // The read loop below ends only when every write end is closed, the parent's own included.
  close(out[1]);
  std::string taken;
  char buf[512];
  // The pipe is drained before the children are waited for, so neither can hang on a full pipe.
  for (ssize_t n; (n = read(out[0], buf, sizeof buf)) > 0;) taken.append(buf, size_t(n));
  close(out[0]);
  for (pid_t pid : runs) {
    int status = 0;
    waitpid(pid, &status, 0);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
  }
  std::map<std::string, int> count = countTaken(taken);
  // The size is checked before the lookups below, because count[f] would add a missing name to the
  // map.
  EXPECT_EQ(count.size(), files.size());
  for (const std::string &f : files) EXPECT_EQ(count[f], 1) << f;
  EXPECT_FALSE(exists("TZR.JOB"));
}

TEST_F(JobQueueTest, ItemsQueuedWhileTheQueueEmptiesAreNotLost) {
  // An interactive run queues items one by one while a run on line sends
  // them and deletes the job file each time it finds nothing left.
  constexpr int items = 300;
  fflush(nullptr);
  pid_t queuing = fork();
  if (queuing == 0) {
    for (int i = 0; i < items; i++) {
      appendJobLines("0A0B0C12AB34CD", {std::to_string(i)});
      // The pause runs from 0 to 300 microseconds, so the queue is sometimes empty and sometimes
      // holds several items.
      usleep(useconds_t(i % 7 * 50)); // the sender catches up now and then
    }
    _exit(0);
  }
  // The pipe is read only after the loop, so it must hold everything written. The numbers 0 to 299
  // with their newlines make 1090 bytes when each is taken once.
  int taken[2];
  ASSERT_EQ(pipe(taken), 0);
  int status = 0;
  // The end of the child is noted after a pass over the queue, so one more pass always follows it.
  // Without that pass, items queued between the last claim and the child's exit would be counted
  // as lost.
  for (bool queuingDone = false;;) {
    takeQueue(taken[1], 0);
    if (queuingDone) break;
    queuingDone = waitpid(queuing, &status, WNOHANG) == queuing;
  }
  close(taken[1]);
  std::string all;
  char buf[4096];
  for (ssize_t n; (n = read(taken[0], buf, sizeof buf)) > 0;) all.append(buf, size_t(n));
  close(taken[0]);
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
  std::map<std::string, int> count = countTaken(all);
  int lost = 0;
  // The lookup adds each missing number to the map with a count of 0, so the size check below then
  // catches only names that were never queued.
  for (int i = 0; i < items; i++) lost += count[std::to_string(i)] == 0;
  EXPECT_EQ(lost, 0);
  EXPECT_EQ(count.size(), size_t(items));
}

TEST_F(JobQueueTest, LogLineStartsWithDateAndTime) {
  hostClockSet({1993, 12, 31, 23, 59, 10});
  appendLogEntry("0A0B0C12AB34CD", "0D0E0F56CD78EF", "S 0");
  hostClockSet({2007, 1, 2, 3, 4, 5});
  appendLogEntry("0D0E0F56CD78EF", "0A0B0C12AB34CD", "R");
  // A comma or control character inside a field becomes '?', so "0D0E,0F\r" is logged as
  // "0D0E?0F?" and the line keeps its four separating commas.
  appendLogEntry("0D0E,0F\r", "0A0B", "X.TXT,\x1b");
  EXPECT_EQ(file("TZR.LOG"), "31.12.93,23:59:10,0A0B0C12AB34CD,0D0E0F56CD78EF,S 0\r\n"
                             "02.01.07,03:04:05,0D0E0F56CD78EF,0A0B0C12AB34CD,R\r\n"
                             "02.01.07,03:04:05,0D0E?0F?,0A0B,X.TXT??\r\n")
      << "each field keeps to its place";
}

TEST_F(JobQueueTest, SenderIsListedWhenItsAddressEndsWithAnEntry) {
  EXPECT_FALSE(senderListed("0A0B0C12AB34CD")) << "no id file";
  // Entries are split at commas and line ends, and case, blanks and the hyphen do not matter: "
  // 12AB-34CD " matches an address ending in 12AB34CD.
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
  // Each sender ends with the hex letters left of a word: "A" from "# my stations", "EA" from
  // "Erika", "DAD" from "Dad", "BDEE" from "nobody here". The last case is an address cut to 7
  // digits, one short of the 8 that count.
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
  // Nothing is left of these words, and an empty entry would match the end of every address.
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
  // Free memory equal to the threshold still counts as plenty; the next test goes one below it.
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
  // The explicit size of 9 is needed because the data holds zero bytes. The literals are split
  // because "\x00A" would be read as one hex escape.
  EXPECT_EQ(readDosFile(swapFile()), std::string("\x01\x00"
                                                 "A"
                                                 "\x00\x00"
                                                 "\x02\x00"
                                                 "BC",
                                                 9));
  EXPECT_EQ(textBuffer.lines[0], "");
  EXPECT_EQ(textBuffer.lines[2], "");
  // The swap file holds no line count, so the count has to stay in memory.
  EXPECT_EQ(textBuffer.lineCount, 3);
  EXPECT_EQ(windows.currentLevel, -1);

  // Free memory is still below the threshold here, so restoring does not depend on it.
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
  // 300 is 0x012C, stored low byte first as 2C 01.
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
  // The first record is whole, but the second announces 5 bytes and only 2 follow.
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
  // After the throw the test itself closes the files and resets the window level.
  dosCloseAll();
  windows.currentLevel = -1;
  EXPECT_TRUE(textBuffer.swappedOut);
  // The first line could be read in full, yet it is not put back: a failed restore leaves the
  // buffer empty, the flag set and the file in place for another try.
  EXPECT_EQ(textBuffer.lines[0], "");
  EXPECT_TRUE(fileExists(swapFile()));
}

TEST_F(SwapTest, RestoreDoesNothingWhenNotSwapped) {
  // The swappedOut flag decides, not the presence of a file, so this one is neither read nor
  // deleted.
  writeDosFile(swapFile(), "stale");
  restoreSwappedText();
  EXPECT_EQ(textBuffer.lines[0], "A");
  EXPECT_TRUE(fileExists(swapFile()));
}
