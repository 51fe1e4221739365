// The transfer run against a scripted modem: the register check and the
// configuration, the carrier wait, the job queue and the endings.
#include <algorithm>
#include <cmath>
#include <csignal>
#include <filesystem>
#include <fstream>
#include <sys/wait.h>
#include <unistd.h>

#include "link/transfer.h"
#include "mailstore/outcome.h"
#include "platform/input.h"
#include "tests/link/packetfix.h"

namespace {

const std::string own = "0A0B0C12AB34CD", peer = "0D0E0F56CD78EF";

} // namespace

class TransferTest : public PacketTest {
protected:
  // Every AT command after the modem check, with the time-out it ran with.
  std::vector<std::pair<std::string, double>> sent;

  void SetUp() override {
    PacketTest::SetUp();
    for (int k : {51, 59}) messages.texts[size_t(k)] = "<" + std::to_string(k) + ">";
    runFlags.batchMode = true; // error boxes close by themselves
    scriptModem();
  }
  // A fresh port and a modem that passes the check, carries the
  // configuration and connects.
  void scriptModem() {
    sent.clear();
    port = ScriptedPort{};
    modemScript = ScriptedModem{};
    modemScript.attach(port);
    modemScript.answers["ATI7"] = {"ATI7\r\n12AB34CD\r\nOK\r\n"};
    modemScript.answers["ATS50?"] = {"RM\r\nOK\r\n"};
    modemScript.answers["ATO"] = {"CONNECT\r\n"};
    modemScript.onCommand = [this](const std::string &c) {
      if (c.rfind("AT", 0) == 0 && c != "ATI7") sent.push_back({c, modem.commandTimeout});
    };
  }
  std::vector<std::string> commands() const {
    std::vector<std::string> out;
    for (const auto &s : sent) out.push_back(s.first);
    return out;
  }
};

TEST_F(TransferTest, AConfiguredModemGoesStraightOnLine) {
  runTransfer();
  EXPECT_EQ(commands(), (std::vector<std::string>{"ATS50?", "ATO"}));
  EXPECT_FALSE(port.isOpen);
  EXPECT_EQ(windows.currentLevel, -1);
}

TEST_F(TransferTest, AModemWithoutTheMarkIsConfiguredAfterFourQueries) {
  modemScript.answers["ATS50?"] = {"00\r\nOK\r\n"};
  for (const char *c :
       {"ATC1", "ATS69=97", "ATS5=0 \\M0 \\A1 \\Q2 S67=MG", "ATS40=0 S41=0 S64=0 S50=RM", "AT&W"})
    modemScript.answers[c] = {"OK\r\n"};
  runTransfer();
  std::vector<std::pair<std::string, double>> expected = {{"ATS50?", 1.0},
                                                          {"ATS50?", 1.0},
                                                          {"ATS50?", 1.0},
                                                          {"ATS50?", 1.0},
                                                          {"ATC1", 10.0},
                                                          {"ATS69=97", 2.0},
                                                          {"ATS5=0 \\M0 \\A1 \\Q2 S67=MG", 2.0},
                                                          {"ATS40=0 S41=0 S64=0 S50=RM", 2.0},
                                                          {"AT&W", 2.0},
                                                          {"ATO", 2.0}};
  EXPECT_EQ(sent, expected);
}

