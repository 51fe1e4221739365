// Sockets, pseudo-terminals, the control port and the loop of the simulator.
#include "tools/netsim/simulator.h"

#include <algorithm>
#include <arpa/inet.h>
#include <cerrno>
#include <cmath>
#include <csignal>
#include <ctime>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <pty.h>
#include <sstream>
#include <sys/inotify.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <termios.h>
#include <unistd.h>

namespace {

// The monotonic clock does not jump when the system time is set, so planned deliveries and paced
// bytes keep their distance. Its values mean nothing as a time of day, which is why writeLog reads
// another clock.
double monotonicNow() {
  timespec ts{};
  clock_gettime(CLOCK_MONOTONIC, &ts);
  return double(ts.tv_sec) + ts.tv_nsec / 1e9;
}

// Does nothing without a log file, which is the state stopSimulator leaves behind.
void writeLog(Simulator &sim, const std::string &line) {
  if (!sim.logFile) return;
  timespec ts{};
  clock_gettime(CLOCK_REALTIME, &ts);
  std::tm local{};
  localtime_r(&ts.tv_sec, &local);
  std::fprintf(sim.logFile, "%02d:%02d:%02d.%03ld %s\n", local.tm_hour, local.tm_min, local.tm_sec,
               ts.tv_nsec / 1000000, line.c_str());
  // Flushed line by line, so the log can be followed live and is complete if the process is
  // killed.
  std::fflush(sim.logFile);
}

void setNonBlocking(int fd) {
  // The flags are read first so that the others stay set.
  fcntl(fd, F_SETFL, fcntl(fd, F_GETFL) | O_NONBLOCK);
}

// A listening socket on 127.0.0.1:port (0: any free); the bound port in `bound`.
int listenOn(int port, int &bound) {
  int fd = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
  if (fd < 0) return -1;
  int yes = 1;
  // Lets a restarted simulator bind the same port while old connections are still in TIME_WAIT.
  setsockopt(fd, SOL_SOCKET, SO_REUSEADDR, &yes, sizeof yes);
  sockaddr_in a{};
  a.sin_family = AF_INET;
  a.sin_port = htons(uint16_t(port));
  a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  socklen_t len = sizeof a;
  // For port 0 the kernel picks the port during bind, and getsockname is what tells which one.
  // bound is written only when all three calls succeed.
  if (bind(fd, reinterpret_cast<sockaddr *>(&a), sizeof a) != 0 || listen(fd, 4) != 0 ||
      getsockname(fd, reinterpret_cast<sockaddr *>(&a), &len) != 0) {
    close(fd);
    return -1;
  }
  bound = ntohs(a.sin_port);
  return fd;
}

// A pseudo-terminal in raw mode, linked at `link`. The simulator keeps the
// slave side open too, so the master never sees a hang-up between programs;
// it watches the slave for programs closing it instead (see readPtyClosed).
bool openPty(StationLine &line, const std::string &link, std::string &error) {
  // A later failure in this function leaves both descriptors in line, where stopSimulator closes
  // them.
  if (openpty(&line.ptyMaster, &line.ptySlave, nullptr, nullptr, nullptr) != 0) {
    error = "cannot create a pseudo-terminal";
    return false;
  }
  termios t{};
  tcgetattr(line.ptySlave, &t);
  // Without raw mode the terminal layer would echo the modem's output back to it and translate CR
  // and LF.
  cfmakeraw(&t);
  tcsetattr(line.ptySlave, TCSANOW, &t);
  setNonBlocking(line.ptyMaster);
  fcntl(line.ptyMaster, F_SETFD, FD_CLOEXEC);
  fcntl(line.ptySlave, F_SETFD, FD_CLOEXEC);
  struct stat st {};
  // lstat looks at the link itself, so a dangling link left by an earlier run is found and
  // replaced. Anything other than a link is refused and left untouched.
  if (lstat(link.c_str(), &st) == 0) {
    if (!S_ISLNK(st.st_mode)) {
      error = link + " exists and is not a link";
      return false;
    }
    unlink(link.c_str());
  }
  const char *name = ttyname(line.ptySlave);
  if (!name || symlink(name, link.c_str()) != 0) {
    error = "cannot link " + link;
    return false;
  }
  // Stored only once the link exists, because stopSimulator removes whatever path stands here.
  line.ptyLink = link;
  // Both kinds of close are watched, since which one arrives depends on whether the program had
  // opened the terminal for writing.
  line.ptyClosed = inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
  if (line.ptyClosed < 0 ||
      inotify_add_watch(line.ptyClosed, name, IN_CLOSE_WRITE | IN_CLOSE_NOWRITE) < 0) {
    error = "cannot watch " + std::string(name);
    return false;
  }
  return true;
}

// Seconds one byte takes on the line: 10 bits at the rate the program set
// (4800 baud until it sets one).
double byteTime(const StationLine &line) {
  // A byte takes about 2.08 ms at 4800 baud and 1.04 ms at 9600.
  return 10.0 / double(line.telnet.baud > 0 ? line.telnet.baud : 4800);
}

// freeAt is the time up to which the wire is used. Without the reset, a wire idle for ten seconds
// would let ten seconds' worth of new bytes cross at once. A wire with bytes waiting keeps its
// schedule.
void wireAdd(PacedWire &w, const std::string &bytes, double now) {
  if (w.bytes.empty() && w.freeAt < now) w.freeAt = now; // an idle wire starts now
  w.bytes += bytes;
}

// The bytes that have crossed the wire by now.
std::string wireTake(PacedWire &w, double now, double byteSeconds) {
  size_t n = 0;
  // With freeAt 5.000, 2 ms a byte and now 5.005, bytes cross at 5.002 and 5.004 and the third
  // waits for 5.006. freeAt moves by whole bytes and not to now, so the odd millisecond counts for
  // the next byte and the rate stays exact however late the loop runs.
  while (n < w.bytes.size() && w.freeAt + byteSeconds <= now) {
    w.freeAt += byteSeconds;
    n++;
  }
  std::string crossed = w.bytes.substr(0, n);
  w.bytes.erase(0, n);
  return crossed;
}

// Seconds until the next byte of a paced line crosses (-1: none waits).
double nextPacedByte(const Simulator &sim, double now) {
  double next = -1;
  for (const StationLine &line : sim.lines)
    for (const PacedWire *w : {&line.toModem, &line.toProgram})
      if (!w->bytes.empty()) {
        // An overdue byte gives 0, as a negative result would mean that none waits.
        double in = std::max(0.0, w->freeAt + byteTime(line) - now);
        if (next < 0 || in < next) next = in;
      }
  return next;
}

// Bytes the program sent reach the modem, at once or paced.
void toModem(Simulator &sim, size_t i, const std::string &bytes, double now) {
  // lines[i] and stations[i] belong together by index throughout this code.
  if (sim.net.stations[i].setup.pace)
    wireAdd(sim.lines[i].toModem, bytes, now);
  else
    stationInput(sim.net, sim.net.stations[i], bytes, now);
}

// The station's line is attached while a program is connected, and always
// when it has a pseudo-terminal (whose users cannot be seen).
void closeClient(Simulator &sim, size_t i, double now) {
  StationLine &line = sim.lines[i];
  close(line.clientFd);
  line.clientFd = -1;
  line.toClient.clear();
  // Bytes still crossing in either direction are dropped, so the next program does not receive the
  // rest of this session.
  line.toModem = line.toProgram = PacedWire{};
  stationAttach(sim.net, sim.net.stations[i], line.ptyMaster >= 0, now);
}

void acceptClient(Simulator &sim, size_t i, double now) {
  StationLine &line = sim.lines[i];
  // The flags are given here because on Linux an accepted socket does not inherit non-blocking
  // mode from the listening one.
  int fd = accept4(line.listenFd, nullptr, nullptr, SOCK_NONBLOCK | SOCK_CLOEXEC);
  if (fd < 0) return;
  if (line.clientFd >= 0) {
    // Turned away with a text, as serial servers do, so the client can tell
    // a port in use from one that is not there.
    static const char inUse[] = "Port already in use\r\n";
    (void)!write(fd, inUse, sizeof inUse - 1);
    writeLog(sim, sim.net.stations[i].identity + " busy: a second connection refused");
    close(fd);
    return;
  }
  line.clientFd = fd;
  // Each client starts with a fresh protocol state, so the baud rate or DTR of the one before does
  // not carry over.
  line.telnet = ComPortServer{};
  line.toClient.clear();
  stationAttach(sim.net, sim.net.stations[i], true, now);
  // Taken after attaching: pumpOutputs reports only what differs from this value.
  line.lastState = stationModemState(sim.net.stations[i]);
}

// lastState is replaced last because the call before needs the old state beside the new one.
// readClient also calls this on request, when nothing may have changed.
void notifyState(StationLine &line, const Station &s) {
  uint8_t state = stationModemState(s);
  line.toClient += comPortModemState(line.telnet, state, line.lastState);
  line.lastState = state;
}

// Decodes the client's bytes in order: data for the modem, DTR switches and
// requests for the modem state.
void readClient(Simulator &sim, size_t i, double now) {
  StationLine &line = sim.lines[i];
  Station &s = sim.net.stations[i];
  uint8_t chunk[4096];
  ssize_t n = recv(line.clientFd, chunk, sizeof chunk, 0);
  // A result of 0 means the client closed the connection. EAGAIN and EINTR are no errors: n stays
  // negative, the loop below does not run and the client is kept.
  if (n == 0 || (n < 0 && errno != EAGAIN && errno != EINTR)) {
    closeClient(sim, i, now);
    return;
  }
  std::string data;
  for (ssize_t k = 0; k < n; k++) {
    int r = comPortTake(line.telnet, chunk[k]);
    if (r >= 0) {
      data += char(r);
      continue;
    }
    if (r == comPortNothing) continue;
    // The data collected so far is passed on before the event is handled, so the order in which
    // the client sent them is kept.
    toModem(sim, i, data, now);
    data.clear();
    if (r == comPortDtrChanged)
      stationDtr(sim.net, s, line.telnet.dtr, now);
    else
      notifyState(line, s);
  }
  toModem(sim, i, data, now);
  // The protocol replies wait in toClient until pumpOutputs sends them in the same round.
  line.toClient += line.telnet.reply;
  line.telnet.reply.clear();
}

// A program closed the pseudo-terminal. A tty has no DTR line that could
// tell the modem, but a port that is let go drops DTR: the modem hangs up,
// so that the next program finds it in command state, as over RFC 2217.
void readPtyClosed(Simulator &sim, size_t i, double now) {
  StationLine &line = sim.lines[i];
  char events[4096];
  bool closed = false;
  while (read(line.ptyClosed, events, sizeof events) > 0) closed = true;
  // Reading until empty folds several closes into one hang-up. While a network client holds the
  // line, a close of the terminal must not hang up its call.
  if (!closed || line.clientFd >= 0) return;
  // The release hangs up, and the line is attached again at once because a station with a
  // pseudo-terminal counts as attached all the time.
  stationAttach(sim.net, sim.net.stations[i], false, now);
  stationAttach(sim.net, sim.net.stations[i], true, now);
}

void readPty(Simulator &sim, size_t i, double now) {
  uint8_t chunk[4096];
  ssize_t n = read(sim.lines[i].ptyMaster, chunk, sizeof chunk);
  if (n > 0) toModem(sim, i, std::string(reinterpret_cast<char *>(chunk), size_t(n)), now);
}

// Moves every station's output to its line and notifies modem-line changes.
void pumpOutputs(Simulator &sim, double now) {
  for (size_t i = 0; i < sim.lines.size(); i++) {
    StationLine &line = sim.lines[i];
    Station &s = sim.net.stations[i];
    std::string out;
    if (s.setup.pace) {
      // wireTake has to run even when the station has no new output, since bytes queued in earlier
      // rounds may be due now.
      wireAdd(line.toProgram, s.output, now);
      out = wireTake(line.toProgram, now, byteTime(line));
    } else {
      out = s.output;
    }
    // Cleared whether or not a program is connected, so what the modem says to an empty line does
    // not pile up for the next one.
    s.output.clear();
    if (!out.empty()) {
      if (line.clientFd >= 0) line.toClient += comPortData(out);
      // EAGAIN is not logged: it only means that nobody reads the terminal and its buffer is full.
      if (line.ptyMaster >= 0 && write(line.ptyMaster, out.data(), out.size()) < 0 &&
          errno != EAGAIN)
        writeLog(sim, s.identity + " pseudo-terminal write failed");
    }
    // Queued after the data, so the client reads the modem's output before the change of lines
    // that came with it.
    if (line.clientFd >= 0 && stationModemState(s) != line.lastState) notifyState(line, s);
    // closeClient sets clientFd to -1 and the break leaves the loop. What the socket does not take
    // now stays in toClient, which makes runSimulatorOnce wait for POLLOUT.
    while (line.clientFd >= 0 && !line.toClient.empty()) {
      // MSG_NOSIGNAL turns a lost client into an error return instead of a SIGPIPE that would end
      // the process.
      ssize_t n = send(line.clientFd, line.toClient.data(), line.toClient.size(), MSG_NOSIGNAL);
      if (n > 0) {
        line.toClient.erase(0, size_t(n));
      } else {
        if (n < 0 && errno != EAGAIN && errno != EINTR) closeClient(sim, i, now);
        break;
      }
    }
  }
}

void serveControl(Simulator &sim, ControlClient &c) {
  char chunk[1024];
  ssize_t n = recv(c.fd, chunk, sizeof chunk, 0);
  if (n == 0 || (n < 0 && errno != EAGAIN && errno != EINTR)) {
    close(c.fd);
    // Only marked here: the caller is looping over the list, and runSimulatorOnce removes marked
    // clients at the end of its round.
    c.fd = -1;
    return;
  }
  if (n > 0) c.input.append(chunk, size_t(n));
  // One read may bring several commands or part of one. From "status\r\nsig" this runs "status"
  // and keeps "sig" for the next read.
  for (size_t end; (end = c.input.find('\n')) != std::string::npos;) {
    std::string line = c.input.substr(0, end);
    c.input.erase(0, end + 1);
    if (!line.empty() && line.back() == '\r') line.pop_back();
    c.output += simulatorControl(sim, line);
  }
  // Only an unfinished line is left here. Dropping it beyond 4096 bytes keeps a client that sends
  // no line end from filling memory.
  if (c.input.size() > 4096) c.input.clear();
}

void flushControl(ControlClient &c) {
  if (c.fd < 0 || c.output.empty()) return;
  ssize_t n = send(c.fd, c.output.data(), c.output.size(), MSG_NOSIGNAL);
  if (n > 0)
    c.output.erase(0, size_t(n));
  else if (n < 0 && errno != EAGAIN && errno != EINTR) {
    close(c.fd);
    c.fd = -1;
  }
}

bool switchValue(const std::string &word, bool &on) {
  if (word == "on")
    on = true;
  else if (word == "off")
    on = false;
  else
    return false;
  return true;
}

} // namespace

