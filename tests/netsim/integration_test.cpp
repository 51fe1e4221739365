// Corvanel's driver and modem exchange against the running simulator: its
// loop runs in a thread, Corvanel reaches station A over RFC 2217, and the
// test plays station B on a pseudo-terminal.
#include <arpa/inet.h>
#include <chrono>
#include <fcntl.h>
#include <fstream>
#include <netinet/in.h>
#include <poll.h>
#include <sstream>
#include <sys/socket.h>
#include <thread>
#include <unistd.h>

#include "frame/config.h"
#include "frame/messages.h"
#include "frame/paths.h"
#include "link/modem.h"
#include "link/serial.h"
#include "platform/clock.h"
#include "platform/serialhost.h"
#include "tests/support/screenfix.h"
#include "tools/netsim/simulator.h"

namespace {

using Clock = std::chrono::steady_clock;
const std::string A = "0A0B0C12AB34CD", B = "0D0E0F56CD78EF";

std::string packet(const std::string &from, const std::string &to, const std::string &body,
                   char terminator) {
  return from + "/" + to + "\r" + std::string("\0\0\x12\x31\x93\x23\x59", 7) + "\r" + body +
         terminator;
}

class SimulatorTest : public ScreenTest {
protected:
  Simulator sim;
  std::thread loop;
  bool running = false;
  // Per process: ctest runs the cases of this suite side by side.
  std::string tag = std::to_string(getpid());
  std::string logPath = testing::TempDir() + "netsim-test-" + tag + ".log";
  std::string ptyPath = testing::TempDir() + "netsim-test-pty-" + tag;

  void SetUp() override {
    ScreenTest::SetUp();
    hostClockSetVirtual(false);
    config = ConfigRecord{};
    config.comPort = 1;
    config.ownAddress = A;
    runFlags = RunFlags{};
    modem = ModemExchange{};
    for (int k : {2, 3, 59, 95, 170}) messages.texts[size_t(k)] = "<" + std::to_string(k) + ">";
    std::remove(logPath.c_str());
  }
  void TearDown() override {
    closeSerialPort();
    stop();
    hostClockSetVirtual(true);
  }

  // Starts the simulator with station A (port) and the given options.
  void start(const std::string &stationA, std::vector<std::string> more = {}) {
    std::vector<std::string> args = {"--modem", stationA, "--control", "0", "--log", logPath};
    args.insert(args.end(), more.begin(), more.end());
    SimOptions options;
    std::string error;
    ASSERT_TRUE(parseSimArgs(args, options, error)) << error;
    ASSERT_TRUE(startSimulator(sim, options, error)) << error;
    setenv("CORVANEL_COM1", ("rfc2217://127.0.0.1:" + std::to_string(sim.lines[0].port)).c_str(),
           1);
    loop = std::thread([this] {
      while (runSimulatorOnce(sim, -1)) {
      }
    });
    running = true;
  }
  void stop() {
    if (!running) return;
    wakeSimulator(sim);
    loop.join();
    stopSimulator(sim);
    running = false;
  }

  // One control command; the answer up to its "ok" or "error" line.
  std::string control(const std::string &command) {
    int fd = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_port = htons(uint16_t(sim.controlPort));
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    std::string answer;
    if (connect(fd, reinterpret_cast<sockaddr *>(&a), sizeof a) == 0) {
      std::string line = command + "\n";
      if (send(fd, line.data(), line.size(), 0) == ssize_t(line.size())) {
        char chunk[512];
        for (ssize_t n; answer.find("ok\n") == std::string::npos &&
                        answer.find("error") == std::string::npos &&
                        (n = recv(fd, chunk, sizeof chunk, 0)) > 0;)
          answer.append(chunk, size_t(n));
      }
    }
    close(fd);
    return answer;
  }

