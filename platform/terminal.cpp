// The ncursesw terminal backend: colour pairs, glyph output of changed cells,
// the enlarge request of a too small window, resize, hand-over and the restore
// path that every way out takes (normal end, atexit, SIGINT/SIGTERM/SIGHUP).
#include "platform/terminal.h"

#include <algorithm>
#include <cerrno>
#include <clocale>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <curses.h>
#include <fcntl.h>
#include <langinfo.h>
#include <string>
#include <strings.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <unistd.h>

#include "platform/video.h"

namespace {

const char mouseOn[] = "\x1b[?1000h\x1b[?1002h\x1b[?1006h";
const char mouseOff[] = "\x1b[?1006l\x1b[?1002l\x1b[?1000l";

// PC colour numbers to curses colours: blue and red (and cyan and brown) swap.
const short cursesColour[16] = {0, 4, 2, 6, 1, 5, 3, 7, 8, 12, 10, 14, 9, 13, 11, 15};

enum class Colours { Mono, Eight, Sixteen };

struct Terminal {
  int fd = -1;
  FILE *file = nullptr;
  SCREEN *screen = nullptr;
  bool started = false, suspended = false, mouse = false;
  Colours colours = Colours::Mono;
  int wake[2] = {-1, -1};
  int cursorState = -1;                                      // curs_set state last sent, -1 unknown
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

void writeAll(int fd, const char *s, size_t n) {
  while (n > 0) {
    ssize_t w = write(fd, s, n);
    if (w < 0 && errno == EINTR) continue;
    if (w <= 0) return;
    s += w;
    n -= size_t(w);
  }
}

void writeText(const char *s) {
  writeAll(term.fd, s, std::strlen(s));
}

extern "C" void onEndSignal(int sig) {
  if (terminalOwned) {
    terminalOwned = 0;
    writeAll(signalFd, restoreBytes, restoreLength);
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

// The terminfo string `name`, or "" when the terminal has none.
std::string capability(const char *name) {
  char *s = tigetstr(name);
  return s && s != reinterpret_cast<char *>(-1) ? s : "";
}

// Bytes that undo our terminal modes, for the signal handlers.
void prepareRestoreBytes() {
  std::string r =
      std::string(mouseOff) + capability("sgr0") + capability("cnorm") + capability("rmcup");
  restoreLength = std::min(r.size(), sizeof restoreBytes);
  std::memcpy(restoreBytes, r.data(), restoreLength);
}

// One pair per foreground and background (0-7, bit 7 is blink); pair 0 is
// black on black, so 64 pairs cover the 8-colour terminals too.
void setUpColours() {
  term.colours = Colours::Mono;
  if (!has_colors() || start_color() == ERR) return;
  int fores = 0;
  if (COLORS >= 16 && COLOR_PAIRS >= 128)
    fores = 16, term.colours = Colours::Sixteen;
  else if (COLORS >= 8 && COLOR_PAIRS >= 64)
    fores = 8, term.colours = Colours::Eight;
  else
    return;
  assume_default_colors(COLOR_BLACK, COLOR_BLACK);
  for (int bg = 0; bg < 8; bg++)
    for (int fg = 0; fg < fores; fg++)
      if (fg + fores * bg > 0)
        init_extended_pair(fg + fores * bg, cursesColour[fg], cursesColour[bg]);
}

// The curses rendition of an attribute byte.
void cellLook(uint8_t attr, attr_t &look, int &pair) {
  int fg = attr & 15, bg = (attr >> 4) & 7;
  look = attr & 0x80 ? A_BLINK : A_NORMAL;
  pair = 0;
  switch (term.colours) {
  case Colours::Sixteen: pair = fg + 16 * bg; break;
  case Colours::Eight:
    pair = (fg & 7) + 8 * bg;
    if (fg & 8) look |= A_BOLD;
    break;
  case Colours::Mono:
    if (bg) look |= A_REVERSE;
    if (fg & 8) look |= A_BOLD;
    break;
  }
}

// Takes a resize signalled since the last look: curses learns the new size and
// the whole screen is repainted at the next flush.
void takeResize() {
  if (!resizePending) return;
  resizePending = 0;
  char drain[64];
  while (read(term.wake[0], drain, sizeof drain) > 0) {
  }
  winsize ws{};
  if (ioctl(term.fd, TIOCGWINSZ, &ws) == 0 && ws.ws_row > 0 && ws.ws_col > 0)
    resizeterm(ws.ws_row, ws.ws_col);
  term.requestLines = -1;
  term.cursorState = -1;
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
  FILE *file = fdopen(fd, "r+");
  if (!isatty(fd) || !file || tcgetattr(fd, &savedModes) != 0) {
    if (file)
      std::fclose(file);
    else
      close(fd);
    return false;
  }
  terminalChooseLocale();
  SCREEN *screen = newterm(nullptr, file, file);
  if (!screen) {
    std::fclose(file);
    return false;
  }
  set_term(screen);
  if (capability("cup").empty()) { // cannot place the cursor: a full screen is impossible
    endwin();
    delscreen(screen);
    std::fclose(file);
    return false;
  }
  term.fd = signalFd = fd;
  term.file = file;
  term.screen = screen;
  raw();
  noecho();
  nonl();
  meta(stdscr, TRUE);
  keypad(stdscr, FALSE); // input keys are parsed from the raw bytes
  intrflush(stdscr, FALSE);
  setUpColours();
  term.mouse = !capability("kmous").empty();
  prepareRestoreBytes();
  if (pipe2(term.wake, O_NONBLOCK | O_CLOEXEC) != 0) term.wake[0] = term.wake[1] = -1;
  installSignals();
  term.started = true;
  terminalOwned = 1;
  if (term.mouse) writeText(mouseOn);
  resizePending = 1; // the size as the kernel reports it, not as the environment says
  return true;
}

void terminalStop() {
  if (!term.started) return;
  terminalOwned = 0;
  if (!term.suspended) {
    if (term.mouse) writeText(mouseOff);
    curs_set(1);
    endwin();
  }
  delscreen(term.screen);
  std::fclose(term.file);
  for (int &p : term.wake)
    if (p >= 0) close(p), p = -1;
  term = Terminal();
}

void terminalSuspend() {
  if (!terminalActive()) return;
  terminalOwned = 0;
  if (term.mouse) writeText(mouseOff);
  curs_set(1);
  endwin();
  term.suspended = true;
}

void terminalResume() {
  if (!term.started || !term.suspended) return;
  term.suspended = false;
  terminalOwned = 1;
  reset_prog_mode();
  if (term.mouse) writeText(mouseOn);
  clearok(curscr, TRUE);
  resizePending = 1; // the size may have changed meanwhile
  term.requestLines = -1;
  term.cursorState = -1;
  videoInvalidate();
}

bool terminalActive() {
  return term.started && !term.suspended;
}
bool terminalMonochrome() {
  return term.started && term.colours == Colours::Mono;
}
bool terminalHasMouse() {
  return term.started && term.mouse;
}

bool terminalFits(int lines) {
  if (!terminalActive()) return false;
  takeResize();
  return COLS >= screenColumns && LINES >= lines;
}

int terminalLines() {
  if (!terminalActive()) return 0;
  takeResize();
  return LINES;
}

void terminalShowEnlargeRequest(int lines, const std::string &text) {
  if (term.requestLines == lines && term.requestRows == LINES && term.requestCols == COLS) return;
  term.requestLines = lines, term.requestRows = LINES, term.requestCols = COLS;
  std::wstring shown;
  for (unsigned char c : text + std::to_string(lines)) shown.push_back(wchar_t(videoGlyph(c)));
  erase();
  attr_t look;
  int pair;
  cellLook(0x07, look, pair);
  wattr_set(stdscr, look, short(pair), nullptr);
  mvaddnwstr(0, 0, shown.c_str(), COLS);
  wattr_set(stdscr, A_NORMAL, 0, nullptr);
  curs_set(0);
  term.cursorState = 0;
  refresh();
}

void terminalClear() {
  term.requestLines = -1;
  erase();
  clearok(stdscr, TRUE);
}

void terminalPutCells(int line, int col, const VideoCell *cells, int n) {
  if (line < 0 || col < 0 || line >= LINES || col >= COLS) return;
  n = std::min({n, COLS - col, screenColumns});
  cchar_t out[screenColumns];
  for (int i = 0; i < n; i++) {
    attr_t look;
    int pair;
    cellLook(cells[i].attr, look, pair);
    wchar_t text[2] = {wchar_t(videoGlyph(cells[i].ch)), 0};
    setcchar(&out[i], text, look, short(pair), nullptr);
  }
  mvwadd_wchnstr(stdscr, line, col, out, n);
}

void terminalUpdate(int line, int col, bool cursorShown) {
  bool visible = cursorShown && line >= 0 && col >= 0 && line < LINES && col < COLS;
  if (visible) wmove(stdscr, line, col);
  if (int(visible) != term.cursorState) {
    curs_set(visible ? 1 : 0);
    term.cursorState = visible;
  }
  refresh();
}

void terminalBell() {
  if (terminalActive()) beep();
}

int terminalInputFd() {
  return terminalActive() ? term.fd : -1;
}
int terminalWakeFd() {
  return terminalActive() ? term.wake[0] : -1;
}
