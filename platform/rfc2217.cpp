// A serial port reached over TCP with the Telnet com-port option (RFC 2217):
// the client negotiates the option, sets speed, 8 data bits, no parity and
// one stop bit, switches DTR and RTS, and learns CTS and DCD from the
// server's modem-state notifications. Data bytes FFh are doubled both ways.
#include <algorithm>
#include <cerrno>
#include <cstring>
#include <ctime>
#include <netdb.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include "platform/serialport.h"

namespace {

// Telnet.
constexpr uint8_t SE = 240, SB = 250, WILL = 251, WONT = 252, DO = 253, DONT = 254, IAC = 255;
constexpr uint8_t optBinary = 0, optSuppressGoAhead = 3, optComPort = 44;
// Com-port option commands (the server answers with the code + 100).
constexpr uint8_t setBaudRate = 1, setDataSize = 2, setParity = 3, setStopSize = 4,
                  controlCommand = 5, notifyModemState = 7, setModemStateMask = 11, purgeData = 12;
constexpr uint8_t controlNoFlow = 1, dtrOn = 8, dtrOff = 9, rtsOn = 11, rtsOff = 12;
constexpr uint8_t parityNone = 1, oneStopBit = 1, purgeReceive = 1;

constexpr int connectMs = 3000;        // a TCP connection and the settings
constexpr int modemStateGraceMs = 500; // the first modem state after the settings
constexpr size_t pendingLimit = 65536; // decoded data held before reading pauses
constexpr size_t outLimit = 4096;      // encoded data waiting for the socket

// Milliseconds of a monotonic clock (not the virtual one: this is network time).
long monotonicMs() {
  timespec ts{};
  clock_gettime(CLOCK_MONOTONIC, &ts);
  return long(ts.tv_sec) * 1000 + ts.tv_nsec / 1000000;
}

// Connects to HOST:PORT (HOST may be [v6]) within connectMs; -1 on failure.
int connectTo(const std::string &hostAndPort) {
  size_t colon = hostAndPort.rfind(':');
  if (colon == std::string::npos || colon + 1 >= hostAndPort.size()) return -1;
  std::string host = hostAndPort.substr(0, colon), service = hostAndPort.substr(colon + 1);
  if (host.size() >= 2 && host.front() == '[' && host.back() == ']')
    host = host.substr(1, host.size() - 2);
  addrinfo hints{};
  hints.ai_family = AF_UNSPEC;
  hints.ai_socktype = SOCK_STREAM;
  addrinfo *list = nullptr;
  if (getaddrinfo(host.c_str(), service.c_str(), &hints, &list) != 0) return -1;
  int fd = -1;
  for (addrinfo *a = list; a && fd < 0; a = a->ai_next) {
    fd = socket(a->ai_family, a->ai_socktype | SOCK_NONBLOCK | SOCK_CLOEXEC, a->ai_protocol);
    if (fd < 0) continue;
    bool ok = connect(fd, a->ai_addr, a->ai_addrlen) == 0;
    if (!ok && errno == EINPROGRESS) {
      pollfd p{fd, POLLOUT, 0};
      int err = 0;
      socklen_t len = sizeof err;
      ok = poll(&p, 1, connectMs) == 1 && getsockopt(fd, SOL_SOCKET, SO_ERROR, &err, &len) == 0 &&
           err == 0;
    }
    if (!ok) {
      close(fd);
      fd = -1;
    }
  }
  freeaddrinfo(list);
  return fd;
}

class Rfc2217Port : public SerialBackend {
public:
  explicit Rfc2217Port(int socketFd) : fd(socketFd) {}
  // Drops DTR and RTS and closes gracefully: unread answers of the server
  // are drained first, so that the connection ends without a reset that
  // could cost the server the last commands.
  ~Rfc2217Port() override {
    if (fd < 0) return;
    setControl(0);
    long end = monotonicMs() + 300;
    while (fd >= 0 && !out.empty() && monotonicMs() < end) {
      pollfd p{fd, POLLOUT, 0};
      poll(&p, 1, 50);
      flush();
    }
    if (fd >= 0) shutdown(fd, SHUT_WR);
    for (char chunk[512]; fd >= 0 && monotonicMs() < end;) {
      pollfd p{fd, POLLIN, 0};
      if (poll(&p, 1, int(end - monotonicMs())) <= 0 || recv(fd, chunk, sizeof chunk, 0) <= 0)
        break;
    }
    if (fd >= 0) close(fd);
  }