// On failure, what was opened so far stays in sim, where stopSimulator finds and closes it.
bool startSimulator(Simulator &sim, const SimOptions &options, std::string &error) {
  sim.stopping = false;
  // Non-blocking at both ends: the drain loop in runSimulatorOnce ends when the pipe is empty, and
  // wakeSimulator cannot hang on a full one.
  if (pipe2(sim.wakePipe, O_NONBLOCK | O_CLOEXEC) != 0) {
    error = "cannot create a pipe";
    return false;
  }
  sim.logFile = stderr;
  if (!options.logFile.empty()) {
    sim.logFile = std::fopen(options.logFile.c_str(), "a");
    if (!sim.logFile) {
      error = "cannot write " + options.logFile;
      return false;
    }
    // Marks the file as one to close, since stderr must stay open after stopSimulator.
    sim.ownLogFile = true;
  }
  // Set before buildNetwork so that its messages have somewhere to go. The function holds a
  // reference to sim, so sim must stay where it is as long as the network may log.
  sim.net.log = [&sim](const std::string &line) { writeLog(sim, line); };
  buildNetwork(sim.net, options);
  // Scripted stations get an entry too, although it stays unused, so that one index serves both
  // lists.
  sim.lines.assign(sim.net.stations.size(), StationLine{});
  double now = monotonicNow();
  for (size_t i = 0; i < sim.lines.size(); i++) {
    const StationSetup &setup = sim.net.stations[i].setup;
    StationLine &line = sim.lines[i];
    if (scriptedStation(setup)) continue;
    if (setup.port >= 0 && (line.listenFd = listenOn(setup.port, line.port)) < 0) {
      error = "cannot listen on 127.0.0.1:" + std::to_string(setup.port);
      return false;
    }
    if (!setup.ptyLink.empty()) {
      if (!openPty(line, setup.ptyLink, error)) return false;
      stationAttach(sim.net, sim.net.stations[i], true, now);
    }
  }
  if (options.controlPort >= 0 &&
      (sim.controlFd = listenOn(options.controlPort, sim.controlPort)) < 0) {
    error = "cannot listen on 127.0.0.1:" + std::to_string(options.controlPort);
    return false;
  }
  writeLog(sim, "simulator started with " + std::to_string(sim.lines.size()) + " station(s)");
  return true;
}