TEST_F(TransferTest, FailuresBeforeGoingOnLineEndTheRun) {
  struct Case {
    const char *what;
    std::map<std::string, std::vector<std::string>> answers;
    std::vector<std::string> commands;
  } cases[] = {
      {"no answer to the query", {{"ATS50?", {}}}, {"ATS50?", "ATS50?", "ATS50?"}},
      {"ERROR to the query", {{"ATS50?", {"ERROR\r\n"}}}, {"ATS50?", "ATS50?", "ATS50?"}},
      {"ERROR to C1",
       {{"ATS50?", {"OK\r\n"}}, {"ATC1", {"ERROR\r\n"}}},
       {"ATS50?", "ATS50?", "ATS50?", "ATS50?", "ATC1"}},
      {"ERROR to a set-up command",
       {{"ATS50?", {"OK\r\n"}}, {"ATC1", {"OK\r\n"}}, {"ATS69=97", {"ERROR\r\n"}}},
       {"ATS50?", "ATS50?", "ATS50?", "ATS50?", "ATC1", "ATS69=97"}},
      {"no answer to O", {{"ATO", {}}}, {"ATS50?", "ATO"}},
  };
  for (const Case &c : cases) {
    scriptModem();
    for (const auto &a : c.answers) modemScript.answers[a.first] = a.second;
    runTransfer();
    EXPECT_EQ(commands(), c.commands) << c.what;
    EXPECT_FALSE(port.isOpen) << c.what;
    EXPECT_EQ(windows.currentLevel, -1) << c.what;
  }
}

TEST_F(TransferTest, NoCarrierToOHangsUpAndWaitsAgain) {
  modemScript.answers["ATO"] = {"NO CARRIER\r\n", "CONNECT\r\n"};
  runTransfer();
  EXPECT_EQ(commands(), (std::vector<std::string>{"ATS50?", "ATO", "ATO"}));
  EXPECT_NE(std::find(port.controls.begin(), port.controls.end(), 0x0A), port.controls.end());
}

TEST_F(TransferTest, AKeyWhileWaitingForTheCarrierEndsQuietly) {
  // The key comes once the run waits (the modem exchange before would take it).
  port.status = ctsBit;
  bool pushed = false;
  double pushedAt = 0;
  port.onStatus = [&pushed, &pushedAt](ScriptedPort &p) {
    if (pushed || p.written.find("ATS50?\r") == std::string::npos) return;
    headlessPushKey("x");
    pushed = true;
    pushedAt = secondsOfDay();
  };
  // An unattended run says that it waits, so that a run held up by a
  // missing carrier is no silent one.
  runFlags.reportLines = true;
  testing::internal::CaptureStderr();
  runTransfer();
  std::string lines = testing::internal::GetCapturedStderr();
  runFlags.reportLines = false;
  EXPECT_LT(secondsSince(pushedAt), 0.1) << "the key is seen at once, not at the next look";
  EXPECT_NE(lines.find(" <47>\n"), std::string::npos) << lines;
  EXPECT_EQ(commands(), std::vector<std::string>{"ATS50?"});
  EXPECT_FALSE(port.isOpen);
  EXPECT_EQ(windows.currentLevel, -1);
}

TEST_F(TransferTest, TheQueueIsSentInOrderAndDeletedWhenDone) {
  writeDosFile("C:\\A.TXT", "first");
  writeDosFile("C:\\B.TXT", "second");
  writeDosFile("C:\\TZR.JOB", "!A0B0C12AB34CD,C:\\OLD.TXT\r\n" + own + ",c:\\a.txt\r\n" + peer +
                                  " ,C:\\B.TXT\r\n");
  runTransfer();
  std::string a = headerAt(own, own) + "\x02\\A.TXT\rfirst\x03";
  std::string b = headerAt(own, peer) + "\x02\\B.TXT\rsecond\x03";
  EXPECT_NE(port.written.find(a + b), std::string::npos);
  EXPECT_FALSE(exists("C:\\TZR.JOB"));
  EXPECT_EQ(logTexts(),
            (std::vector<std::string>{own + "," + own + ",S " + std::to_string(a.size()),
                                      own + "," + peer + ",S " + std::to_string(b.size())}));
}

