// Speed of framing and parsing. Framing: a 1 MB file goes out through sendJob
// to the tests' in-process port (the program's own work), and over a
// pseudo-terminal (the tty backend) and over RFC 2217 to a peer thread that
// keeps every byte (with the system's cost of the device). Parsing: the
// packets of a 1 MB message come in the same three ways and receivePacket
// and decodeEscapes take them apart. The anchor, timed in the same run, is a
// plain escape-and-split (and split-and-unescape) in memory; the bytes on the
// line must equal its output, and the decoded data the file.
//
// Usage: link_bench [--smoke]   (--smoke: 64 KB, and the bytes are still checked)
#include <atomic>
#include <cerrno>
#include <cstring>
#include <netinet/in.h>
#include <poll.h>
#include <pty.h>
#include <sys/socket.h>
#include <thread>
#include <unistd.h>

#include "bench/benchutil.h"
#include "link/incoming.h"
#include "link/outgoing.h"
#include "link/serial.h"
#include "platform/clock.h"
#include "platform/serialhost.h"
#include "tests/support/files.h"
#include "tools/netsim/comport.h"

namespace {

const char *program = "link_bench";
const std::string destination = "0D0E0F56CD78EF";

// The virtual clock at a fixed moment, so that every header is the same
// (the listening after each packet moves the clock on).
void fixClock() {
  hostClockSet({2025, 12, 24, 12, 0, 0});
}

bool isControl(char c) {
  return c == SOH || c == STX || c == ETX || c == DLE;
}

// The packets of one item, made the plain way: escape everything, then cut.
std::string plainFrame(const std::string &header, const std::string &start,
                       const std::string &data) {
  std::string stream = start;
  stream.reserve(start.size() + data.size() + data.size() / 32 + 1);
  for (char c : data) {
    if (isControl(c)) {
      stream += DLE;
      stream += char(c + 0x20);
    } else {
      stream += c;
    }
  }
  stream += ETX;
  const size_t limit = size_t(maxPacketLength) - header.size();
  std::string out;
  out.reserve(stream.size() + (stream.size() / (limit - 2) + 1) * (header.size() + 1));
  size_t pos = 0;
  while (stream.size() - pos >= limit) {
    size_t n = stream[pos + limit - 2] == DLE ? limit - 1 : limit;
    out += header;
    out.append(stream, pos, n - 1);
    out += SOH;
    pos += n - 1;
  }
  out += header;
  out.append(stream, pos, std::string::npos);
  return out;
}

// The data of every packet of a stream, unescaped and joined (STX dropped).
std::string plainUnframe(const std::string &packets) {
  std::string out;
  out.reserve(packets.size());
  size_t i = 0;
  while (i < packets.size()) {
    i = packets.find(CR, i) + 1; // sender "/" recipient CR
    i += 8;                      // the time field and its CR
    for (; i < packets.size(); i++) {
      char c = packets[i];
      if (c == SOH || c == ETX) break;
      if (c == DLE && i + 1 < packets.size())
        out += char(packets[++i] - 0x20);
      else if (c != STX)
        out += c;
    }
    i++;
  }
  return out;
}

// The peer at the far end of the line: a pseudo-terminal master or a
// socket of the RFC 2217 server, served by a thread. It collects what the
// program sends until it has `expected` bytes, or sends `toSend` and keeps
// the line open until it is finished.
class Peer {
public:
  virtual ~Peer() = default;
  virtual bool ready() const = 0;
  virtual std::string device() const = 0; // CORVANEL_COM1 for the program
  void run(size_t expected, const std::string &toSend) {
    want = expected;
    sending = toSend;
    received.clear();
    done = collected = go = false;
    worker = std::thread([this] { serve(); });
  }
  // Waits up to 5 s for the expected bytes, ends the thread, returns what came.
  std::string finish() {
    for (double end = bench::now() + 5; want > 0 && !collected && bench::now() < end;) usleep(1000);
    done = true;
    if (worker.joinable()) worker.join();
    return received;
  }

protected:
  virtual void serve() = 0;
  bool serving() {
    if (want > 0 && received.size() >= want) collected = true;
    return !done && !collected;
  }
  size_t want = 0;
  std::string sending, received;
  std::atomic<bool> done{false}, collected{false};

public:
  std::atomic<bool> go{false}; // the program's port is open: sending may begin
  std::thread worker;
};

class PtyPeer : public Peer {
public:
  PtyPeer() {
    if (openpty(&master, &slave, nullptr, nullptr, nullptr) == 0) name = ttyname(slave);
  }
  ~PtyPeer() override {
    finish();
    if (master >= 0) close(master), close(slave);
  }
  bool ready() const override { return !name.empty(); }
  std::string device() const override { return name; }

private:
  void serve() override {
    char chunk[65536];
    size_t sent = 0;
    while (serving()) {
      bool more = go && sent < sending.size();
      pollfd p{master, short(POLLIN | (more ? POLLOUT : 0)), 0};
      if (poll(&p, 1, 50) <= 0) continue;
      if (p.revents & POLLIN) {
        ssize_t n = read(master, chunk, sizeof chunk);
        if (n > 0) received.append(chunk, size_t(n));
      }
      if ((p.revents & POLLOUT) && more) {
        ssize_t n =
            write(master, sending.data() + sent, std::min<size_t>(4096, sending.size() - sent));
        if (n > 0) sent += size_t(n);
      }
    }
  }
  int master = -1, slave = -1;
  std::string name;
};

// One client of a small RFC 2217 server on 127.0.0.1: answers the settings,
// reports CTS, DSR and DCD on, and sends its data once the client has asked
// for the modem state (the end of its set-up).
class Rfc2217Peer : public Peer {
public:
  Rfc2217Peer() {
    listener = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t len = sizeof a;
    if (bind(listener, reinterpret_cast<sockaddr *>(&a), sizeof a) == 0 &&
        listen(listener, 1) == 0 &&
        getsockname(listener, reinterpret_cast<sockaddr *>(&a), &len) == 0)
      port = ntohs(a.sin_port);
  }
  ~Rfc2217Peer() override {
    finish();
    close(listener);
  }
  bool ready() const override { return port > 0; }
  std::string device() const override { return "rfc2217://127.0.0.1:" + std::to_string(port); }

private:
  void serve() override {
    int fd = accept(listener, nullptr, nullptr);
    if (fd < 0) return;
    ComPortServer server;
    std::string out, data = comPortData(sending);
    bool setUp = false;
    char chunk[65536];
    size_t sent = 0;
    while (serving()) {
      bool more = !out.empty() || (go && setUp && sent < data.size());
      pollfd p{fd, short(POLLIN | (more ? POLLOUT : 0)), 0};
      if (poll(&p, 1, 50) <= 0) continue;
      if (p.revents & POLLIN) {
        ssize_t n = recv(fd, chunk, sizeof chunk, 0);
        if (n <= 0) break;
        for (ssize_t i = 0; i < n; i++) {
          int r = comPortTake(server, uint8_t(chunk[i]));
          if (r >= 0) received += char(r);
          if (r == comPortStateWanted) {
            out += comPortModemState(server, 0xB0, 0);
            setUp = true;
          }
        }
        out += server.reply;
        server.reply.clear();
      }
      if (!out.empty()) {
        ssize_t n = send(fd, out.data(), out.size(), MSG_NOSIGNAL);
        if (n > 0) out.erase(0, size_t(n));
      } else if (go && setUp && sent < data.size()) {
        ssize_t n =
            send(fd, data.data() + sent, std::min<size_t>(65536, data.size() - sent), MSG_NOSIGNAL);
        if (n > 0) sent += size_t(n);
      }
    }
    close(fd);
  }
  int listener = -1, port = 0;
};

// Frames the file through the peer's line: MB/s of sendJob, and whether the
// bytes on the line are the plain framing's.
bool frameThrough(Peer &peer, const std::string &expected, size_t fileSize, double &mbps) {
  setenv("CORVANEL_COM1", peer.device().c_str(), 1);
  peer.run(expected.size(), "");
  fixClock(); // the listening after each packet ends at once
  serialDriver = SerialDriver{};
  if (openSerialPort(1, 4800) == 0) {
    peer.finish();
    return bench::fail(program, "cannot open " + peer.device());
  }
  int status = 0;
  double seconds = bench::timed([&] { status = sendJob(destination, "C:\\DATA.BIN"); });
  std::string got = peer.finish();
  closeSerialPort();
  mbps = double(fileSize) / seconds / 1e6;
  if (status != 0) return bench::fail(program, "sendJob failed on " + peer.device());
  if (got != expected)
    return bench::fail(program, "the bytes on the line differ from the plain framing (" +
                                    std::to_string(got.size()) + " of " +
                                    std::to_string(expected.size()) + ")");
  return true;
}

// Parses the packets the peer sends: MB/s of receivePacket and decodeEscapes,
// and whether the data comes out whole.
bool parseThrough(Peer &peer, const std::string &packets, size_t count, const std::string &data,
                  double &mbps) {
  setenv("CORVANEL_COM1", peer.device().c_str(), 1);
  hostClockSetVirtual(false); // real waits: the peer's bytes come from another thread
  serialDriver = SerialDriver{};
  peer.run(0, packets);
  if (openSerialPort(1, 4800) == 0) {
    peer.finish();
    return bench::fail(program, "cannot open " + peer.device());
  }
  peer.go = true;
  std::string decoded;
  decoded.reserve(data.size());
  size_t got = 0;
  double seconds = bench::timed([&] {
    for (; got < count; got++) {
      if (receivePacket() <= 0) break;
      decoded += decodeEscapes(receivedPacket.data);
    }
  });
  closeSerialPort();
  peer.finish();
  mbps = double(data.size()) / seconds / 1e6;
  if (got != count || decoded != data)
    return bench::fail(program, "parsing lost data on " + peer.device() + " (" +
                                    std::to_string(got) + " of " + std::to_string(count) +
                                    " packets)");
  return true;
}

// The same through the tests' in-process port: the program's own work
// (framing, driver, notices, the listening after each packet) without the
// system's cost of a device.
bool frameInProcess(const std::string &expected, size_t fileSize, double &mbps) {
  ScriptedPort port;
  port.written.reserve(expected.size());
  hostSerialUseScripted(&port);
  fixClock();
  serialDriver = SerialDriver{};
  openSerialPort(1, 4800);
  int status = 0;
  double seconds = bench::timed([&] { status = sendJob(destination, "C:\\DATA.BIN"); });
  closeSerialPort();
  hostSerialUseScripted(nullptr);
  mbps = double(fileSize) / seconds / 1e6;
  if (status != 0 || port.written != expected)
    return bench::fail(program, "in-process framing differs from the plain framing");
  return true;
}

// Each packet is handed to the in-process port as it comes, as a UART would.
bool parseInProcess(const std::vector<std::string> &packets, const std::string &data,
                    double &mbps) {
  ScriptedPort port;
  hostSerialUseScripted(&port);
  hostClockSetVirtual(true);
  serialDriver = SerialDriver{};
  openSerialPort(1, 4800);
  std::string decoded;
  decoded.reserve(data.size());
  double seconds = bench::timed([&] {
    for (const std::string &p : packets) {
      port.incoming = p;
      if (receivePacket() <= 0) break;
      decoded += decodeEscapes(receivedPacket.data);
    }
  });
  closeSerialPort();
  hostSerialUseScripted(nullptr);
  mbps = double(data.size()) / seconds / 1e6;
  if (decoded != data) return bench::fail(program, "in-process parsing lost data");
  return true;
}

// The packets of a stream: each is a header and runs to its SOH or ETX (the
// header's time field may hold those byte values, the escaped data never).
std::vector<std::string> packetsOf(const std::string &stream, size_t headerLength) {
  std::vector<std::string> out;
  for (size_t at = 0; at < stream.size();) {
    size_t end = stream.find_first_of(std::string{SOH, ETX}, at + headerLength);
    if (end == std::string::npos) end = stream.size() - 1;
    out.push_back(stream.substr(at, end + 1 - at));
    at = end + 1;
  }
  return out;
}

} // namespace