// Prints the ports really bound, so a script that asked for port 0 can learn them here. It
// therefore has to run after startSimulator.
std::string simulatorReadyText(const Simulator &sim) {
  std::string text;
  for (size_t i = 0; i < sim.lines.size(); i++) {
    const Station &s = sim.net.stations[i];
    text += "station " + s.setup.address;
    if (s.setup.echo) text += " echo";
    if (s.setup.gateway) text += " gateway " + s.setup.gatewayDir;
    if (sim.lines[i].listenFd >= 0)
      text += " rfc2217://127.0.0.1:" + std::to_string(sim.lines[i].port);
    if (!sim.lines[i].ptyLink.empty()) text += " pty " + sim.lines[i].ptyLink;
    text += "\n";
  }
  if (sim.controlFd >= 0) text += "control 127.0.0.1:" + std::to_string(sim.controlPort) + "\n";
  return text + "ready\n";
}

// One round: wait, take input, run what is due, write output. A false return means that the caller
// should leave its loop.
bool runSimulatorOnce(Simulator &sim, int maxWaitMs) {
  if (sim.stopping) return false;
  std::vector<pollfd> fds;
  fds.push_back({sim.wakePipe[0], POLLIN, 0});
  if (sim.controlFd >= 0) fds.push_back({sim.controlFd, POLLIN, 0});
  // POLLOUT is asked for only while output waits. A socket is writable nearly all the time, so
  // asking always would make poll return at once and the loop spin.
  for (const ControlClient &c : sim.controls)
    fds.push_back({c.fd, short(POLLIN | (c.output.empty() ? 0 : POLLOUT)), 0});
  for (const StationLine &line : sim.lines) {
    if (line.listenFd >= 0) fds.push_back({line.listenFd, POLLIN, 0});
    if (line.clientFd >= 0)
      fds.push_back({line.clientFd, short(POLLIN | (line.toClient.empty() ? 0 : POLLOUT)), 0});
    if (line.ptyMaster >= 0) fds.push_back({line.ptyMaster, POLLIN, 0});
    if (line.ptyClosed >= 0) fds.push_back({line.ptyClosed, POLLIN, 0});
  }
  double next = networkNextEvent(sim.net, monotonicNow());
  double paced = nextPacedByte(sim, monotonicNow());
  if (paced >= 0 && (next < 0 || paced < next)) next = paced;
  // Rounded up: an event due in 0.4 ms waits 1 ms, where cutting off to 0 would spin until it is
  // due.
  int timeout = next < 0 ? -1 : int(std::ceil(next * 1000));
  // A negative maxWaitMs sets no limit. Otherwise it also bounds an endless wait: with 100 and an
  // event in 2.5 s the wait is 100 ms.
  if (maxWaitMs >= 0 && (timeout < 0 || maxWaitMs < timeout)) timeout = maxWaitMs;
  // After a signal the round goes on with all revents still 0, so no descriptor is read but timed
  // work is done.
  if (poll(fds.data(), fds.size(), timeout) < 0 && errno != EINTR) return false;

  double now = monotonicNow();
  auto ready = [&](int fd) {
    // Hang-ups and errors count as ready, because the read that follows is what notices the end of
    // a connection. POLLOUT is not tested, as output is tried in each round anyway.
    for (const pollfd &p : fds)
      if (p.fd == fd) return (p.revents & (POLLIN | POLLHUP | POLLERR)) != 0;
    return false;
  };
  if (ready(sim.wakePipe[0])) {
    char drain[64];
    while (read(sim.wakePipe[0], drain, sizeof drain) > 0) {
    }
    sim.stopping = true;
    return false;
  }
  if (sim.controlFd >= 0 && ready(sim.controlFd)) {
    int fd = accept4(sim.controlFd, nullptr, nullptr, SOCK_NONBLOCK | SOCK_CLOEXEC);
    if (fd >= 0) sim.controls.push_back({fd, "", ""});
  }
  for (ControlClient &c : sim.controls)
    if (ready(c.fd)) serveControl(sim, c);
  for (size_t i = 0; i < sim.lines.size(); i++) {
    StationLine &line = sim.lines[i];
    // The old client first: a program that ended just before the next one
    // connects has released the line by then.
    if (line.clientFd >= 0 && ready(line.clientFd)) readClient(sim, i, now);
    if (line.listenFd >= 0 && ready(line.listenFd)) acceptClient(sim, i, now);
    // A close before what the next program wrote.
    if (line.ptyClosed >= 0 && ready(line.ptyClosed)) readPtyClosed(sim, i, now);
    if (line.ptyMaster >= 0 && ready(line.ptyMaster)) readPty(sim, i, now);
  }
  // Bytes read above started on the wire at now, so they cross in a later round. An unpaced line
  // has nothing on this wire.
  for (size_t i = 0; i < sim.lines.size(); i++) {
    std::string crossed = wireTake(sim.lines[i].toModem, now, byteTime(sim.lines[i]));
    if (!crossed.empty()) stationInput(sim.net, sim.net.stations[i], crossed, now);
  }
  // Time runs after the input and before the output, so what it produces leaves in this same
  // round.
  networkTick(sim.net, now);
  pumpOutputs(sim, now);
  for (ControlClient &c : sim.controls) flushControl(c);
  std::erase_if(sim.controls, [](const ControlClient &c) { return c.fd < 0; });
  // Tested after the flush, so the "ok" to a quit command is sent before the loop ends.
  return !sim.stopping;
}