TEST_F(TransferTest, ALostLinkKeepsTheUnsentLineForTheNextRun) {
  writeDosFile("C:\\A.TXT", "first");
  writeDosFile("C:\\B.TXT", "second");
  std::string job = own + ",C:\\A.TXT\r\n" + peer + ",C:\\B.TXT\r\n";
  writeDosFile("C:\\TZR.JOB", job);
  modemScript.onCommand = [this](const std::string &c) {
    if (c.find("\\B.TXT") != std::string::npos) port.incoming += "NO CARRIER\r\n";
  };
  runTransfer();
  job[0] = '!';
  EXPECT_EQ(readDosFile("C:\\TZR.JOB"), job);
  EXPECT_EQ(logTexts().size(), 1u);
  EXPECT_FALSE(port.isOpen);
}

TEST_F(TransferTest, CarrierLostBehindTheLastPacketIsNoSentItem) {
  // What the modem says once the last packet (its ETX) has gone out.
  struct Case {
    const char *what;
    std::string answer;
  } cases[] = {
      {"verbose", "\r\nNO CARRIER\r\n"},
      {"bare", "NO CARRIER\r\n"},
      {"behind noise", std::string("\0\r\n\xFE\r\n", 6) + "NO CARRIER\r\n"},
  };
  for (const Case &c : cases) {
    scriptModem();
    writeDosFile("C:\\A.TXT", std::string(600, 'a')); // two packets
    std::string job = peer + ",C:\\A.TXT\r\n";
    writeDosFile("C:\\TZR.JOB", job);
    removeIfThere("C:\\TZR.LOG");
    auto modemSide = port.onWrite;
    std::string answer = c.answer;
    port.onWrite = [modemSide, answer](ScriptedPort &p) {
      modemSide(p);
      if (p.written.back() == '\x03') p.incoming += answer;
    };
    runTransfer();
    EXPECT_EQ(port.written.back(), '\x03') << c.what;
    EXPECT_EQ(readDosFile("C:\\TZR.JOB"), job) << c.what;
    EXPECT_TRUE(logTexts().empty()) << c.what;
    EXPECT_FALSE(port.isOpen) << c.what;
  }
}

// The modem unplugged, or its device server gone, once the last packet was
// handed over: nothing says that it arrived, also when /C has the modem
// lines ignored.
TEST_F(TransferTest, APortLostBehindTheLastPacketIsNoSentItem) {
  for (bool ignoreLines : {false, true}) {
    scriptModem();
    runFlags.ignoreModemLines = ignoreLines;
    writeDosFile("C:\\A.TXT", std::string(600, 'a')); // two packets
    std::string job = peer + ",C:\\A.TXT\r\n";
    writeDosFile("C:\\TZR.JOB", job);
    removeIfThere("C:\\TZR.LOG");
    auto modemSide = port.onWrite;
    port.onWrite = [modemSide](ScriptedPort &p) {
      modemSide(p);
      if (p.written.back() == '\x03') p.present = false;
    };
    runTransfer();
    EXPECT_EQ(port.written.back(), '\x03') << ignoreLines;
    EXPECT_EQ(readDosFile("C:\\TZR.JOB"), job) << ignoreLines;
    EXPECT_TRUE(logTexts().empty()) << ignoreLines;
    EXPECT_EQ(transferOutcome.itemsSent, 0) << ignoreLines;
    EXPECT_FALSE(port.isOpen) << ignoreLines;
    port.present = true;
  }
}

TEST_F(TransferTest, EscWhileListeningAfterAPacketStopsTheItemUnsent) {
  runFlags.batchMode = false;
  writeDosFile("C:\\A.TXT", std::string(600, 'a')); // two packets
  std::string job = peer + ",C:\\A.TXT\r\n";
  writeDosFile("C:\\TZR.JOB", job);
  auto modemSide = port.onWrite;
  port.onWrite = [modemSide](ScriptedPort &p) {
    modemSide(p);
    if (p.written.back() == '\x01') headlessPushKey("\x1B");
  };
  runTransfer();
  EXPECT_EQ(port.written.find('\x03'), std::string::npos); // the last packet never went
  EXPECT_EQ(readDosFile("C:\\TZR.JOB"), job);
  EXPECT_TRUE(logTexts().empty());
  EXPECT_FALSE(port.isOpen);
  EXPECT_EQ(windows.currentLevel, -1); // no error box waits
}

