// The terminal: raw modes and the alternate screen, mouse reporting, the
// enlarge request of a too small window, resize, hand-over and the restore
// path that every way out takes (normal end, atexit, SIGINT/SIGTERM/SIGHUP),
// and a stop (SIGTSTP, SIGSTOP) and continue (SIGCONT) of the job.
// Its output is built by termout.cpp and written once per update.
#include "platform/terminal.h"

#include <algorithm>
#include <cerrno>
#include <clocale>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <langinfo.h>
#include <string>
#include <strings.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <unistd.h>
#include <vector>

#include "platform/dosfs.h"
#include "platform/termout.h"
#include "platform/video.h"

namespace {

const char mouseOn[] = "\x1b[?1000h\x1b[?1002h\x1b[?1006h";
const char mouseOff[] = "\x1b[?1006l\x1b[?1002l\x1b[?1000l";

struct Terminal {
  int fd = -1;
  bool started = false, suspended = false, mouse = false;
  TermOutput out;
  int rows = 24, cols = 80;
  int wake[2] = {-1, -1};
  int requestLines = -1, requestRows = -1, requestCols = -1; // enlarge request shown for
  const char *refusedType = nullptr;                         // see terminalRefusedType
};
Terminal term;

// What the signal handlers need, set before they are installed.
volatile sig_atomic_t terminalOwned = 0;
volatile sig_atomic_t resizePending = 0;
volatile sig_atomic_t givenBackForStop = 0; // a SIGTSTP gave the terminal back
volatile sig_atomic_t modesUnknown = 0;     // retaken after a stop: redraw from nothing
int signalFd = -1;
termios savedModes, rawModes;
char restoreBytes[256], takeBytes[256];
size_t restoreLength = 0, takeLength = 0;

void writeText(const std::string &s) {
  hostWriteAll(term.fd, s.data(), s.size());
}

extern "C" void onEndSignal(int sig) {
  if (terminalOwned) {
    terminalOwned = 0;
    hostWriteAll(signalFd, restoreBytes, restoreLength);
    tcsetattr(signalFd, TCSANOW, &savedModes);
  }
  std::signal(sig, SIG_DFL);
  std::raise(sig);
}

// Asks the wait for a repaint at the size the terminal has now.
void wakeForResize() {
  resizePending = 1;
  if (term.wake[1] >= 0) (void)!write(term.wake[1], "", 1);
}

extern "C" void onResizeSignal(int) {
  int saved = errno;
  wakeForResize();
  errno = saved;
}

// Takes the terminal again after the job was continued: the shell has had it
// meanwhile (its modes, its screen), so the modes are set anew and the whole
// screen is drawn again.
void retakeAfterStop() {
  givenBackForStop = 0;
  tcsetattr(signalFd, TCSANOW, &rawModes);
  hostWriteAll(signalFd, takeBytes, takeLength);
  terminalOwned = 1;
  modesUnknown = 1;
  wakeForResize();
}

// A stop asked for (kill -TSTP, a job control of the shell): the terminal is
// given back as it was, then the job stops; it is taken again on SIGCONT,
// or here when the stop did not happen (a group without a shell to return to).
extern "C" void onStopSignal(int sig) {
  int saved = errno;
  if (terminalOwned) {
    terminalOwned = 0;
    givenBackForStop = 1;
    hostWriteAll(signalFd, restoreBytes, restoreLength);
    tcsetattr(signalFd, TCSANOW, &savedModes);
  }
  struct sigaction dfl {};
  struct sigaction own {};
  dfl.sa_handler = SIG_DFL;
  sigemptyset(&dfl.sa_mask);
  sigaction(sig, &dfl, &own);
  sigset_t set;
  sigemptyset(&set);
  sigaddset(&set, sig);
  sigprocmask(SIG_UNBLOCK, &set, nullptr);
  raise(sig);
  sigaction(sig, &own, nullptr);
  if (givenBackForStop) retakeAfterStop();
  errno = saved;
}

// The job goes on after a stop (also one by SIGSTOP, which cannot be caught).
extern "C" void onContinueSignal(int) {
  int saved = errno;
  if (terminalOwned || givenBackForStop) retakeAfterStop();
  errno = saved;
}

void keepBytes(const std::string &s, char *to, size_t room, size_t &length) {
  length = std::min(s.size(), room);
  std::memcpy(to, s.data(), length);
}

// What the signal handlers write and set: the bytes that undo our terminal
// modes and those that take them, and the raw modes (raw input, no output
// processing: every byte goes to the terminal as it is).
void prepareSignalState() {
  TermOutput o{term.out.caps};
  keepBytes(std::string(mouseOff) + termLeave(o), restoreBytes, sizeof restoreBytes, restoreLength);
  keepBytes(term.out.caps.smcup + (term.mouse ? mouseOn : ""), takeBytes, sizeof takeBytes,
            takeLength);
  rawModes = savedModes;
  cfmakeraw(&rawModes);
  rawModes.c_cc[VMIN] = 1;
  rawModes.c_cc[VTIME] = 0;
}

// Takes the terminal: raw modes, the alternate screen, mouse reporting.
void takeTerminal() {
  tcsetattr(term.fd, TCSANOW, &rawModes);
  hostWriteAll(term.fd, takeBytes, takeLength);
  terminalOwned = 1;
}

// Gives the terminal back as it was.
void giveTerminalBack() {
  terminalOwned = 0;
  writeText(std::string(term.mouse ? mouseOff : "") + termLeave(term.out));
  tcsetattr(term.fd, TCSANOW, &savedModes);
}

// Takes a resize signalled since the last look: the new size, and the whole
// screen is repainted at the next flush.
void takeResize() {
  if (!resizePending) return;
  resizePending = 0;
  if (modesUnknown) {
    modesUnknown = 0;
    term.out = TermOutput{term.out.caps}; // cursor, colours and region as the shell left them
  }
  char drain[64];
  while (read(term.wake[0], drain, sizeof drain) > 0) {
  }
  winsize ws{};
  if (ioctl(term.fd, TIOCGWINSZ, &ws) == 0 && ws.ws_row > 0 && ws.ws_col > 0)
    term.rows = ws.ws_row, term.cols = ws.ws_col;
  term.out.columns = term.cols;
  term.requestLines = -1;
  videoInvalidate();
}

void installSignals() {
  struct sigaction sa {};
  sigemptyset(&sa.sa_mask);
  sa.sa_handler = onEndSignal;
  for (int sig : {SIGINT, SIGTERM, SIGHUP}) sigaction(sig, &sa, nullptr);
  sa.sa_flags = SA_RESTART;
  sa.sa_handler = onResizeSignal;
  sigaction(SIGWINCH, &sa, nullptr);
  sa.sa_handler = onStopSignal;
  sigaction(SIGTSTP, &sa, nullptr);
  sa.sa_handler = onContinueSignal;
  sigaction(SIGCONT, &sa, nullptr);
}

bool utf8Codeset() {
  const char *cs = nl_langinfo(CODESET);
  return strcasecmp(cs, "UTF-8") == 0 || strcasecmp(cs, "UTF8") == 0;
}

} // namespace