  std::string logText() {
    std::ifstream in(logPath);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
  }
};

// Reads from a descriptor until `count` bytes came or 3 s passed.
std::string readFd(int fd, size_t count) {
  std::string got;
  for (auto end = Clock::now() + std::chrono::seconds(3);
       got.size() < count && Clock::now() < end;) {
    pollfd p{fd, POLLIN, 0};
    poll(&p, 1, 100);
    char chunk[1024];
    ssize_t n = read(fd, chunk, std::min(sizeof chunk, count - got.size()));
    if (n > 0) got.append(chunk, size_t(n));
  }
  return got;
}

// Opens the pseudo-terminal of a station and takes its modem on line by
// hand; the descriptor, -1 when it cannot be opened.
int ptyOnLine(const std::string &path) {
  int fd = open(path.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK);
  if (fd < 0) return fd;
  EXPECT_EQ(write(fd, "ATO\r", 4), 4);
  EXPECT_EQ(readFd(fd, 15), "ATO\r\r\nCONNECT\r\n");
  return fd;
}

} // namespace

TEST_F(SimulatorTest, ModemCheckAgainstSimulatedModems) {
  struct Case {
    std::string stationA, ownAddress, message, setupEntry;
  } cases[] = {
      {A + ",port=0", A, "", "S69=97"},
      {A + ",port=0,identity-by-i8", A + ">PR", "", "S69=11"},
      {A + ",port=0", "0A0B0C12AB34CE", "<3>", "S69=97"},
      {A + ",port=0,cts=off", A, "<2>", ""},
  };
  for (const Case &c : cases) {
    start(c.stationA);
    config.ownAddress = c.ownAddress;
    ModemSetupList[0].clear();
    EXPECT_EQ(checkModem(), c.message) << c.stationA;
    EXPECT_EQ(ModemSetupList[0], c.setupEntry) << c.stationA;
    closeSerialPort();
    stop();
    // The log of this run (the next start begins a new one) shows the I8 question.
    if (c.setupEntry == "S69=11") {
      EXPECT_NE(logText().find("12AB34CD < ATI8"), std::string::npos);
    }
  }
}

TEST_F(SimulatorTest, NothingListeningGivesMessage95) {
  start(A + ",port=0");
  stop(); // the port is closed again: nothing listens there
  EXPECT_EQ(checkModem(), "<95>");
}

TEST_F(SimulatorTest, AModemAnotherClientHoldsIsBusy) {
  start(A + ",port=0");
  int other = socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in a{};
  a.sin_family = AF_INET;
  a.sin_port = htons(uint16_t(sim.lines[0].port));
  a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  ASSERT_EQ(connect(other, reinterpret_cast<sockaddr *>(&a), sizeof a), 0);
  // The simulator has taken the first client once its status lists it.
  for (int k = 0; k < 100 && control("status").find("attached=1") == std::string::npos; ++k)
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  EXPECT_EQ(checkModem(), "<170>1");
  close(other);
}

TEST_F(SimulatorTest, SimulatorGoingAwayMidExchange) {
  start(A + ",port=0");
  ASSERT_NE(openSerialPort(1, 4800), 0);
  EXPECT_EQ(modemCommand("S44?"), resultOk);
  stop();
  EXPECT_EQ(modemCommand("S44?"), resultNone);
  EXPECT_EQ(readModemStatus(), 0);
  EXPECT_EQ(sendBytes("AT\r", 9), -1);
}

TEST_F(SimulatorTest, SignalAndLinesFollowTheControlPort) {
  start(A + ",port=0");
  ASSERT_NE(openSerialPort(1, 4800), 0);
  EXPECT_EQ(control("signal 12AB34CD 200"), "ok\n");
  EXPECT_EQ(modemCommand("S44?"), resultOk);
  EXPECT_EQ(modem.responseLines[1], "200");
  EXPECT_EQ(control("carrier " + A + " off"), "ok\n");
  EXPECT_EQ(control("cts " + A + " off"), "ok\n");
  for (auto end = Clock::now() + std::chrono::seconds(2);
       readModemStatus() != 0x20 && Clock::now() < end;)
    hostSerialWait(50);
  EXPECT_EQ(readModemStatus(), 0x20); // DSR only
  EXPECT_EQ(control("carrier " + A + " on"), "ok\n");
  EXPECT_EQ(control("cts " + A + " on"), "ok\n");
  for (auto end = Clock::now() + std::chrono::seconds(2);
       readModemStatus() != 0xB0 && Clock::now() < end;)
    hostSerialWait(50);
  EXPECT_EQ(readModemStatus(), 0xB0);
  EXPECT_EQ(control("signal nobody 1"), "error: no station nobody\n");
}