// A stop request (SIGTERM, as a service is stopped) while an item goes out
// lets that item finish, listening behind each packet as before; the run
// then ends without sending the next one.
TEST_F(TransferTest, AStopRequestLetsTheItemBeingSentFinish) {
  hostStartUnattended();
  writeDosFile("C:\\A.TXT", std::string(1000, 'a')); // three packets
  writeDosFile("C:\\B.TXT", "second");
  std::string job = peer + ",C:\\A.TXT\r\n" + peer + ",C:\\B.TXT\r\n";
  writeDosFile("C:\\TZR.JOB", job);
  auto modemSide = port.onWrite;
  std::vector<double> packetEnds;
  port.onWrite = [modemSide, &packetEnds](ScriptedPort &p) {
    modemSide(p);
    char b = p.written.back();
    if (b != '\x01' && b != '\x03') return;
    packetEnds.push_back(secondsOfDay());
    if (packetEnds.size() == 1) std::raise(SIGTERM);
  };
  runTransfer();
  bool stopped = hostEndRequested() == EndRequest::Stop;
  headlessClearInput();
  EXPECT_TRUE(stopped);
  ASSERT_EQ(packetEnds.size(), 3u);
  EXPECT_GE(packetEnds[2] - packetEnds[1], 2.0); // the listening went on
  EXPECT_EQ(port.written.find("second"), std::string::npos);
  job[0] = '!';
  EXPECT_EQ(readDosFile("C:\\TZR.JOB"), job);
  EXPECT_EQ(logTexts().size(), 1u);
  EXPECT_EQ(transferOutcome.itemsSent, 1);
}

// Esc or a stop request while the modem check waits for the modem's answer
// ends the run as a stop, not as a failed check (whose status would tell a
// service that the modem is broken); no second try follows.
TEST_F(TransferTest, AStopDuringTheModemCheckIsNoFailedCheck) {
  for (bool signal : {false, true}) {
    scriptModem();
    modemScript.answers["ATI7"] = {}; // the answer is still to come
    int tries = 0;
    modemScript.onCommand = [&](const std::string &c) {
      if (c != "ATI7" || tries++ > 0) return;
      if (signal)
        std::raise(SIGTERM);
      else
        headlessPushKey("\x1B");
    };
    if (signal) hostStartUnattended();
    writeDosFile("C:\\12AB34CD.MMR", "");
    runTransfer();
    headlessClearInput();
    EXPECT_EQ(transferOutcome.modemProblem, "") << signal;
    EXPECT_EQ(tries, 1) << signal;
    EXPECT_FALSE(port.isOpen) << signal;
    EXPECT_FALSE(exists("C:\\12AB34CD.MMR")) << signal; // what came is written out
  }
}

// A stop request that comes once the carrier is there, before the run goes
// on line, keeps it off line: the network would otherwise deliver the mail it
// holds to a line that is dropped a moment later.
TEST_F(TransferTest, AStopBeforeGoingOnLineKeepsTheRunOffLine) {
  hostStartUnattended();
  bool raised = false;
  port.onStatus = [&raised](ScriptedPort &p) {
    if (raised || p.written.find("ATS50?\r") == std::string::npos) return;
    raised = true;
    std::raise(SIGTERM);
  };
  runTransfer();
  headlessClearInput();
  ASSERT_TRUE(raised);
  EXPECT_EQ(commands(), std::vector<std::string>{"ATS50?"});
  EXPECT_FALSE(port.isOpen);
}

