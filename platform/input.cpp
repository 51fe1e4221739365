// The event queue shared by the terminal reader and the headless feeding, the
// mouse state, and the program's one blocking wait: poll on the terminal, the
// resize pipe and the serial descriptor with the caller's time-out.
#include "platform/input.h"

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <csignal>
#include <deque>
#include <fcntl.h>
#include <poll.h>
#include <time.h>
#include <unistd.h>

#include "platform/clock.h"
#include "platform/terminal.h"
#include "platform/video.h"

namespace {

constexpr double escapeWait = 0.025; // how long a lone ESC waits for its sequence
// For this long after the terminal was found empty it is not asked again: the
// key loop looks for more input several times per key before it draws.
constexpr double quietLook = 0.001;
// The terminal is read no further while this many events wait: a paste of
// any length then costs no more memory, as the terminal holds the rest back.
constexpr size_t queueBound = 4096;

// A queued event; headless clicks carry the left button's state after them,
// which applies when the event is taken (-1: leave it).
struct Queued {
  HostEvent ev;
  int heldAfter = -1;
};

struct InputState {
  bool unattended = false;
  bool terminalUsed = false; // the unattended run started on a terminal
  int wake[2] = {-1, -1};    // written by the end signals, so that a wait returns
  std::deque<Queued> queue;
  std::string pending;     // terminal bytes that end in an incomplete sequence
  double pendingSince = 0; // when they arrived
  double emptyAt = 0;      // when the terminal was last found to have nothing more
  bool leftHeld = false;
  int mouseRow = 0, mouseCol = 0;
  int watched = -1;
  bool (*probe)() = nullptr;
};
InputState state;

volatile sig_atomic_t endSignal = 0; // the signal that asked an unattended run to end

extern "C" void onEndRequest(int sig) {
  int saved = errno;
  endSignal = sig;
  if (state.wake[1] >= 0) (void)!write(state.wake[1], "", 1);
  errno = saved;
}

const std::string escapeKey = "\x1b";

// The terminal has gone: the run goes on headless and ends.
void terminalGone() {
  endSignal = SIGHUP;
  videoTerminalGone();
}

// In a run asked to end: drops a terminal that has hung up and returns true.
bool endPending() {
  if (!endSignal) return false;
  if (endSignal == SIGHUP) videoTerminalGone();
  return true;
}

double monotonicSeconds() {
  timespec ts;
  clock_gettime(CLOCK_MONOTONIC, &ts);
  return double(ts.tv_sec) + double(ts.tv_nsec) / 1e9;
}

void push(HostEvent::Kind kind, const std::string &key, int row = 0, int col = 0,
          int heldAfter = -1) {
  Queued q;
  q.ev.kind = kind;
  q.ev.key = key;
  q.ev.row = row;
  q.ev.col = col;
  q.heldAfter = heldAfter;
  state.queue.push_back(q);
}

// Applies one parsed terminal event: mouse reports move the pointer and set the
// button state at once; keys, presses and wheel turns are queued.
// Mouse events keep the pointer inside the 80 columns and the lines of the
// text mode (a terminal may be larger); a press or turn outside them is dropped.
// While the terminal is too small for the text mode it shows only the request
// to enlarge it: keys and clicks then go nowhere, as the user cannot see where;
// only Esc still closes a window (on 24 rows the editor then takes them).
void takeEvent(const HostEvent &ev) {
  bool esc = ev.kind == HostEvent::Key && ev.key == "\x1b";
  if (!esc && !videoLinesAvailable(videoLines())) return;
  bool press = ev.kind == HostEvent::LeftPress || ev.kind == HostEvent::RightPress ||
               ev.kind == HostEvent::Wheel;
  if (press || ev.kind == HostEvent::Pointer) {
    state.mouseRow = std::min(ev.row, videoLines() - 1);
    state.mouseCol = std::min(ev.col, screenColumns - 1);
    if (ev.leftHeld >= 0) state.leftHeld = ev.leftHeld == 1;
  }
  bool outside = ev.row >= videoLines() || ev.col >= screenColumns;
  if (ev.kind == HostEvent::Key || (press && !outside)) state.queue.push_back({ev, -1});
}

// True when fd (if any) becomes readable within ms (-1: no limit).
bool readable(int fd, int ms) {
  pollfd p{fd, POLLIN, 0};
  return poll(&p, 1, ms) > 0 && (p.revents & POLLIN);
}

// Reads what the terminal has without blocking (`readable`: a poll has just
// said that it has something). A read that does not fill the buffer has
// taken everything. A terminal that has gone (hang-up, read error) asks the
// run to end as SIGHUP does: it goes on without the terminal and ends.
void readTerminal(bool readable) {
  int fd = terminalInputFd();
  if (fd < 0 || state.queue.size() >= queueBound) return;
  if (!readable && monotonicSeconds() - state.emptyAt < quietLook) return;
  for (;;) {
    pollfd p{fd, POLLIN, 0};
    if (!readable && poll(&p, 1, 0) <= 0) {
      state.emptyAt = monotonicSeconds();
      return;
    }
    char buf[4096];
    ssize_t n = readable || (p.revents & POLLIN) ? read(fd, buf, sizeof buf) : 0;
    if (n < 0 && (errno == EINTR || errno == EAGAIN)) return;
    if (n <= 0) {
      terminalGone();
      return;
    }
    hostTakeTerminalBytes(std::string(buf, size_t(n)), false);
    if (!state.pending.empty()) state.pendingSince = monotonicSeconds();
    if (size_t(n) < sizeof buf) {
      state.emptyAt = monotonicSeconds();
      return;
    }
    if (state.queue.size() >= queueBound) return;
    readable = false;
  }
}

// Reads the terminal and ends an incomplete sequence that has waited long enough.
void pumpTerminal(bool readable = false) {
  if (videoHeadless()) return;
  readTerminal(readable);
  if (!state.pending.empty() && monotonicSeconds() - state.pendingSince >= escapeWait)
    hostTakeTerminalBytes("", true);
}

// `watched`: the descriptor that wakes the wait besides the input (-1: none);
// `child`: it is a child's pidfd, which the virtual clock does not move.
bool headlessWait(int timeoutMs, int watched, bool child) {
  if (!state.queue.empty()) return true;
  bool probe = state.probe != nullptr; // the tests' input hook: asked for every wait
  if (probe && state.probe()) return true;
  if (watched >= 0 && readable(watched, 0)) return true;
  if (timeoutMs < 0 && !child) {
    if (!state.unattended) throw HeadlessInputExhausted{};
    push(HostEvent::Key, escapeKey);
    return true;
  }
  if (hostClockVirtual() && !child) {
    hostClockAdvance(timeoutMs / 1000.0);
    return false;
  }
  pollfd fds[2] = {{watched, POLLIN, 0}, {state.wake[0], POLLIN, 0}};
  bool ready = poll(fds, 2, timeoutMs) > 0 && (fds[0].revents & POLLIN);
  return ready || (probe && state.probe());
}

// Milliseconds poll may block: up to the deadline (none when unlimited), and
// no longer than a pending ESC still waits for the rest of its sequence.
int pollMs(double deadline, bool limited) {
  double now = monotonicSeconds(), limit = limited ? deadline - now : INFINITY;
  if (!state.pending.empty()) limit = std::min(limit, state.pendingSince + escapeWait - now);
  return std::isinf(limit) ? -1 : std::max(0, msCovering(limit));
}

// `watched` as for headlessWait.
bool terminalWait(int timeoutMs, int watched) {
  double deadline = monotonicSeconds() + timeoutMs / 1000.0;
  bool held = state.leftHeld;
  int row = state.mouseRow, col = state.mouseCol;
  for (bool readable = false;;) {
    pumpTerminal(readable);
    if (!state.queue.empty() || held != state.leftHeld || row != state.mouseRow ||
        col != state.mouseCol || endPending())
      return true;
    pollfd fds[4] = {{terminalInputFd(), POLLIN, 0},
                     {terminalWakeFd(), POLLIN, 0},
                     {watched, POLLIN, 0},
                     {state.wake[0], POLLIN, 0}};
    if (poll(fds, 4, pollMs(deadline, timeoutMs >= 0)) < 0 && errno != EINTR) return false;
    readable = fds[0].revents & POLLIN;
    state.emptyAt = 0;             // after a wait the terminal is asked again
    if (fds[1].revents & POLLIN) { // a resize: the loop is told, the next wait repaints
      headlessPushResize();
      return true;
    }
    if (fds[2].revents & POLLIN) return true;
    if (timeoutMs >= 0 && monotonicSeconds() >= deadline) {
      pumpTerminal();
      return !state.queue.empty();
    }
  }
}

} // namespace