const char *terminalChooseLocale() {
  if (!std::setlocale(LC_CTYPE, "") || !utf8Codeset()) {
    if (!std::setlocale(LC_CTYPE, "C.UTF-8")) std::setlocale(LC_CTYPE, "C.utf8");
  }
  return std::setlocale(LC_CTYPE, nullptr);
}

bool terminalStart() {
  if (term.started) return true;
  term.refusedType = nullptr;
  int fd = open("/dev/tty", O_RDWR | O_NOCTTY | O_CLOEXEC);
  if (fd < 0) return false;
  TermCaps caps;
  bool tty = isatty(fd) && tcgetattr(fd, &savedModes) == 0;
  if (!tty || !termReadCaps(nullptr, fd, caps)) {
    close(fd);
    if (tty) term.refusedType = std::getenv("TERM") ? std::getenv("TERM") : "";
    return false; // no terminal, or one that cannot place the cursor
  }
  terminalChooseLocale();
  term.fd = signalFd = fd;
  term.out = TermOutput{caps};
  term.mouse = !caps.kmous.empty();
  prepareSignalState();
  if (pipe2(term.wake, O_NONBLOCK | O_CLOEXEC) != 0) term.wake[0] = term.wake[1] = -1;
  installSignals();
  term.started = true;
  takeTerminal();
  resizePending = 1; // the size as the kernel reports it, not as the environment says
  return true;
}

