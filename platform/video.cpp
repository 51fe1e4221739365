// The video buffer and its flush: a copy of what the terminal shows is kept, so
// a flush sends only the runs of cells that changed since (the headless backend
// counts those runs without sending them).
#include "platform/video.h"

#include <algorithm>
#include <cstdlib>
#include <unistd.h>
#include <vector>

#include "platform/terminal.h"

namespace {

constexpr int maxLines = 255;

struct Video {
  bool started = false, headless = true;
  int lines = 25;
  std::vector<VideoCell> cells = std::vector<VideoCell>(25 * screenColumns);
  std::vector<VideoCell> shown; // what the terminal shows, valid when shownValid
  bool shownValid = false;
  int cursorLine = 0, cursorCol = 0;
  bool cursorShown = true;
  long flushed = 0;
  int headlessRows = 0; // the terminal size headless tests pretend (0: any)
  std::string enlargeText = "Please enlarge the window to 80 x ";
};
Video video;

bool inside(int line0, int col0) {
  return line0 >= 0 && line0 < video.lines && col0 >= 0 && col0 < screenColumns;
}

// Sends n cells of line from col and records them as shown.
void sendRun(int line, int col, int n) {
  size_t at = size_t(line * screenColumns + col);
  if (!video.headless) terminalPutCells(line, col, &video.cells[at], n);
  std::copy_n(&video.cells[at], n, &video.shown[at]);
  video.flushed += n;
}

// Sends every run of cells that differs from the shown copy (all when invalid).
void sendChanges() {
  if (!video.shownValid) video.shown.assign(video.cells.size(), VideoCell());
  for (int l = 0; l < video.lines; l++) {
    const VideoCell *now = &video.cells[size_t(l * screenColumns)];
    const VideoCell *was = &video.shown[size_t(l * screenColumns)];
    for (int c = 0; c < screenColumns;) {
      if (video.shownValid && now[c] == was[c]) {
        c++;
        continue;
      }
      int start = c;
      while (c < screenColumns && !(video.shownValid && now[c] == was[c])) c++;
      sendRun(l, start, c - start);
    }
  }
  video.shownValid = true;
}

} // namespace

bool videoStart(bool headless) {
  if (video.started) return true;
  if (!headless) {
    if (!terminalStart()) return false;
    static bool registered = false;
    if (!registered) std::atexit([] { videoStop(); });
    registered = true;
  }
  video.started = true;
  video.headless = headless;
  video.shownValid = false;
  return true;
}

bool videoHeadless() {
  return video.headless;
}

bool videoConsoleIsTerminal() {
  return isatty(0) && isatty(1);
}

bool videoStderrIsTerminal() {
  return isatty(2);
}

void videoTerminalGone() {
  if (video.headless) return;
  terminalStop();
  video.headless = true;
}

void videoStop() {
  if (!video.headless) terminalStop();
}

void videoSuspend() {
  if (!video.headless) terminalSuspend();
}

void videoResume() {
  if (video.headless) return;
  terminalResume();
  videoFlush();
}

int videoLines() {
  return video.lines;
}

bool videoLinesAvailable(int n) {
  if (n < 1 || n > maxLines) return false;
  if (video.headless) return video.headlessRows == 0 || n <= video.headlessRows;
  return terminalFits(n);
}

void videoSetEnlargeText(const std::string &text) {
  video.enlargeText = text;
}

int videoTerminalLines() {
  return video.headless ? video.headlessRows : terminalLines();
}

void headlessSetTerminalLines(int rows) {
  video.headlessRows = rows;
}

void videoSetLines(int n) {
  video.lines = std::clamp(n, 1, maxLines);
  video.cells.assign(size_t(video.lines * screenColumns), VideoCell());
  video.shownValid = false;
}

bool videoMonochromeTerminal() {
  return !video.headless && terminalMonochrome();
}

void videoPut(int line0, int col0, uint8_t ch, uint8_t attr) {
  if (inside(line0, col0)) video.cells[size_t(line0 * screenColumns + col0)] = {ch, attr};
}

uint8_t videoChar(int line0, int col0) {
  return inside(line0, col0) ? video.cells[size_t(line0 * screenColumns + col0)].ch : ' ';
}

uint8_t videoAttr(int line0, int col0) {
  return inside(line0, col0) ? video.cells[size_t(line0 * screenColumns + col0)].attr : 0;
}

void videoSetCursor(int line0, int col0) {
  video.cursorLine = line0;
  video.cursorCol = col0;
}

void videoShowCursor(bool on) {
  video.cursorShown = on;
}
int videoCursorLine() {
  return video.cursorLine;
}
int videoCursorCol() {
  return video.cursorCol;
}
bool videoCursorShown() {
  return video.cursorShown;
}

void videoFlush() {
  if (!video.headless) {
    if (!terminalActive()) return;
    if (!terminalFits(video.lines)) {
      terminalShowEnlargeRequest(video.lines, video.enlargeText);
      video.shownValid = false;
      return;
    }
    if (!video.shownValid) terminalClear();
  }
  sendChanges();
  if (!video.headless)
    terminalUpdate(video.cursorLine, video.cursorCol,
                   video.cursorShown && inside(video.cursorLine, video.cursorCol));
}

void videoInvalidate() {
  video.shownValid = false;
}

void videoBell() {
  if (!video.headless) terminalBell();
}

long videoCellsFlushed() {
  return video.flushed;
}