int main(int argc, char **argv) {
  bool smoke = argc > 1 && std::string(argv[1]) == "--smoke";
  size_t size = smoke ? 64 * 1024 : 1024 * 1024;
  std::string home = bench::startHome();
  setenv("CORVANEL_LOCK_DIR", home.c_str(), 1);
  config.comPort = 1;
  fixClock();
  std::string data = bench::sampleBytes(size);
  writeDosFile("C:\\DATA.BIN", data);
  std::string header = buildHeader(destination);
  std::string start = std::string(1, STX) + "\\DATA.BIN" + CR;
  // The plain way, timed over several rounds for a steady figure.
  const int rounds = smoke ? 2 : 20;
  std::string expected;
  double frameSeconds = bench::timed([&] {
                          for (int i = 0; i < rounds; i++)
                            expected = plainFrame(header, start, data);
                        }) /
                        rounds;
  std::string whole = start.substr(1) + data, unframed;
  double unframeSeconds = bench::timed([&] {
                            for (int i = 0; i < rounds; i++) unframed = plainUnframe(expected);
                          }) /
                          rounds;
  bool ok = unframed == whole || bench::fail(program, "the plain unframing is wrong");
  std::vector<std::string> packetList = packetsOf(expected, header.size());
  size_t packets = packetList.size();
  double mbps = 0;
  if (frameInProcess(expected, size, mbps))
    bench::result("framing.process", mbps, double(size) / frameSeconds / 1e6);
  else
    ok = false;
  if (parseInProcess(packetList, whole, mbps))
    bench::result("parsing.process", mbps, double(whole.size()) / unframeSeconds / 1e6);
  else
    ok = false;

  PtyPeer pty;
  Rfc2217Peer net;
  struct Line {
    const char *framing, *parsing;
    Peer &peer;
  } lines[] = {{"framing.tty", "parsing.tty", pty}, {"framing.rfc2217", "parsing.rfc2217", net}};
  for (Line &l : lines) {
    if (!l.peer.ready()) {
      bench::skip(l.framing, "no pseudo-terminal or socket here");
      continue;
    }
    if (frameThrough(l.peer, expected, size, mbps))
      bench::result(l.framing, mbps, double(size) / frameSeconds / 1e6);
    else
      ok = false;
    if (parseThrough(l.peer, expected, packets, whole, mbps))
      bench::result(l.parsing, mbps, double(whole.size()) / unframeSeconds / 1e6);
    else
      ok = false;
  }
  bench::removeTree(home);
  return ok ? 0 : 1;
}
