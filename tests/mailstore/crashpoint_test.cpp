// Receiving and processing a set of messages, stopped by SIGKILL (or given a
// full disk) at each file-changing call in turn: a fresh run afterwards
// finishes the work, and every message is written out whole or still in its
// mailbox, none is cut or written twice with different content, and the job
// queue, the settings and the log stay readable.
#include <sys/wait.h>
#include <unistd.h>

#include "frame/configfile.h"
#include "link/incoming.h"
#include "link/outgoing.h"
#include "link/serial.h"
#include "mailstore/mailproc.h"
#include "platform/clock.h"
#include "platform/error.h"
#include "platform/serialhost.h"
#include "tests/mailstore/mailfix.h"

namespace {

const std::string listed = "0A0B0C12AB34CD", other = "0A0B0C99999999", own = "0D0E0F56CD78EF";

// One message as it travels: its sender, the name it is written under, its
// content and its packets.
struct Sent {
  std::string sender, written, content;
  std::vector<std::string> packets;
};

// The packets of a file: the data stream (STX, name line, escaped content) cut
// into `pieces` packets, each but the last ended by SOH.
std::vector<std::string> packetsOf(const std::string &sender, const std::string &name,
                                   const std::string &content, size_t pieces) {
  std::string header =
      sender + "/" + own + "\r" + std::string("\0\0\x12\x31\x93\x23\x59", 7) + "\r";
  std::string stream = "\x02\\" + name + "\r" + escapeData(content);
  std::vector<std::string> packets;
  size_t step = stream.size() / pieces + 1;
  for (size_t at = 0; at < stream.size(); at += step) {
    size_t n = std::min(step, stream.size() - at);
    if (stream[at + n - 1] == '\x10') n++; // an escape stays whole
    packets.push_back(header + stream.substr(at, n));
    at += n - step;
  }
  for (std::string &p : packets) p += '\x01';
  packets.back().back() = '\x03';
  return packets;
}

std::string configRecord(const std::string &user) {
  config = ConfigRecord{};
  config.userName = user;
  config.ownAddress = own;
  return buildConfigRecord();
}

} // namespace

class CrashPointTest : public MailTest {
protected:
  ScriptedPort port;
  std::vector<Sent> sent;
  std::string oldJob, oldConfig, zero;
  // The change count once each message's last packet was filed, in a run
  // without a fault (0 for the message that was filed before).
  std::vector<long> filedAfter;

  void SetUp() override {
    MailTest::SetUp();
    runFlags.batchMode = true;
    hostClockSetVirtual(true);
    hostClockSet({1993, 12, 31, 23, 59, 10});
    hostSerialUseScripted(&port);
    paths.configFile = dir + "TZR.CFG";
    std::string body;
    for (int i = 0; i < 700; i++) body += char(i * 13); // every control byte too
    sent = {
        {other, "ZERO.TXT", "filed in an earlier transfer", {}},
        {listed, "ONE.TXT", "a letter in three packets\r\n" + std::string(300, 'x'), {}},
        {other, "TWO.TXT", "short", {}},
        {listed, "TZR.JOB", own + ",C:\\NEW.TXT\r\n", {}},
        {other, "TZR_DENY.$$$", "a forged mailbox", {}},
        {listed, "TZR.CFG", configRecord("Remote Admin"), {}},
        {other, "BIN.DAT", body, {}},
    };
    for (size_t i = 1; i < sent.size(); i++) {
      std::string name = sent[i].written == "TZR_DENY.$$$" ? "12AB34CD.MMR" : sent[i].written;
      sent[i].packets = packetsOf(sent[i].sender, name, sent[i].content, i == 1 || i == 6 ? 3 : 1);
    }
    oldJob = own + ",C:\\OLD.TXT\r\n";
    oldConfig = configRecord("Erika Muster");
    zero = record(message(other, "\\ZERO.TXT", sent[0].content));
  }
  void TearDown() override {
    closeSerialPort();
    hostSerialUseScripted(nullptr);
    MailTest::TearDown();
  }

  // A fresh program directory with the files of before the transfer.
  void prepare() {
    SetUp();
    writeDosFile(paths.idsFile, "12AB34CD\r\n");
    writeDosFile(paths.jobFile, oldJob);
    writeDosFile(paths.configFile, oldConfig);
    writeDosFile(mailboxPath(other),
                 record(std::string(1, '\0') + message(other, "\\OLD.TXT", "done").substr(1)) +
                     zero);
  }

  // Receives the packets, one listening period each, and processes the mail.
  void transfer() {
    port = ScriptedPort{};
    ASSERT_NE(openSerialPort(1, 4800), 0);
    // The messages of one sender follow each other; those of two senders mix.
    std::vector<std::pair<size_t, size_t>> order = {{1, 0}, {2, 0}, {1, 1}, {6, 0}, {1, 2},
                                                    {6, 1}, {3, 0}, {6, 2}, {4, 0}, {5, 0}};
    for (auto [m, k] : order) {
      port.incoming += sent[m].packets[k];
      receiveIncoming();
      if (k + 1 == sent[m].packets.size()) filedAfter[m] = dosChangeCount();
    }
    processReceivedMail();
  }