TEST_F(TransferTest, AnUnusableFileNameIsLoggedAndPassedOver) {
  messages.texts[108] = "<108>";
  writeDosFile("C:\\A.TXT", "first");
  writeDosFile("C:\\B.TXT", "second");
  std::string lines;
  for (const char *file :
       {"C:\\*.TXT", "C:\\A?.TXT", "C:\\NUL", "LPT1:", "C:\\A.B.C", "1:\\X", "C:\\B.TXT"})
    lines += peer + "," + file + "\r\n";
  writeDosFile("C:\\TZR.JOB", lines);
  runTransfer();
  EXPECT_NE(port.written.find("\\B.TXT\rsecond\x03"), std::string::npos);
  EXPECT_EQ(port.written.find("first"), std::string::npos);
  EXPECT_FALSE(exists("C:\\TZR.JOB"));
  std::vector<std::string> expected;
  for (const char *file : {"C:\\*.TXT", "C:\\A?.TXT", "C:\\NUL", "LPT1:", "C:\\A.B.C", "1:\\X"})
    expected.push_back(own + "," + peer + "," + file + "<108>");
  std::vector<std::string> texts = logTexts();
  ASSERT_EQ(texts.size(), expected.size() + 1);
  texts.pop_back(); // the line of B.TXT
  EXPECT_EQ(texts, expected);
}

TEST_F(TransferTest, AFileThatCannotBeReadIsLoggedAndPassedOver) {
  // Only a user without the right to read it can see this; root reads all.
  messages.texts[109] = "<109>";
  std::string folder = testing::TempDir() + "corvanel-locked";
  std::filesystem::remove_all(folder);
  std::filesystem::create_directories(folder);
  std::filesystem::permissions(folder, std::filesystem::perms::all);
  std::ofstream(folder + "/LOCKED.TXT") << "secret";
  std::filesystem::permissions(folder + "/LOCKED.TXT", std::filesystem::perms::none);
  setenv("CORVANEL_DRIVE_E", folder.c_str(), 1);
  paths.logFile = "E:\\TZR.LOG";
  runFlags.ignoreModemLines = true;
  ASSERT_NE(openSerialPort(1, 4800), 0);
  fflush(nullptr);
  pid_t pid = fork();
  if (pid == 0) {
    if (geteuid() == 0 && (setgid(65534) != 0 || setuid(65534) != 0)) _exit(77);
    _exit(sendJob(peer, "E:\\LOCKED.TXT") == nothingSent ? 0 : 1);
  }
  int status = 0;
  waitpid(pid, &status, 0);
  unsetenv("CORVANEL_DRIVE_E");
  if (WIFEXITED(status) && WEXITSTATUS(status) == 77) GTEST_SKIP() << "no other user to run as";
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
  std::ifstream log(folder + "/TZR.LOG");
  std::string line;
  std::getline(log, line);
  EXPECT_NE(line.find("," + own + "," + peer + ",E:\\LOCKED.TXT<109>\r"), std::string::npos)
      << line;
  EXPECT_EQ(port.written, "");
  std::filesystem::remove_all(folder);
}

// Items whose files were deleted since they were queued put nothing on the
// air: the run goes through them without listening behind each (2.5 s
// apiece), and the file behind them goes out at once.
TEST_F(TransferTest, ItemsDoneWithoutAPacketAreNotListenedBehind) {
  writeDosFile("C:\\B.TXT", "last");
  writeDosFile("C:\\EMPTY.TXT", "");
  std::string job = peer + ",C:\\EMPTY.TXT\r\n";
  for (int i = 0; i < 100; i++) job += peer + ",C:\\GONE" + std::to_string(i) + ".TXT\r\n";
  writeDosFile("C:\\TZR.JOB", job + peer + ",C:\\B.TXT\r\n");
  double start = secondsOfDay(), sentAt = -1;
  auto modemSide = port.onWrite;
  port.onWrite = [modemSide, &sentAt](ScriptedPort &p) {
    modemSide(p);
    if (p.written.back() == '\x03') sentAt = secondsOfDay();
  };
  runTransfer();
  EXPECT_NE(port.written.find("\\B.TXT\rlast\x03"), std::string::npos);
  ASSERT_GE(sentAt, 0);
  // The carrier wait and one listening before the first item (the clock of
  // the fixture passes midnight).
  EXPECT_LT(std::fmod(sentAt - start + 86400, 86400), 10.0);
  EXPECT_FALSE(exists("C:\\TZR.JOB"));
  EXPECT_EQ(logTexts(),
            (std::vector<std::string>{own + "," + peer + ",S 0", own + "," + peer + ",S 51"}));
}

