// A whole transfer run against the running simulator: a file queued for the
// echo station goes out as packets, comes back, and is written out again.
#include "frame/config.h"
#include "frame/errors.h"
#include "frame/messages.h"
#include "frame/paths.h"
#include "link/modem.h"
#include "link/transfer.h"
#include "mailstore/outcome.h"
#include "platform/clock.h"
#include "tests/netsim/echonet.h"
#include "tests/support/files.h"
#include "tests/support/screenfix.h"
#include "ui/dirsvc.h"

namespace {

class TransferEchoTest : public ScreenTest {
protected:
  EchoNetwork net;

  void SetUp() override {
    ScreenTest::SetUp();
    setUpOwnStation();
    for (const char *f : {"C:\\TZR.JOB", "C:\\TZR.LOG", "C:\\OUT\\ECHO.TXT", "C:\\ECHO.TXT"})
      if (exists(f)) dosDelete(f);
  }
  // Starts the simulator: the own station with these extra modem keys, and
  // the echo station.
  void startNetwork(const std::string &modemKeys = "") {
    ASSERT_TRUE(startEchoNetwork(net, own + ",port=0" + modemKeys,
                                 testing::TempDir() + "netsim-echo-test.log"));
  }
  void TearDown() override {
    runFlags.reportLines = false;
    stopEchoNetwork(net);
  }
};

// A file of 1500 bytes with control bytes (three packets), queued for the echo station.
std::string queueEchoFile() {
  std::string content;
  for (int i = 0; i < 1500; i++) content += char(i % 256);
  if (!directoryExists("C:\\OUT")) dosMakeDir("C:\\OUT");
  writeDosFile("C:\\OUT\\ECHO.TXT", content);
  writeDosFile("C:\\TZR.JOB", echoStation + ",C:\\OUT\\ECHO.TXT\r\n");
  return content;
}

TEST_F(TransferEchoTest, AQueuedFileComesBackFromTheEchoStation) {
  startNetwork();
  std::string content = queueEchoFile();
  runTransfer();
  EXPECT_FALSE(exists("C:\\TZR.JOB"));
  ASSERT_TRUE(exists("C:\\ECHO.TXT"));
  EXPECT_EQ(readDosFile("C:\\ECHO.TXT"), content);
  std::string log = readDosFile("C:\\TZR.LOG");
  EXPECT_NE(log.find("," + own + "," + echoStation + ",S "), std::string::npos) << log;
  EXPECT_NE(log.find("," + echoStation + "," + own + ",R"), std::string::npos) << log;
}

// The outcome record and the lines of an unattended run, for a good run, a
// lost link and a failed modem check.
class TransferOutcomeTest : public TransferEchoTest {
protected:
  void SetUp() override {
    TransferEchoTest::SetUp();
    messages = MessageTable();
    messages.texts[135] = "Sent to ";
    messages.texts[136] = "Received from ";
    messages.texts[141] = " bytes";
    messages.texts[60] = "Link lost";
    messages.texts[3] = "Other identity";
    runFlags.reportLines = true;
    runFlags.startupDone = true;
    fileErrorSeen = false;
  }
  // Runs a transfer; returns what it wrote on standard error.
  std::string runReported() {
    testing::internal::CaptureStderr();
    runTransfer();
    return testing::internal::GetCapturedStderr();
  }
};

TEST_F(TransferOutcomeTest, AGoodRunCountsAndReportsWhatWentOutAndCameBack) {
  startNetwork(",configured=1");
  queueEchoFile();
  std::string lines = runReported();
  const TransferOutcome &o = transferOutcome;
  EXPECT_TRUE(o.modemProblem.empty());
  EXPECT_EQ(o.itemsSent, 1);
  EXPECT_EQ(o.messagesReceived, 1);
  EXPECT_EQ(o.filesWritten, 1);
  EXPECT_EQ(o.closingResult, -1);
  EXPECT_FALSE(o.itemsPending);
  // The byte count is the one of the log line.
  std::string log = readDosFile("C:\\TZR.LOG");
  std::string logged = log.substr(log.find(",S ") + 3);
  EXPECT_EQ(std::to_string(o.bytesSent), logged.substr(0, logged.find('\r'))) << log;
  EXPECT_NE(lines.find(" Sent to " + echoStation + ": C:\\OUT\\ECHO.TXT, " +
                       std::to_string(o.bytesSent) + " bytes\n"),
            std::string::npos)
      << lines;
  EXPECT_NE(lines.find(" Received from " + echoStation + ": C:\\ECHO.TXT, 1500 bytes\n"),
            std::string::npos)
      << lines;
  EXPECT_EQ(unattendedExitStatus(), exitDone);
}

TEST_F(TransferOutcomeTest, ALostLinkLeavesTheItemQueued) {
  startNetwork(",configured=1,drop-carrier-after=600");
  queueEchoFile();
  std::string lines = runReported();
  EXPECT_EQ(transferOutcome.itemsSent, 0);
  EXPECT_EQ(transferOutcome.closingResult, resultNoCarrier);
  EXPECT_TRUE(transferOutcome.itemsPending);
  EXPECT_EQ(readDosFile("C:\\TZR.JOB"), echoStation + ",C:\\OUT\\ECHO.TXT\r\n");
  EXPECT_NE(lines.find(" Link lost\n"), std::string::npos) << lines;
  EXPECT_EQ(unattendedExitStatus(), exitLinkBroken);
}

TEST_F(TransferOutcomeTest, AModemOfAnotherStationFailsTheCheck) {
  startNetwork(",configured=1");
  queueEchoFile();
  config.ownAddress = "0A0B0C99999999";
  std::string lines = runReported();
  EXPECT_EQ(transferOutcome.modemProblem, "Other identity");
  EXPECT_TRUE(transferOutcome.itemsPending);
  EXPECT_NE(lines.find(" Other identity\n"), std::string::npos) << lines;
  EXPECT_EQ(unattendedExitStatus(), exitModemCheck);
}

} // namespace