// This ends the run and not just the wait, since runSimulatorOnce sets stopping when the pipe is
// readable. It only calls write, which is allowed in a signal handler.
void wakeSimulator(Simulator &sim) {
  char b = 1;
  if (sim.wakePipe[1] >= 0 && write(sim.wakePipe[1], &b, 1) < 0) {
    // the pipe is full: a wake-up is already waiting
  }
}

void stopSimulator(Simulator &sim) {
  for (StationLine &line : sim.lines) {
    for (int fd : {line.listenFd, line.clientFd, line.ptyMaster, line.ptySlave, line.ptyClosed})
      if (fd >= 0) close(fd);
    if (!line.ptyLink.empty()) unlink(line.ptyLink.c_str());
    line = StationLine{};
  }
  for (ControlClient &c : sim.controls) close(c.fd);
  sim.controls.clear();
  if (sim.controlFd >= 0) close(sim.controlFd);
  sim.controlFd = -1;
  for (int &fd : sim.wakePipe) {
    if (fd >= 0) close(fd);
    fd = -1;
  }
  // Logged before the file is closed. Clearing logFile afterwards makes later calls of writeLog do
  // nothing.
  if (sim.logFile) writeLog(sim, "simulator stopped");
  if (sim.ownLogFile) std::fclose(sim.logFile);
  sim.logFile = nullptr;
  sim.ownLogFile = false;
}