void hostTakeTerminalBytes(const std::string &raw, bool final) {
  state.pending += raw;
  HostEvent ev;
  while (parseTerminalInput(state.pending, ev, final)) takeEvent(ev);
}

bool hostNextEvent(HostEvent &ev) {
  pumpTerminal();
  if (endPending()) {
    ev = HostEvent{};
    ev.kind = HostEvent::Key;
    ev.key = escapeKey;
    return true;
  }
  if (state.queue.empty()) return false;
  Queued q = state.queue.front();
  state.queue.pop_front();
  if (q.heldAfter >= 0) {
    state.leftHeld = q.heldAfter == 1;
    state.mouseRow = q.ev.row;
    state.mouseCol = q.ev.col;
  }
  ev = q.ev;
  return true;
}

bool hostInputWaits() {
  pumpTerminal();
  while (!state.queue.empty() && state.queue.front().ev.kind == HostEvent::Resize)
    state.queue.pop_front();
  return endPending() || !state.queue.empty();
}

void hostDiscardInput() {
  pumpTerminal();
  state.queue.clear();
}

bool hostWait(int timeoutMs, bool serialToo) {
  if (endPending()) return true;
  videoFlush();
  int watched = serialToo ? state.watched : -1;
  return videoHeadless() ? headlessWait(timeoutMs, watched, false)
                         : terminalWait(timeoutMs, watched);
}