  // Negotiates the option and the line settings; false when the server
  // refuses, answers other settings or does not answer in time.
  bool setUp(long baud) {
    negotiate(WILL, optBinary);
    negotiate(DO, optBinary);
    negotiate(WILL, optSuppressGoAhead);
    negotiate(DO, optSuppressGoAhead);
    negotiate(WILL, optComPort);
    long deadline = monotonicMs() + connectMs;
    if (!pumpUntil(deadline,
                   [&] { return refused || weWill[optComPort] || theyWill[optComPort]; }) ||
        refused)
      return false;
    uint8_t b[4] = {uint8_t(baud >> 24), uint8_t(baud >> 16), uint8_t(baud >> 8), uint8_t(baud)};
    command(setBaudRate, std::string(reinterpret_cast<char *>(b), 4));
    command(setDataSize, std::string(1, char(8)));
    command(setParity, std::string(1, char(parityNone)));
    command(setStopSize, std::string(1, char(oneStopBit)));
    command(controlCommand, std::string(1, char(controlNoFlow)));
    command(setModemStateMask, std::string(1, char(0xFF)));
    command(purgeData, std::string(1, char(purgeReceive)));
    setControl(0x03);
    command(notifyModemState, "");
    if (!pumpUntil(deadline, [&] { return settingsAnswered(); })) return false;
    if (ackBaud != baud || ackDataSize != 8 || ackParity != parityNone || ackStopSize != oneStopBit)
      return false;
    pumpUntil(monotonicMs() + modemStateGraceMs, [&] { return modemStateSeen; });
    return fd >= 0;
  }

  size_t read(uint8_t *buffer, size_t capacity) override {
    pump();
    size_t n = std::min(capacity, pending.size() - pendingPos);
    std::memcpy(buffer, pending.data() + pendingPos, n);
    pendingPos += n;
    if (pendingPos == pending.size()) {
      pending.clear();
      pendingPos = 0;
    }
    return n;
  }

  size_t write(const uint8_t *bytes, size_t count) override {
    if (fd < 0) return 0;
    if (out.size() >= outLimit) flush();
    size_t taken = 0;
    for (; fd >= 0 && taken < count && out.size() < outLimit; taken++) {
      out.push_back(char(bytes[taken]));
      if (bytes[taken] == IAC) out.push_back(char(IAC));
    }
    flush();
    return fd < 0 ? 0 : taken;
  }

  // Telnet traffic without data ends the wait early too; the caller waits on.
  bool wait(int timeoutMs) override {
    pump();
    if (pendingPos < pending.size()) return true;
    waitReadable(fd, timeoutMs);
    pump();
    return pendingPos < pending.size();
  }

  bool waitWritable(int timeoutMs) override {
    if (fd >= 0 && out.size() >= outLimit) {
      ::waitWritable(fd, timeoutMs);
      flush();
    }
    return fd >= 0 && out.size() < outLimit;
  }

  uint8_t modemStatus() override {
    pump();
    return fd < 0 ? 0 : uint8_t(modemState & 0xF0);
  }

  void setControl(uint8_t mcr) override {
    if (fd < 0) return;
    uint8_t changed = uint8_t(mcr ^ lines) | (linesSent ? 0 : 3);
    if (changed & 1) command(controlCommand, std::string(1, char(mcr & 1 ? dtrOn : dtrOff)));
    if (changed & 2) command(controlCommand, std::string(1, char(mcr & 2 ? rtsOn : rtsOff)));
    lines = mcr & 3;
    linesSent = true;
  }

  int descriptor() const override { return fd; }

private:
  bool settingsAnswered() const {
    return ackBaud >= 0 && ackDataSize >= 0 && ackParity >= 0 && ackStopSize >= 0;
  }

  // Reads the socket until the condition holds, the deadline passes or the
  // connection is gone; true when the condition holds.
  template <typename Condition> bool pumpUntil(long deadline, Condition done) {
    for (;;) {
      pump();
      if (done()) return true;
      long left = deadline - monotonicMs();
      if (fd < 0 || left <= 0) return false;
      pollfd p{fd, POLLIN, 0};
      poll(&p, 1, int(left));
    }
  }

  // The connection is gone: the lines read as off, reads give nothing.
  void lose() {
    close(fd);
    fd = -1;
    out.clear();
  }

  void flush() {
    while (fd >= 0 && !out.empty()) {
      ssize_t n = send(fd, out.data(), out.size(), MSG_NOSIGNAL);
      if (n > 0) {
        out.erase(0, size_t(n));
      } else {
        if (n < 0 && errno != EAGAIN && errno != EINTR) lose();
        return;
      }
    }
  }

  // Reads what the socket holds (while little decoded data is waiting) and
  // decodes it.
  void pump() {
    flush();
    uint8_t chunk[4096];
    while (fd >= 0 && pending.size() - pendingPos < pendingLimit) {
      ssize_t n = recv(fd, chunk, sizeof chunk, 0);
      if (n > 0) {
        for (ssize_t i = 0; i < n; i++) decode(chunk[i]);
      } else {
        if (n == 0 || (errno != EAGAIN && errno != EINTR)) lose();
        break;
      }
    }
    flush();
  }

