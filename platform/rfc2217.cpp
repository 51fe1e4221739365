// A serial port reached over TCP with the Telnet com-port option (RFC 2217):
// the client negotiates the option, sets speed, 8 data bits, no parity and
// one stop bit, switches DTR and RTS, and learns CTS and DCD from the
// server's modem-state notifications. Data bytes FFh are doubled both ways.
// The connection comes first, the decoding and encoding (rfc2217.h) after.
#include <algorithm>
#include <cerrno>
#include <cstring>
#include <ctime>
#include <netdb.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include "platform/rfc2217.h"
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
constexpr size_t subLimit = 64;        // subnegotiation bytes kept

enum DecoderState { Data, Command, Option, Sub, SubCommand };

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
    while (fd >= 0 && !link.toServer.empty() && monotonicMs() < end) {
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
  // refuses, answers other settings or does not answer in time. Only the
  // four line settings are waited for: a server in front of a device
  // without modem lines may never answer SET-CONTROL or the mask.
  bool setUp(long baud) {
    comPortClientNegotiate(link, WILL, optBinary);
    comPortClientNegotiate(link, DO, optBinary);
    comPortClientNegotiate(link, WILL, optSuppressGoAhead);
    comPortClientNegotiate(link, DO, optSuppressGoAhead);
    comPortClientNegotiate(link, WILL, optComPort);
    long deadline = monotonicMs() + connectMs;
    if (!pumpUntil(
            deadline,
            [&] { return link.refused || link.weWill[optComPort] || link.theyWill[optComPort]; }) ||
        link.refused)
      return false;
    uint8_t b[4] = {uint8_t(baud >> 24), uint8_t(baud >> 16), uint8_t(baud >> 8), uint8_t(baud)};
    comPortClientCommand(link, setBaudRate, std::string(reinterpret_cast<char *>(b), 4));
    comPortClientCommand(link, setDataSize, std::string(1, char(8)));
    comPortClientCommand(link, setParity, std::string(1, char(parityNone)));
    comPortClientCommand(link, setStopSize, std::string(1, char(oneStopBit)));
    comPortClientCommand(link, controlCommand, std::string(1, char(controlNoFlow)));
    comPortClientCommand(link, setModemStateMask, std::string(1, char(0xFF)));
    comPortClientCommand(link, purgeData, std::string(1, char(purgeReceive)));
    setControl(0x03);
    comPortClientCommand(link, notifyModemState, "");
    flush();
    if (!pumpUntil(deadline, [&] { return settingsAnswered(); })) return false;
    if (link.ackBaud != baud || link.ackDataSize != 8 || link.ackParity != parityNone ||
        link.ackStopSize != oneStopBit)
      return false;
    pumpUntil(monotonicMs() + modemStateGraceMs, [&] { return link.modemStateSeen; });
    return fd >= 0;
  }

  size_t read(uint8_t *buffer, size_t capacity) override {
    pump();
    size_t n = std::min(capacity, link.data.size() - link.dataPos);
    std::memcpy(buffer, link.data.data() + link.dataPos, n);
    link.dataPos += n;
    if (link.dataPos == link.data.size()) {
      link.data.clear();
      link.dataPos = 0;
    }
    return n;
  }

  size_t write(const uint8_t *bytes, size_t count) override {
    if (fd < 0) return 0;
    if (link.toServer.size() >= outLimit) flush();
    size_t taken = 0;
    while (fd >= 0 && taken < count && link.toServer.size() < outLimit)
      taken += comPortClientDataRun(link, bytes + taken,
                                    std::min(count - taken, outLimit - link.toServer.size()));
    flush();
    return fd < 0 ? 0 : taken;
  }

  // Telnet traffic without data ends the wait early too; the caller waits on.
  bool wait(int timeoutMs) override {
    pump();
    if (dataWaiting()) return true;
    waitReadable(fd, timeoutMs);
    pump();
    return dataWaiting();
  }

  bool waitWritable(int timeoutMs) override {
    if (fd >= 0 && link.toServer.size() >= outLimit) {
      ::waitWritable(fd, timeoutMs);
      flush();
    }
    return fd >= 0 && link.toServer.size() < outLimit;
  }

  uint8_t modemStatus() override {
    pump();
    return fd < 0 ? 0 : uint8_t(link.modemState & 0xF0);
  }

  // Sends only the lines that changed. Nothing waits for the server's
  // answer: ser2net, for one, sends none for DTR and RTS.
  void setControl(uint8_t mcr) override {
    if (fd < 0) return;
    uint8_t changed = uint8_t(mcr ^ lines) | (linesSent ? 0 : 3);
    if (changed & 1)
      comPortClientCommand(link, controlCommand, std::string(1, char(mcr & 1 ? dtrOn : dtrOff)));
    if (changed & 2)
      comPortClientCommand(link, controlCommand, std::string(1, char(mcr & 2 ? rtsOn : rtsOff)));
    lines = mcr & 3;
    linesSent = true;
    flush();
  }

  int descriptor() const override { return fd; }
  bool connected() const override { return fd >= 0; }

  // True when the server closed the connection with a text that says the
  // port is in use (ser2net: "Port already in use"), as it does for a second
  // client while another holds the port.
  bool saidInUse() const { return fd < 0 && link.data.find("in use") != std::string::npos; }

private:
  bool settingsAnswered() const {
    return link.ackBaud >= 0 && link.ackDataSize >= 0 && link.ackParity >= 0 &&
           link.ackStopSize >= 0;
  }

  bool dataWaiting() const { return link.dataPos < link.data.size(); }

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
    link.toServer.clear();
  }

  void flush() {
    std::string &out = link.toServer;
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
    while (fd >= 0 && link.data.size() - link.dataPos < pendingLimit) {
      ssize_t n = recv(fd, chunk, sizeof chunk, 0);
      if (n > 0) {
        comPortClientTakeAll(link, chunk, size_t(n));
      } else {
        if (n == 0 || (errno != EAGAIN && errno != EINTR)) lose();
        break;
      }
    }
    flush();
  }

  int fd;
  ComPortClient link;
  uint8_t lines = 0;
  bool linesSent = false;
};

} // namespace

