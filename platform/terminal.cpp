// The terminal: raw modes and the alternate screen, mouse reporting, the
// enlarge request of a too small window, resize, hand-over and the restore
// path that every way out takes (normal end, atexit, SIGINT/SIGTERM/SIGHUP).
// Its output is built by termout.cpp and written once per update.
#include "platform/terminal.h"

#include <algorithm>
#include <cerrno>
#include <clocale>
#include <csignal>
#include <cstring>
#include <fcntl.h>
#include <langinfo.h>
#include <string>
#include <strings.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <unistd.h>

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
};
Terminal term;

// What the signal handlers need, set before they are installed.
volatile sig_atomic_t terminalOwned = 0;
volatile sig_atomic_t resizePending = 0;
int signalFd = -1;
termios savedModes;
char restoreBytes[256];
size_t restoreLength = 0;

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

extern "C" void onResizeSignal(int) {
  int saved = errno;
  resizePending = 1;
  if (term.wake[1] >= 0) (void)!write(term.wake[1], "", 1);
  errno = saved;
}

// Bytes that undo our terminal modes, for the signal handlers.
void prepareRestoreBytes() {
  TermOutput o{term.out.caps};
  std::string r = std::string(mouseOff) + termLeave(o);
  restoreLength = std::min(r.size(), sizeof restoreBytes);
  std::memcpy(restoreBytes, r.data(), restoreLength);
}

// Raw input, no output processing: every byte goes to the terminal as it is.
void setRawModes() {
  termios raw = savedModes;
  cfmakeraw(&raw);
  raw.c_cc[VMIN] = 1;
  raw.c_cc[VTIME] = 0;
  tcsetattr(term.fd, TCSANOW, &raw);
}

// Takes the terminal: raw modes, the alternate screen, mouse reporting.
void takeTerminal() {
  setRawModes();
  writeText(term.out.caps.smcup + (term.mouse ? mouseOn : ""));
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
  sa.sa_handler = onResizeSignal;
  sa.sa_flags = SA_RESTART;
  sigaction(SIGWINCH, &sa, nullptr);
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
  int fd = open("/dev/tty", O_RDWR | O_NOCTTY | O_CLOEXEC);
  if (fd < 0) return false;
  TermCaps caps;
  if (!isatty(fd) || tcgetattr(fd, &savedModes) != 0 || !termReadCaps(nullptr, fd, caps)) {
    close(fd);
    return false; // no terminal, or one that cannot place the cursor
  }
  terminalChooseLocale();
  term.fd = signalFd = fd;
  term.out = TermOutput{caps};
  term.mouse = !caps.kmous.empty();
  prepareRestoreBytes();
  if (pipe2(term.wake, O_NONBLOCK | O_CLOEXEC) != 0) term.wake[0] = term.wake[1] = -1;
  installSignals();
  term.started = true;
  takeTerminal();
  resizePending = 1; // the size as the kernel reports it, not as the environment says
  return true;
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
  std::string shown = (text + std::to_string(lines)).substr(0, size_t(term.cols));
  writeText(termMessage(term.out, videoTextUtf8(shown)));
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
