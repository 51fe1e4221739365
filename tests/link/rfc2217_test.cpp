// The RFC 2217 client against a server this project did not write: the
// PortManager of Debian's python3-serial in front of a scripted port
// (tests/link/rfc2217_peer.py).
#include <arpa/inet.h>
#include <chrono>
#include <csignal>
#include <cstdlib>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <poll.h>
#include <string>
#include <sys/socket.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

#include "platform/clock.h"
#include "platform/rfc2217.h"
#include "platform/serialhost.h"

namespace {

using Clock = std::chrono::steady_clock;

// The peer script as a child process, spoken to through its standard input
// and output.
class Peer {
public:
  bool start() {
    int toChild[2], fromChild[2];
    if (pipe(toChild) != 0 || pipe(fromChild) != 0) return false;
    pid = fork();
    if (pid == 0) {
      dup2(toChild[0], 0);
      dup2(fromChild[1], 1);
      close(toChild[1]);
      close(fromChild[0]);
      std::string script = std::string(CORVANEL_FIXTURES) + "/../link/rfc2217_peer.py";
      execl("/usr/bin/python3", "python3", script.c_str(), static_cast<char *>(nullptr));
      _exit(127);
    }
    close(toChild[0]);
    close(fromChild[1]);
    in = toChild[1];
    out = fromChild[0];
    return pid > 0;
  }
  ~Peer() {
    if (pid <= 0) return;
    ask("quit", 0);
    close(in);
    close(out);
    kill(pid, SIGTERM);
    waitpid(pid, nullptr, 0);
  }
  // One line of output, or "" after the time-out.
  std::string readLine(int timeoutMs = 5000) {
    auto end = Clock::now() + std::chrono::milliseconds(timeoutMs);
    for (;;) {
      size_t nl = buffer.find('\n');
      if (nl != std::string::npos) {
        std::string line = buffer.substr(0, nl);
        buffer.erase(0, nl + 1);
        return line;
      }
      int left =
          int(std::chrono::duration_cast<std::chrono::milliseconds>(end - Clock::now()).count());
      pollfd p{out, POLLIN, 0};
      if (left <= 0 || poll(&p, 1, left) <= 0) return "";
      char chunk[512];
      ssize_t n = read(out, chunk, sizeof chunk);
      if (n <= 0) return "";
      buffer.append(chunk, size_t(n));
    }
  }
  std::string ask(const std::string &command, int timeoutMs = 5000) {
    std::string line = command + "\n";
    if (write(in, line.data(), line.size()) != ssize_t(line.size())) return "";
    return timeoutMs > 0 ? readLine(timeoutMs) : "";
  }
  // Asks for the state until it contains `part` (the client's bytes and
  // switches travel while we ask).
  std::string stateWith(const std::string &part) {
    std::string state;
    for (int i = 0; i < 50; i++) {
      state = ask("state");
      if (state.find(part) != std::string::npos) break;
      std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    return state;
  }

private:
  pid_t pid = -1;
  int in = -1, out = -1;
  std::string buffer;
};

// Reads from the open port until `count` bytes came or 3 s passed.
std::string readBytes(size_t count) {
  std::string got;
  auto end = Clock::now() + std::chrono::seconds(3);
  while (got.size() < count && Clock::now() < end) {
    uint8_t chunk[256];
    size_t n = hostSerialRead(chunk, sizeof chunk);
    got.append(reinterpret_cast<char *>(chunk), n);
    if (n == 0) hostSerialWait(100);
  }
  return got;
}

// Reads the modem status until it has the value or 3 s passed.
uint8_t statusBecomes(uint8_t wanted) {
  uint8_t status = hostSerialModemStatus();
  for (auto end = Clock::now() + std::chrono::seconds(3); status != wanted && Clock::now() < end;) {
    hostSerialWait(50);
    status = hostSerialModemStatus();
  }
  return status;
}

std::string hex(const std::string &bytes) {
  static const char digits[] = "0123456789abcdef";
  std::string out;
  for (unsigned char c : bytes) {
    out += digits[c >> 4];
    out += digits[c & 15];
  }
  return out;
}

// A port on 127.0.0.1 where nothing listens (bound once, then closed).
int freePort() {
  int fd = socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in a{};
  a.sin_family = AF_INET;
  a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  socklen_t len = sizeof a;
  bind(fd, reinterpret_cast<sockaddr *>(&a), sizeof a);
  getsockname(fd, reinterpret_cast<sockaddr *>(&a), &len);
  close(fd);
  return ntohs(a.sin_port);
}

class Rfc2217Test : public ::testing::Test {
protected:
  Peer peer;
  void SetUp() override {
    hostClockSetVirtual(false); // a real server on the other side
    ASSERT_TRUE(peer.start());
    std::string port = peer.readLine();
    ASSERT_FALSE(port.empty()) << "the peer did not start (python3-serial missing?)";
    setenv("CORVANEL_COM2", ("rfc2217://127.0.0.1:" + port).c_str(), 1);
  }
  void TearDown() override {
    hostSerialClose();
    hostClockSetVirtual(true);
  }
};

} // namespace

TEST_F(Rfc2217Test, NegotiatesTheLineAndRaisesDtrAndRts) {
  ASSERT_TRUE(hostSerialOpen(2, 4800));
  std::string state = peer.stateWith("dtr=1 rts=1");
  EXPECT_NE(state.find("baud=4800 size=8 parity=N stop=1 dtr=1 rts=1"), std::string::npos) << state;
  EXPECT_EQ(hostSerialModemStatus(), 0xB0); // CTS, DSR, DCD as the scripted port has them
}

TEST_F(Rfc2217Test, DataTravelsBothWaysWithFFBytes) {
  ASSERT_TRUE(hostSerialOpen(2, 4800));
  const std::string toServer("A\xFF"
                             "B\xFF\xFF\x00\r",
                             7);
  ASSERT_EQ(hostSerialWrite(reinterpret_cast<const uint8_t *>(toServer.data()), toServer.size()),
            toServer.size());
  std::string state = peer.stateWith("data=" + hex(toServer));
  EXPECT_NE(state.find("data=" + hex(toServer)), std::string::npos) << state;

  const std::string toClient("\x00\xFF\x01\xFF\xFF\r\n", 7);
  EXPECT_EQ(peer.ask("send " + hex(toClient)), "ok");
  EXPECT_EQ(hex(readBytes(toClient.size())), hex(toClient));
}

TEST_F(Rfc2217Test, LineChangesOfTheServerReachTheClient) {
  ASSERT_TRUE(hostSerialOpen(2, 4800));
  EXPECT_EQ(peer.ask("lines cts=0"), "ok");
  EXPECT_EQ(statusBecomes(0xA0), 0xA0);
  EXPECT_EQ(peer.ask("lines cd=0"), "ok");
  EXPECT_EQ(statusBecomes(0x20), 0x20);
  EXPECT_EQ(peer.ask("lines cts=1 cd=1"), "ok");
  EXPECT_EQ(statusBecomes(0xB0), 0xB0);
}

TEST_F(Rfc2217Test, DtrDropAndCloseAreSeenByTheServer) {
  ASSERT_TRUE(hostSerialOpen(2, 4800));
  hostSerialSetControl(0x02); // DTR off, RTS on
  EXPECT_NE(peer.stateWith("dtr=0 rts=1").find("dtr=0 rts=1"), std::string::npos);
  EXPECT_EQ(hostSerialControl(), 0x02);
  hostSerialSetControl(0x03);
  EXPECT_NE(peer.stateWith("dtr=1 rts=1").find("dtr=1 rts=1"), std::string::npos);
  hostSerialClose();
  EXPECT_NE(peer.stateWith("dtr=0 rts=0").find("dtr=0 rts=0"), std::string::npos);
}

TEST_F(Rfc2217Test, ServerClosingMidExchangeLeavesADeadLineThatDoesNotSpin) {
  ASSERT_TRUE(hostSerialOpen(2, 4800));
  EXPECT_EQ(peer.ask("close"), "ok");
  EXPECT_EQ(statusBecomes(0), 0); // CTS and DCD gone
  uint8_t b = 0;
  EXPECT_EQ(hostSerialRead(&b, 1), 0u);
  EXPECT_EQ(hostSerialWrite(&b, 1), 0u);
  auto start = Clock::now();
  std::clock_t cpu = std::clock();
  EXPECT_FALSE(hostSerialWait(300));
  EXPECT_GE(Clock::now() - start, std::chrono::milliseconds(250)); // it blocked
  EXPECT_LT(double(std::clock() - cpu) / CLOCKS_PER_SEC, 0.1);
}

TEST(Rfc2217OpenTest, NothingListeningFailsTheOpen) {
  setenv("CORVANEL_COM4", ("rfc2217://127.0.0.1:" + std::to_string(freePort())).c_str(), 1);
  EXPECT_FALSE(hostSerialOpen(4, 4800));
  setenv("CORVANEL_COM4", "rfc2217://no-port-given", 1);
  EXPECT_FALSE(hostSerialOpen(4, 4800));
  EXPECT_FALSE(hostSerialIsOpen());
}

// A socket listening on 127.0.0.1, and COM4 naming it; -1 on failure.
int listenAsCom4() {
  int fd = socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in a{};
  a.sin_family = AF_INET;
  a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  socklen_t len = sizeof a;
  if (bind(fd, reinterpret_cast<sockaddr *>(&a), sizeof a) != 0 || listen(fd, 1) != 0) return -1;
  getsockname(fd, reinterpret_cast<sockaddr *>(&a), &len);
  setenv("CORVANEL_COM4", ("rfc2217://127.0.0.1:" + std::to_string(ntohs(a.sin_port))).c_str(), 1);
  return fd;
}

TEST(Rfc2217OpenTest, ServerThatNeverAnswersFailsTheOpen) {
  hostClockSetVirtual(false);
  int fd = listenAsCom4();
  ASSERT_GE(fd, 0);
  auto start = Clock::now();
  EXPECT_FALSE(hostSerialOpen(4, 4800)); // a plain TCP port, no Telnet
  EXPECT_LT(Clock::now() - start, std::chrono::seconds(5));
  close(fd);
  hostClockSetVirtual(true);
}

// A device server that turns a second client away greets it, says why and
// closes (ser2net's words and options): a port in use is named as busy, a
// device it cannot open is not.
TEST(Rfc2217OpenTest, ServerThatTurnsTheClientAwayTellsWhetherThePortIsInUse) {
  hostClockSetVirtual(false);
  const std::string greeting("\xFF\xFB\x03\xFF\xFD\x03\xFF\xFB\x01\xFF\xFE\x01\xFF\xFD\x00"
                             "\xFF\xFB\x00\xFF\xFD\x2C",
                             21);
  struct Case {
    std::string text;
    SerialRefusal refusal;
  } cases[] = {{"Port already in use\r\n", SerialRefusal::busy},
               {"Device open failure: Value or file not found\r\n", SerialRefusal::none}};
  for (const Case &c : cases) {
    int fd = listenAsCom4();
    ASSERT_GE(fd, 0);
    std::thread server([&] {
      int client = accept(fd, nullptr, nullptr);
      std::string bytes = greeting + c.text;
      send(client, bytes.data(), bytes.size(), MSG_NOSIGNAL);
      close(client);
    });
    EXPECT_FALSE(hostSerialOpen(4, 4800)) << c.text;
    EXPECT_EQ(hostSerialRefusal(), c.refusal) << c.text;
    server.join();
    close(fd);
  }
  hostClockSetVirtual(true);
}

// What the server sends, cut into pieces of every size, decodes as it does
// byte by byte: data with doubled FFh bytes, negotiations, and a modem-state
// report whose value holds a doubled FFh, cut anywhere.
TEST(Rfc2217CodecTest, PiecesDecodeAsSingleBytes) {
  const std::string stream("ab\xFF\xFF"
                           "c\xFF\xFB\x2C"
                           "de\xFF\xFA\x2C\x6B\xFF\xFF\xFF\xF0"
                           "f\xFF\xFD\x05"
                           "gh\xFF\xFF");
  const uint8_t *bytes = reinterpret_cast<const uint8_t *>(stream.data());
  ComPortClient single;
  for (uint8_t b : stream) comPortClientTake(single, b);
  ASSERT_EQ(single.data, "ab\xFF"
                         "cdefgh\xFF");
  ASSERT_EQ(single.modemState, 0xFF);
  for (size_t piece = 1; piece <= stream.size(); piece++) {
    ComPortClient c;
    for (size_t at = 0; at < stream.size(); at += piece)
      comPortClientTakeAll(c, bytes + at, std::min(piece, stream.size() - at));
    EXPECT_EQ(c.data, single.data) << piece;
    EXPECT_EQ(c.toServer, single.toServer) << piece;
    EXPECT_EQ(c.modemState, single.modemState) << piece;
  }
}

// Data runs go out with each FFh doubled, a run ending behind its first FFh.
TEST(Rfc2217CodecTest, DataRunsDoubleFFAndEndBehindIt) {
  struct Case {
    std::string bytes;
    size_t taken;
    std::string queued;
  } cases[] = {
      {"abc", 3, "abc"},
      {"a\xFF"
       "b",
       2, "a\xFF\xFF"},
      {"\xFF\xFF", 1, "\xFF\xFF"},
      {"", 0, ""},
  };
  for (const Case &k : cases) {
    ComPortClient c;
    EXPECT_EQ(
        comPortClientDataRun(c, reinterpret_cast<const uint8_t *>(k.bytes.data()), k.bytes.size()),
        k.taken);
    EXPECT_EQ(c.toServer, k.queued);
  }
}