std::unique_ptr<SerialBackend> openRfc2217Port(const std::string &hostAndPort, long baud,
                                               SerialRefusal &refusal) {
  int fd = connectTo(hostAndPort);
  if (fd < 0) return nullptr;
  auto port = std::make_unique<Rfc2217Port>(fd);
  if (port->setUp(baud)) return port;
  if (port->saidInUse()) refusal = SerialRefusal::busy;
  return nullptr;
}

namespace {

// The count of the n bytes before the first FFh, or n.
size_t runBeforeIac(const uint8_t *bytes, size_t n) {
  const void *found = std::memchr(bytes, IAC, n);
  return found ? size_t(static_cast<const uint8_t *>(found) - bytes) : n;
}

void sendNegotiation(ComPortClient &c, uint8_t verb, uint8_t option) {
  c.toServer += char(IAC);
  c.toServer += char(verb);
  c.toServer += char(option);
}

// Answers the server's WILL/WONT/DO/DONT: binary, suppress-go-ahead and the
// com-port option are accepted, anything else refused. An option already in
// the state asked for gets no answer, so that two sides never loop.
void answerNegotiation(ComPortClient &c, uint8_t v, uint8_t opt) {
  bool wanted = opt == optBinary || opt == optSuppressGoAhead || opt == optComPort;
  if (v == DO) {
    if (!wanted)
      sendNegotiation(c, WONT, opt);
    else if (!c.weWill[opt]) {
      if (!c.askedWill[opt]) sendNegotiation(c, WILL, opt);
      c.weWill[opt] = true;
    }
  } else if (v == DONT) {
    if (opt == optComPort) c.refused = true;
    if (c.weWill[opt]) sendNegotiation(c, WONT, opt);
    c.weWill[opt] = c.askedWill[opt] = false;
  } else if (v == WILL) {
    if (!wanted)
      sendNegotiation(c, DONT, opt);
    else if (!c.theyWill[opt]) {
      if (!c.askedDo[opt]) sendNegotiation(c, DO, opt);
      c.theyWill[opt] = true;
    }
  } else if (v == WONT) {
    if (c.theyWill[opt]) sendNegotiation(c, DONT, opt);
    c.theyWill[opt] = c.askedDo[opt] = false;
  }
}

// A complete com-port subnegotiation of the server: the answers to our
// settings and the modem state; anything else is ignored.
void takeSubnegotiation(ComPortClient &c) {
  const std::string &sub = c.sub;
  if (sub.size() < 3 || uint8_t(sub[0]) != optComPort) return;
  const uint8_t *v = reinterpret_cast<const uint8_t *>(sub.data()) + 2;
  switch (uint8_t(sub[1])) {
  case 100 + setBaudRate:
    if (sub.size() >= 6) c.ackBaud = long(v[0]) << 24 | long(v[1]) << 16 | long(v[2]) << 8 | v[3];
    break;
  case 100 + setDataSize: c.ackDataSize = v[0]; break;
  case 100 + setParity: c.ackParity = v[0]; break;
  case 100 + setStopSize: c.ackStopSize = v[0]; break;
  case 100 + notifyModemState:
    c.modemState = v[0];
    c.modemStateSeen = true;
    break;
  default: break;
  }
}

} // namespace