  void decode(uint8_t b) {
    switch (state) {
    case Data:
      if (b == IAC)
        state = Command;
      else
        pending.push_back(char(b));
      break;
    case Command:
      state = Data;
      if (b == IAC)
        pending.push_back(char(IAC));
      else if (b == SB) {
        sub.clear();
        state = Sub;
      } else if (b >= WILL) {
        verb = b;
        state = Option;
      }
      break;
    case Option:
      answer(verb, b);
      state = Data;
      break;
    case Sub:
      if (b == IAC)
        state = SubCommand;
      else if (sub.size() < 64)
        sub.push_back(char(b));
      break;
    case SubCommand:
      if (b == IAC) {
        if (sub.size() < 64) sub.push_back(char(IAC));
        state = Sub;
      } else {
        if (b == SE) subnegotiation();
        state = Data;
      }
      break;
    }
  }

  // Answers the server's WILL/WONT/DO/DONT: binary, suppress-go-ahead and the
  // com-port option are accepted, anything else refused.
  void answer(uint8_t v, uint8_t opt) {
    bool wanted = opt == optBinary || opt == optSuppressGoAhead || opt == optComPort;
    if (v == DO) {
      if (!wanted)
        send3(WONT, opt);
      else if (!weWill[opt]) {
        if (!askedWill[opt]) send3(WILL, opt);
        weWill[opt] = true;
      }
    } else if (v == DONT) {
      if (opt == optComPort) refused = true;
      if (weWill[opt]) send3(WONT, opt);
      weWill[opt] = askedWill[opt] = false;
    } else if (v == WILL) {
      if (!wanted)
        send3(DONT, opt);
      else if (!theyWill[opt]) {
        if (!askedDo[opt]) send3(DO, opt);
        theyWill[opt] = true;
      }
    } else if (v == WONT) {
      if (theyWill[opt]) send3(DONT, opt);
      theyWill[opt] = askedDo[opt] = false;
    }
  }

  void subnegotiation() {
    if (sub.size() < 3 || uint8_t(sub[0]) != optComPort) return;
    const uint8_t *v = reinterpret_cast<const uint8_t *>(sub.data()) + 2;
    switch (uint8_t(sub[1])) {
    case 100 + setBaudRate:
      if (sub.size() >= 6) ackBaud = long(v[0]) << 24 | long(v[1]) << 16 | long(v[2]) << 8 | v[3];
      break;
    case 100 + setDataSize: ackDataSize = v[0]; break;
    case 100 + setParity: ackParity = v[0]; break;
    case 100 + setStopSize: ackStopSize = v[0]; break;
    case 100 + notifyModemState:
      modemState = v[0];
      modemStateSeen = true;
      break;
    default: break;
    }
  }

  // Sends our own request once and remembers it, so the answer is not echoed.
  void negotiate(uint8_t v, uint8_t opt) {
    if (v == WILL) askedWill[opt] = true;
    if (v == DO) askedDo[opt] = true;
    send3(v, opt);
  }

  void send3(uint8_t v, uint8_t opt) {
    out += char(IAC);
    out += char(v);
    out += char(opt);
    flush();
  }

  void command(uint8_t code, const std::string &value) {
    out += char(IAC);
    out += char(SB);
    out += char(optComPort);
    out += char(code);
    for (char c : value) {
      out += c;
      if (uint8_t(c) == IAC) out += c;
    }
    out += char(IAC);
    out += char(SE);
    flush();
  }

  int fd;
  std::string pending; // decoded data bytes not yet read
  size_t pendingPos = 0;
  std::string out; // encoded bytes not yet taken by the socket
  enum { Data, Command, Option, Sub, SubCommand } state = Data;
  uint8_t verb = 0;
  std::string sub;
  bool weWill[256] = {}, theyWill[256] = {}, askedWill[256] = {}, askedDo[256] = {};
  bool refused = false;
  long ackBaud = -1;
  int ackDataSize = -1, ackParity = -1, ackStopSize = -1;
  uint8_t modemState = 0;
  bool modemStateSeen = false;
  uint8_t lines = 0;
  bool linesSent = false;
};

} // namespace

std::unique_ptr<SerialBackend> openRfc2217Port(const std::string &hostAndPort, long baud) {
  int fd = connectTo(hostAndPort);
  if (fd < 0) return nullptr;
  auto port = std::make_unique<Rfc2217Port>(fd);
  if (!port->setUp(baud)) return nullptr;
  return port;
}