  // Runs the transfer in a child process with the fault at change n; true
  // when the child was killed or stopped by the error.
  bool faultyTransfer(long n, DosFault fault) {
    fflush(nullptr);
    pid_t pid = fork();
    if (pid == 0) {
      dosInjectFault(n, fault);
      try {
        transfer();
      } catch (const ProgramError &) {
        _exit(3);
      }
      _exit(0);
    }
    int status = 0;
    waitpid(pid, &status, 0);
    return (WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL) ||
           (WIFEXITED(status) && WEXITSTATUS(status) == 3);
  }

  // What must hold after a fault at change n and a fresh run; a text naming
  // the first thing that does not, or empty.
  std::string check(long n) {
    for (size_t m = 0; m < sent.size(); m++) {
      const Sent &s = sent[m];
      bool filed = n > filedAfter[m];
      bool whole = exists(s.written) && file(s.written) == s.content;
      if (s.written == "TZR.JOB" || s.written == "TZR.CFG") {
        std::string before = s.written == "TZR.JOB" ? oldJob : oldConfig;
        if (!whole && (filed || file(s.written) != before)) return s.written + " is neither";
      } else if (filed ? !whole : exists(s.written) && !whole) {
        return s.written + (exists(s.written) ? " is cut" : " is lost");
      }
    }
    if (!parseConfigRecord(file("TZR.CFG"))) return "TZR.CFG is damaged";
    std::string log = exists("TZR.LOG") ? file("TZR.LOG") : "";
    for (size_t at = 0, end; at < log.size(); at = end + 2) {
      end = log.find("\r\n", at);
      if (end == std::string::npos) return "the log ends in a cut line";
      if (std::count(log.begin() + long(at), log.begin() + long(end), ',') != 4)
        return "a log line is cut: " + log.substr(at, end - at);
    }
    DosSearch search;
    DosEntry entry;
    for (bool f = dosFindFirst(dir + "*.*", 0, search, entry); f; f = dosFindNext(search, entry)) {
      bool known = entry.name == "TZR.IDS" || entry.name == "TZR.LOG" ||
                   entry.name.ends_with(".MMR") ||
                   std::any_of(sent.begin(), sent.end(),
                               [&](const Sent &s) { return s.written == entry.name; });
      if (!known) return "a stray file: " + entry.name;
      if (entry.name.ends_with(".MMR") && !pendingOnly(dir + entry.name))
        return entry.name + " holds more than messages still arriving";
    }
    return "";
  }

  // The first written file that holds neither its old content nor the whole
  // new one, or empty.
  std::string uncut() {
    for (const Sent &s : sent) {
      if (!exists(s.written)) continue;
      std::string now = file(s.written);
      bool old =
          (s.written == "TZR.JOB" && now == oldJob) || (s.written == "TZR.CFG" && now == oldConfig);
      if (now != s.content && !old) return s.written;
    }
    return "";
  }

  // True when a mailbox holds nothing but done records and an open one.
  bool pendingOnly(const std::string &path) {
    int h = dosOpen(path, DosMode::ReadWrite);
    int32_t position = 0;
    RecordResult r = recordSkipped;
    while (r == recordSkipped && position < dosFileSize(h)) r = readMailboxRecord(h, position);
    dosClose(h);
    return r == recordOpen;
  }

  void runEveryCrashPoint(DosFault fault) {
    filedAfter.assign(sent.size(), 0);
    prepare();
    dosInjectFault(0, fault);
    transfer();
    long changes = dosChangeCount();
    ASSERT_GT(changes, 40);
    ASSERT_EQ(check(changes + 1), "");
    for (long n = 1; n <= changes; n++) {
      prepare();
      ASSERT_TRUE(faultyTransfer(n, fault)) << "change " << n;
      // Even before the fresh run, no file is found cut.
      std::string cut = uncut();
      EXPECT_EQ(cut, "") << "fault at change " << n;
      if (!cut.empty()) return;
      dosInjectFault(0, fault);
      processReceivedMail();
      std::string problem = check(n);
      EXPECT_EQ(problem, "") << "fault at change " << n;
      if (!problem.empty()) return;
    }
  }
};

TEST_F(CrashPointTest, AKillAtAnyMomentLosesAtMostThePacketInFlight) {
  runEveryCrashPoint(DosFault::Kill);
}

TEST_F(CrashPointTest, AFullDiskAtAnyMomentLosesAtMostThePacketInFlight) {
  runEveryCrashPoint(DosFault::NoSpace);
}