// Rewritten in place while it goes out: the item stays in the queue and goes
// again at once, whole, as the file now is; only that is logged as sent.
TEST_F(TransferTest, AFileRewrittenWhileItGoesOutGoesAgainWhole) {
  writeDosFile("C:\\A.TXT", std::string(40000, 'a'));
  writeDosFile("C:\\TZR.JOB", peer + ",C:\\A.TXT\r\n");
  std::string host = dosHostPath("C:\\A.TXT");
  auto modemSide = port.onWrite;
  bool rewritten = false;
  port.onWrite = [modemSide, host, &rewritten](ScriptedPort &p) {
    modemSide(p);
    if (rewritten || p.written.back() != '\x01') return;
    std::ofstream(host, std::ios::trunc) << "new text"; // the same file, cut and written
    rewritten = true;
  };
  runTransfer();
  EXPECT_NE(port.written.find("\x02\\A.TXT\rnew text\x03"), std::string::npos);
  EXPECT_EQ(std::count(port.written.begin(), port.written.end(), '\x03'), 1);
  EXPECT_FALSE(exists("C:\\TZR.JOB"));
  EXPECT_EQ(logTexts(), std::vector<std::string>{own + "," + peer + ",S 55"});
  EXPECT_EQ(transferOutcome.itemsSent, 1);
}

// Cut short at every try (a program rewriting it all the time): the second
// change ends the tries, with a log line, so that the run does not send it
// for ever. Nothing of it went out as whole.
TEST_F(TransferTest, AFileThatChangesAtEveryTryIsLoggedAndPassedOver) {
  messages.texts[180] = "<180>";
  writeDosFile("C:\\A.TXT", std::string(100000, 'a'));
  writeDosFile("C:\\TZR.JOB", peer + ",C:\\A.TXT\r\n");
  std::string host = dosHostPath("C:\\A.TXT");
  auto modemSide = port.onWrite;
  port.onWrite = [modemSide, host](ScriptedPort &p) {
    modemSide(p);
    if (p.written.back() != '\x01') return;
    // Each try has read its first 32 KB: cut below the size it opened with
    // and above that, the read runs dry behind them.
    size_t tries = 0;
    for (size_t at = 0; (at = p.written.find("\x02\\A.TXT\r", at)) != std::string::npos; at++)
      tries++;
    auto size = std::filesystem::file_size(host);
    if ((tries == 1 && size == 100000) || (tries == 2 && size == 40000))
      std::filesystem::resize_file(host, size == 100000 ? 40000 : 34000);
  };
  runTransfer();
  EXPECT_EQ(port.written.find('\x03'), std::string::npos);
  EXPECT_FALSE(exists("C:\\TZR.JOB"));
  EXPECT_EQ(logTexts(), std::vector<std::string>{own + "," + peer + ",C:\\A.TXT<180>"});
  EXPECT_EQ(transferOutcome.itemsSent, 0);
}

// A file whose size says more than it holds, as the kernel's files do, is
// not taken for one cut short: it goes out as far as it reads, once.
TEST_F(TransferTest, AFileWhoseSizeSaysMoreThanItHoldsGoesOutAsItReads) {
  const std::string folder = "/sys/class/net/lo";
  std::ifstream in(folder + "/address");
  std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  if (text.empty() || std::filesystem::file_size(folder + "/address") <= text.size())
    GTEST_SKIP() << "no kernel file here whose size says more than it holds";
  setenv("CORVANEL_DRIVE_E", folder.c_str(), 1);
  writeDosFile("C:\\TZR.JOB", peer + ",E:\\ADDRESS\r\n");
  runTransfer();
  unsetenv("CORVANEL_DRIVE_E");
  EXPECT_NE(port.written.find("\\ADDRESS\r" + text + "\x03"), std::string::npos);
  EXPECT_EQ(std::count(port.written.begin(), port.written.end(), '\x03'), 1);
  EXPECT_FALSE(exists("C:\\TZR.JOB"));
  EXPECT_EQ(transferOutcome.itemsSent, 1);
}