TEST_F(SimulatorTest, PacketsTravelBetweenCorvanelAndAPtyStation) {
  start(A + ",port=0", {"--modem", B + ",pty=" + ptyPath});
  int b = ptyOnLine(ptyPath); // station B goes on line by hand
  ASSERT_GE(b, 0);
  // Corvanel's station A.
  ASSERT_EQ(checkModem(), "");
  EXPECT_EQ(modemCommand("O"), resultConnect);
  std::string toB = packet(A, B, std::string("\x02\\HELLO.TXT\r\xFF\x10\x23", 15), '\x03');
  EXPECT_EQ(sendBytes(toB, 180), 0);
  EXPECT_EQ(readFd(b, toB.size()), toB);
  std::string toA = packet(B, A, "\x02\\ANSWER.TXT\rthanks", '\x03');
  ASSERT_EQ(write(b, toA.data(), toA.size()), ssize_t(toA.size()));
  // The LF of "CONNECT" CR LF is still waiting in front of it.
  std::string got;
  for (int c; got.size() < toA.size() + 1 && (c = receiveByteWithin(18)) >= 0;) got += char(c);
  EXPECT_EQ(got, "\n" + toA);
  // Dropping DTR hangs the simulated modem up.
  EXPECT_NE(control("status").find(A + " attached=1 online=1"), std::string::npos);
  hangUp();
  EXPECT_NE(control("status").find(A + " attached=1 online=0"), std::string::npos);
  close(b);
}

// A program that lets go of the pseudo-terminal while on line hangs the
// modem up, as a tty's port does by dropping DTR: the next program finds it
// in command state.
TEST_F(SimulatorTest, ClosingThePtyHangsTheModemUp) {
  start(A + ",port=0", {"--modem", B + ",pty=" + ptyPath});
  int b = ptyOnLine(ptyPath);
  ASSERT_GE(b, 0);
  close(b);
  b = open(ptyPath.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK);
  ASSERT_GE(b, 0);
  ASSERT_EQ(write(b, "AT\r", 3), 3);
  EXPECT_EQ(readFd(b, 9), "AT\r\r\nOK\r\n");
  EXPECT_NE(control("status").find(B + " attached=1 online=0"), std::string::npos);
  close(b);
}

TEST_F(SimulatorTest, APacedLineTakesTheWireTimeOfItsBytes) {
  // B's packet of 600 bytes reaches A at 4800 baud: 10 bits a byte.
  start(A + ",port=0,pace=1", {"--modem", B + ",pty=" + ptyPath});
  int b = open(ptyPath.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK);
  ASSERT_GE(b, 0);
  ASSERT_EQ(write(b, "ATO\r", 4), 4);
  EXPECT_EQ(readFd(b, 15), "ATO\r\r\nCONNECT\r\n");
  ASSERT_EQ(checkModem(), "");
  EXPECT_EQ(modemCommand("O"), resultConnect);
  EXPECT_EQ(receiveByteWithin(18), '\n'); // the rest of CONNECT's line
  std::string toA = packet(B, A, "\x02\\PACED.TXT\r" + std::string(560, 'p'), '\x03');
  ASSERT_EQ(write(b, toA.data(), toA.size()), ssize_t(toA.size()));
  std::string got;
  auto first = Clock::now(), last = first;
  for (int c; got.size() < toA.size() && (c = receiveByteWithin(18)) >= 0;) {
    if (got.empty()) first = Clock::now();
    got += char(c);
    last = Clock::now();
  }
  EXPECT_EQ(got, toA);
  double seconds = std::chrono::duration<double>(last - first).count();
  double wire = double(toA.size() - 1) * 10 / 4800;
  EXPECT_GE(seconds, 0.95 * wire);
  EXPECT_LE(seconds, 1.3 * wire);
  close(b);
}