bool hostWaitWith(int fd, int timeoutMs) {
  if (endPending()) return true;
  videoFlush();
  return videoHeadless() ? headlessWait(timeoutMs, fd, true) : terminalWait(timeoutMs, fd);
}

void hostStartUnattended() {
  state.unattended = true;
  hostCatchEndSignals();
}

void hostCatchEndSignals() {
  state.terminalUsed = !videoHeadless();
  if (state.wake[0] < 0 && pipe2(state.wake, O_NONBLOCK | O_CLOEXEC) != 0)
    state.wake[0] = state.wake[1] = -1;
  // No SA_RESTART: a wait in progress returns at once.
  struct sigaction sa {};
  sigemptyset(&sa.sa_mask);
  sa.sa_handler = onEndRequest;
  for (int sig : {SIGINT, SIGTERM, SIGHUP}) sigaction(sig, &sa, nullptr);
}

void hostEndBySignal() {
  if (!endSignal) return;
  std::signal(endSignal, SIG_DFL);
  std::raise(endSignal);
}

EndRequest hostEndRequested() {
  if (!endSignal) return EndRequest::None;
  return endSignal == SIGHUP && state.terminalUsed ? EndRequest::TerminalGone : EndRequest::Stop;
}

void hostWatchDescriptor(int fd) {
  state.watched = fd;
}

bool hostMouseAvailable() {
  return videoHeadless() || terminalHasMouse();
}

bool hostLeftButtonHeld() {
  pumpTerminal();
  return state.leftHeld;
}

void hostMousePosition(int &row, int &col) {
  pumpTerminal();
  row = state.mouseRow;
  col = state.mouseCol;
}

void headlessPushKey(const std::string &key) {
  push(HostEvent::Key, key);
}

void headlessPushText(const std::string &cp437) {
  for (char c : cp437) push(HostEvent::Key, std::string(1, c));
}

void headlessPushExtended(int scan) {
  push(HostEvent::Key, std::string(1, '\0') + char(scan));
}

void headlessPushLeftClick(int row, int col, bool held) {
  push(HostEvent::LeftPress, "", row, col, held ? 1 : 0);
}

void headlessPushRightClick() {
  push(HostEvent::RightPress, "");
}

void headlessPushWheel(bool down) {
  push(HostEvent::Wheel, std::string(1, '\0') + char(down ? 201 : 200));
}

void headlessPushResize() {
  push(HostEvent::Resize, std::string(1, '\0') + char(202));
}

void headlessSetLeftHeld(bool held) {
  state.leftHeld = held;
}

void headlessClearInput() {
  state.unattended = state.terminalUsed = false;
  endSignal = 0;
  char drain[16]; // the wake byte of an end request already taken
  while (state.wake[0] >= 0 && read(state.wake[0], drain, sizeof drain) > 0) {
  }
  state.queue.clear();
  state.pending.clear();
  state.leftHeld = false;
  state.mouseRow = state.mouseCol = 0;
}

void headlessSetReadyProbe(bool (*probe)()) {
  state.probe = probe;
}