TEST_F(TransferTest, TheTallyCountsItemsSentAndMessagesReceived) {
  writeDosFile("C:\\A.TXT", "first");
  writeDosFile("C:\\B.TXT", "second");
  writeDosFile("C:\\TZR.JOB", own + ",C:\\A.TXT\r\n" + peer + ",C:\\B.TXT\r\n");
  std::string message = headerAt(peer, own) + "\x02\\X.TXT\rHELLO\x03";
  modemScript.answers["ATO"] = {"CONNECT\r\n" + message + message};
  runTransfer();
  EXPECT_EQ(transferOutcome.itemsSent, 2);
  EXPECT_EQ(transferOutcome.messagesReceived, 2);

  // Each run counts afresh; a lost link counts what went before it.
  scriptModem();
  writeDosFile("C:\\TZR.JOB", own + ",C:\\A.TXT\r\n" + peer + ",C:\\B.TXT\r\n");
  modemScript.onCommand = [this](const std::string &c) {
    if (c.find("\\B.TXT") != std::string::npos) port.incoming += "NO CARRIER\r\n";
  };
  runTransfer();
  EXPECT_EQ(transferOutcome.itemsSent, 1);
  EXPECT_EQ(transferOutcome.messagesReceived, 0);
}

TEST_F(TransferTest, SmallOrFinishedJobFiles) {
  writeDosFile("C:\\TZR.JOB", "0A,C:\\A.T");
  runTransfer();
  EXPECT_EQ(readDosFile("C:\\TZR.JOB"), "0A,C:\\A.T");
  EXPECT_EQ(port.written.find('\x02'), std::string::npos);

  writeDosFile("C:\\TZR.JOB", "!A0B0C12AB34CD,C:\\A.TXT\r\nno comma here\r\n0D,!\r\n");
  runTransfer();
  EXPECT_FALSE(exists("C:\\TZR.JOB"));
  EXPECT_EQ(port.written.find('\x02'), std::string::npos);
}

TEST_F(TransferTest, StayingOnLineWaitsForTheCarrierAgainAfterALoss) {
  runFlags.stayOnline = true;
  runFlags.batchMode = false;
  modemScript.answers["ATO"] = {"CONNECT\r\nNO CARRIER\r\n"};
  std::string noticeDuringSecondWait;
  port.onStatus = [&](ScriptedPort &p) {
    bool hungUp = std::find(p.controls.begin(), p.controls.end(), 0x0A) != p.controls.end();
    if (!hungUp || !noticeDuringSecondWait.empty()) return;
    p.status = ctsBit; // no carrier after the hang-up
    noticeDuringSecondWait = screenText(12);
    headlessPushKey("x");
  };
  runTransfer();
  EXPECT_EQ(commands(), (std::vector<std::string>{"ATS50?", "ATO"}));
  EXPECT_NE(noticeDuringSecondWait.find("<47>"), std::string::npos);
  EXPECT_FALSE(port.isOpen);
  EXPECT_EQ(windows.currentLevel, -1);
}