const char *terminalRefusedType() {
  return term.refusedType;
}

void terminalStop() {
  if (!term.started) return;
  if (!term.suspended) giveTerminalBack();
  termFreeCaps();
  close(term.fd);
  for (int &p : term.wake)
    if (p >= 0) close(p), p = -1;
  term = Terminal();
}

void terminalSuspend() {
  if (!terminalActive()) return;
  giveTerminalBack();
  term.suspended = true;
}

void terminalResume() {
  if (!term.started || !term.suspended) return;
  term.suspended = false;
  takeTerminal();
  resizePending = 1; // the size may have changed meanwhile
  term.requestLines = -1;
  videoInvalidate();
}

bool terminalActive() {
  return term.started && !term.suspended;
}
bool terminalMonochrome() {
  return term.started && term.out.caps.colours == 0;
}
bool terminalHasMouse() {
  return term.started && term.mouse;
}

bool terminalFits(int lines) {
  return terminalLines() >= lines && term.cols >= screenColumns;
}

int terminalLines() {
  if (!terminalActive()) return 0;
  takeResize();
  return term.rows;
}

void terminalShowEnlargeRequest(int lines, const std::string &text) {
  if (term.requestLines == lines && term.requestRows == term.rows && term.requestCols == term.cols)
    return;
  term.requestLines = lines, term.requestRows = term.rows, term.requestCols = term.cols;
  // Word by word over as many rows as a narrow window needs, so that the size
  // asked for at the end is not cut off; the last rows when they are too few.
  const std::string all = text + std::to_string(lines);
  const size_t width = size_t(std::max(1, term.cols));
  std::vector<std::string> rows{""};
  for (size_t at = 0; at <= all.size();) {
    size_t end = std::min(all.find(' ', at), all.size());
    std::string word = all.substr(at, std::min(end - at, width));
    if (!rows.back().empty() && rows.back().size() + 1 + word.size() > width) rows.emplace_back();
    rows.back() += (rows.back().empty() ? "" : " ") + word;
    at = end + 1;
  }
  size_t first = rows.size() - std::min(rows.size(), size_t(std::max(1, term.rows)));
  std::string shown;
  for (size_t r = first; r < rows.size(); r++)
    shown += (r > first ? "\r\n" : "") + videoTextUtf8(rows[r]);
  writeText(termMessage(term.out, shown));
}

void terminalRender(const VideoCell *cells, VideoCell *shown, const std::vector<uint8_t> &dirty,
                    int lines, bool full, int cursorLine, int cursorCol, bool cursorShown) {
  bool visible = cursorShown && cursorLine >= 0 && cursorCol >= 0 && cursorLine < term.rows &&
                 cursorCol < term.cols;
  std::string out;
  termRender(term.out, out, cells, shown, dirty, lines, full, cursorLine, cursorCol, visible);
  writeText(out);
}

void terminalBell() {
  if (terminalActive()) writeText(term.out.caps.bel);
}

int terminalInputFd() {
  return terminalActive() ? term.fd : -1;
}
int terminalWakeFd() {
  return terminalActive() ? term.wake[0] : -1;
}
