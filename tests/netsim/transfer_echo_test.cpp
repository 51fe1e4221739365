// A whole transfer run against the running simulator: a file queued for the
// echo station goes out as packets, comes back, and is written out again.
#include <thread>

#include "frame/config.h"
#include "frame/messages.h"
#include "frame/paths.h"
#include "link/modem.h"
#include "link/transfer.h"
#include "platform/clock.h"
#include "tests/support/files.h"
#include "tests/support/screenfix.h"
#include "tools/netsim/simulator.h"

namespace {

const std::string own = "0A0B0C12AB34CD", echoStation = "0D0E0F56CD78EF";

bool exists(const std::string &name) {
  DosSearch search;
  DosEntry entry;
  return dosFindFirst(name, 0, search, entry);
}

class TransferEchoTest : public ScreenTest {
protected:
  Simulator sim;
  std::thread loop;

  void SetUp() override {
    ScreenTest::SetUp();
    hostClockSetVirtual(false);
    config = ConfigRecord{};
    config.comPort = 1;
    config.ownAddress = own;
    runFlags = RunFlags{};
    runFlags.batchMode = true; // no questions; error boxes close by themselves
    modem = ModemExchange{};
    paths.programDir = "C:\\";
    paths.jobFile = "C:\\TZR.JOB";
    paths.logFile = "C:\\TZR.LOG";
    for (const char *f : {"C:\\TZR.JOB", "C:\\TZR.LOG", "C:\\OUT\\ECHO.TXT", "C:\\ECHO.TXT"})
      if (exists(f)) dosDelete(f);
    SimOptions options;
    std::string error;
    ASSERT_TRUE(parseSimArgs({"--modem", own + ",port=0", "--echo", echoStation, "--log",
                              testing::TempDir() + "netsim-echo-test.log"},
                             options, error))
        << error;
    ASSERT_TRUE(startSimulator(sim, options, error)) << error;
    setenv("CORVANEL_COM1", ("rfc2217://127.0.0.1:" + std::to_string(sim.lines[0].port)).c_str(),
           1);
    loop = std::thread([this] {
      while (runSimulatorOnce(sim, -1)) {
      }
    });
  }
  void TearDown() override {
    wakeSimulator(sim);
    if (loop.joinable()) loop.join();
    stopSimulator(sim);
    hostClockSetVirtual(true);
  }
};

} // namespace

TEST_F(TransferEchoTest, AQueuedFileComesBackFromTheEchoStation) {
  std::string content;
  for (int i = 0; i < 1500; i++) content += char(i % 256); // control bytes and three packets
  if (!exists("C:\\OUT")) dosMakeDir("C:\\OUT");
  writeDosFile("C:\\OUT\\ECHO.TXT", content);
  writeDosFile("C:\\TZR.JOB", echoStation + ",C:\\OUT\\ECHO.TXT\r\n");
  runTransfer();
  EXPECT_FALSE(exists("C:\\TZR.JOB"));
  ASSERT_TRUE(exists("C:\\ECHO.TXT"));
  EXPECT_EQ(readDosFile("C:\\ECHO.TXT"), content);
  std::string log = readDosFile("C:\\TZR.LOG");
  EXPECT_NE(log.find("," + own + "," + echoStation + ",S "), std::string::npos) << log;
  EXPECT_NE(log.find("," + echoStation + "," + own + ",R"), std::string::npos) << log;
}