// Staying on line, a carrier that stays away for hours must not hold back
// the mail that came before it went.
TEST_F(TransferTest, StayingOnLineWritesOutWhatCameBeforeALossAtOnce) {
  runFlags.stayOnline = true;
  std::string incoming = headerAt(peer, own) + "\x02\\X.TXT\rHELLO\x03";
  modemScript.answers["ATO"] = {"CONNECT\r\n" + incoming + "\r\nNO CARRIER\r\n"};
  bool waited = false, writtenDuringWait = false;
  port.onStatus = [&](ScriptedPort &p) {
    bool hungUp = std::find(p.controls.begin(), p.controls.end(), 0x0A) != p.controls.end();
    if (!hungUp || waited) return;
    p.status = ctsBit; // the carrier stays away
    waited = true;
    writtenDuringWait = exists("C:\\X.TXT");
    headlessPushKey("x");
  };
  runTransfer();
  ASSERT_TRUE(waited);
  EXPECT_TRUE(writtenDuringWait);
  EXPECT_EQ(readDosFile("C:\\X.TXT"), "HELLO");
}

TEST_F(TransferTest, WhatArrivesIsTracedFiledAndWrittenOut) {
  runFlags.traceReceived = true;
  std::string incoming = headerAt(peer, own) + "\x02\\X.TXT\rHELLO\x03";
  modemScript.answers["ATO"] = {"CONNECT\r\n" + incoming};
  runTransfer();
  EXPECT_EQ(traceHandle, 0);
  // The LF after CONNECT is left to the receiver, which reads and drops it.
  EXPECT_EQ(readDosFile("C:\\TZR.RXD"), "\n" + incoming);
  EXPECT_EQ(readDosFile("C:\\X.TXT"), "HELLO");
  EXPECT_EQ(logTexts(), std::vector<std::string>{peer + "," + own + ",R"});
}

// A stay-online run whose modem goes away (unplugged, its device server
// gone) checks the modem again rather than listening to nothing for good: it
// ends with the check's message while the port is missing, and goes on line
// again once it is back.
TEST_F(TransferTest, StayingOnLineChecksTheModemAgainWhenItsPortWentAway) {
  struct Case {
    const char *what;
    bool back; // the device is there again before the next opening
    std::vector<std::string> commands;
    std::string problem;
  } cases[] = {
      {"gone for good", false, {"ATS50?", "ATO"}, "<95>"},
      {"plugged in again", true, {"ATS50?", "ATO", "ATS50?", "ATO"}, ""},
  };
  for (const Case &c : cases) {
    scriptModem();
    runFlags.stayOnline = true;
    writeDosFile("C:\\A.TXT", "first");
    writeDosFile("C:\\TZR.JOB", peer + ",C:\\A.TXT\r\n");
    double unplugAt = -1;
    long readsSinceUnplug = 0;
    int connects = 0;
    auto modemSide = port.onWrite;
    port.onWrite = [&, modemSide](ScriptedPort &p) {
      modemSide(p);
      // Unplugged while the run listens, once the item is done.
      if (p.written.back() == '\x03') unplugAt = secondsOfDay() + 4;
    };
    modemScript.onCommand = [&](const std::string &command) {
      if (command.rfind("AT", 0) == 0 && command != "ATI7") sent.push_back({command, 0});
      if (command == "ATO") connects++;
    };
    port.onRead = [&](ScriptedPort &p) {
      if (connects == 2 && p.incoming.empty()) headlessPushKey("\x1B"); // on line again: enough
      if (unplugAt < 0 || secondsOfDay() < unplugAt) return;
      p.present = readsSinceUnplug++ > 0 && c.back; // this opening stays lost
      // A run that never notices would listen for ever.
      if (readsSinceUnplug == 500) headlessPushKey("\x1B");
    };
    runTransfer();
    EXPECT_EQ(commands(), c.commands) << c.what;
    EXPECT_EQ(transferOutcome.itemsSent, 1) << c.what;
    EXPECT_FALSE(exists("C:\\TZR.JOB")) << c.what;
    EXPECT_EQ(transferOutcome.modemProblem, c.problem) << c.what;
    EXPECT_LT(readsSinceUnplug, 500) << c.what;
    EXPECT_FALSE(port.isOpen) << c.what;
    EXPECT_EQ(windows.currentLevel, -1) << c.what;
    port.onRead = nullptr;
  }
}