void comPortClientTake(ComPortClient &c, uint8_t b) {
  switch (c.state) {
  case Data:
    if (b == IAC)
      c.state = Command;
    else
      c.data.push_back(char(b));
    break;
  case Command:
    c.state = Data;
    if (b == IAC)
      c.data.push_back(char(IAC));
    else if (b == SB) {
      c.sub.clear();
      c.state = Sub;
    } else if (b >= WILL) {
      c.verb = b;
      c.state = Option;
    }
    break;
  case Option:
    answerNegotiation(c, c.verb, b);
    c.state = Data;
    break;
  case Sub:
    if (b == IAC)
      c.state = SubCommand;
    else if (c.sub.size() < subLimit)
      c.sub.push_back(char(b));
    break;
  default: // SubCommand
    if (b == IAC) {
      if (c.sub.size() < subLimit) c.sub.push_back(char(IAC));
      c.state = Sub;
    } else {
      if (b == SE) takeSubnegotiation(c);
      c.state = Data;
    }
    break;
  }
}

void comPortClientTakeAll(ComPortClient &c, const uint8_t *bytes, size_t n) {
  for (size_t i = 0; i < n;) {
    if (c.state == Data) {
      size_t run = runBeforeIac(bytes + i, n - i);
      c.data.append(reinterpret_cast<const char *>(bytes + i), run);
      i += run;
      if (i == n) break;
    }
    comPortClientTake(c, bytes[i++]);
  }
}

void comPortClientNegotiate(ComPortClient &c, uint8_t verb, uint8_t option) {
  if (verb == WILL) c.askedWill[option] = true;
  if (verb == DO) c.askedDo[option] = true;
  sendNegotiation(c, verb, option);
}

void comPortClientCommand(ComPortClient &c, uint8_t code, const std::string &value) {
  c.toServer += char(IAC);
  c.toServer += char(SB);
  c.toServer += char(optComPort);
  c.toServer += char(code);
  for (char ch : value) {
    c.toServer += ch;
    if (uint8_t(ch) == IAC) c.toServer += ch;
  }
  c.toServer += char(IAC);
  c.toServer += char(SE);
}

size_t comPortClientDataRun(ComPortClient &c, const uint8_t *bytes, size_t n) {
  size_t run = std::min(n, runBeforeIac(bytes, n) + 1); // the FFh too
  c.toServer.append(reinterpret_cast<const char *>(bytes), run);
  if (run > 0 && bytes[run - 1] == IAC) c.toServer += char(IAC);
  return run;
}