// Each answer ends with a line "ok" or "error: ...", so a client can tell where a longer status
// text stops. An empty line gets no answer.
std::string simulatorControl(Simulator &sim, const std::string &line) {
  std::istringstream in(line);
  std::string command, name, value;
  in >> command >> name >> value;
  if (command.empty()) return "";
  writeLog(sim, "control: " + line);
  if (command == "status") {
    std::string text;
    // cts shows the setting only, so a CTS fault, kept in ctsHeldOff, does not appear here.
    for (const Station &s : sim.net.stations)
      text += s.setup.address + " attached=" + std::to_string(s.attached) +
              " online=" + std::to_string(s.online) + " carrier=" + std::to_string(s.carrier) +
              " cts=" + std::to_string(!s.setup.ctsOff) +
              " signal=" + std::to_string(s.setup.signal) +
              " held=" + std::to_string(s.held.size()) + "\n";
    return text + "ok\n";
  }
  if (command == "quit") {
    sim.stopping = true;
    return "ok\n";
  }
  // status and quit are handled before this because they name no station. An unknown command with
  // an unknown name is answered with the station error.
  Station *s = findStation(sim.net, name);
  if (!s) return "error: no station " + name + "\n";
  bool on = false;
  double now = monotonicNow();
  if (command == "signal") {
    char *end = nullptr;
    long v = std::strtol(value.c_str(), &end, 10);
    if (value.empty() || *end || v < 0 || v > 255) return "error: signal 0-255\n";
    s->setup.signal = int(v);
  } else if (command == "cts" && switchValue(value, on)) {
    s->setup.ctsOff = !on;
  } else if (command == "carrier" && switchValue(value, on)) {
    stationForceCarrier(sim.net, *s, on, now);
  } else {
    // Also reached when cts or carrier comes with a word other than on or off.
    return "error: unknown command\n";
  }
  return "ok\n";
}
