// The start-up transfer step in batch mode: a transfer run when a port is
// set, the received mail alone once gateway files have been seen, and nothing
// without either. A damaged mailbox file shows whether the mail was processed
// (batch mode deletes it without asking).
#include "frame/startup.h"
#include "mailstore/outcome.h"
#include "tests/link/linkfix.h"
#include "tests/support/files.h"
#include "ui/dirsvc.h"

namespace {

class StartupTransferTest : public LinkTest {
protected:
  void SetUp() override {
    LinkTest::SetUp();
    config.soundOn = false;
    paths.programDir = "C:\\";
    paths.workDir = "C:\\";
    runFlags.batchMode = true;
    port.status = 0; // CTS off: a run ends at the modem check
  }
};

TEST_F(StartupTransferTest, RunsWhatThePortAndTheGatewayStateAskFor) {
  struct Case {
    int comPort;
    int32_t newestFileTime;
    int portOpened;
    bool mailProcessed;
  } cases[] = {
      {0, 0, 0, false},
      {0, 0x21A35C2E, 0, true},
      {3, 0, 3, true},
  };
  for (const Case &c : cases) {
    // A length field of 5 (below 20) and more bytes: a damaged mailbox file.
    writeDosFile("C:\\0000DEAD.MMR", std::string("\x05\0\0\0", 4) + std::string(30, 'x'));
    config.comPort = uint8_t(c.comPort);
    config.newestFileTime = c.newestFileTime;
    port.openedPort = 0;
    startupTransfer();
    EXPECT_EQ(port.openedPort, c.portOpened) << c.comPort << " " << c.newestFileTime;
    EXPECT_EQ(!fileExists("C:\\0000DEAD.MMR"), c.mailProcessed)
        << c.comPort << " " << c.newestFileTime;
    windows = WindowStack();
  }
  if (fileExists("C:\\0000DEAD.MMR")) dosDelete("C:\\0000DEAD.MMR");
}

// /B and /O with no modem port and no gateway directory (a fresh home whose
// port was never chosen) can reach no network: the run says so and counts
// as a failed modem check, so that cron mail and a service see it.
TEST_F(StartupTransferTest, AnUnattendedRunWithoutPortOrGatewaySaysSo) {
  struct Case {
    int comPort;
    bool gateway, batch;
    int32_t newestFileTime;
    std::string problem;
  } cases[] = {
      {0, false, true, 0, msg(95)}, {0, false, true, 0x21A35C2E, msg(95)},
      {0, true, true, 0, ""},       {0, true, true, 0x21A35C2E, ""},
      {0, false, false, 0, ""},     {3, false, true, 0, msg(2)}, // the port's own check: CTS is off
  };
  for (const Case &c : cases) {
    config.comPort = uint8_t(c.comPort);
    config.newestFileTime = c.newestFileTime;
    paths.gatewayMode = c.gateway;
    runFlags.batchMode = c.batch;
    transferOutcome = TransferOutcome{};
    startupTransfer();
    EXPECT_EQ(transferOutcome.modemProblem, c.problem)
        << c.comPort << " " << c.gateway << " " << c.batch << " " << c.newestFileTime;
    windows = WindowStack();
  }
  paths.gatewayMode = false;
}

} // namespace
