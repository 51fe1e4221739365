// The video buffer and its flush: the rows written since the last flush are
// marked, and a flush compares only those with the copy of what the
// terminal shows; the terminal backend sends what changed (the headless
// backend counts the changed cells without sending them).
#include "platform/video.h"

#include <algorithm>
#include <cstdlib>
#include <unistd.h>
#include <vector>

#include "platform/terminal.h"

namespace {

constexpr int maxLines = 255;

// The buffer is usable before videoStart, since it begins with 25 blank lines, all marked. cells
// and dirty always match lines in size; shown gets its size only in a full flush, so it must not
// be indexed while shownValid is false.
struct Video {
  bool started = false, headless = true;
  int lines = 25;
  std::vector<VideoCell> cells = std::vector<VideoCell>(25 * screenColumns);
  std::vector<uint8_t> dirty = std::vector<uint8_t>(25, 1); // rows written since the last flush
  std::vector<VideoCell> shown; // what the terminal shows, valid when shownValid
  bool shownValid = false;
  int cursorLine = 0, cursorCol = 0;
  bool cursorShown = true;
  bool cursorMoved = true; // the cursor changed since the last flush
  long flushed = 0;
  int headlessRows = 0; // the terminal size headless tests pretend (0: any)
  std::string enlargeText = "Please enlarge the window to 80 x ";
  bool linesHeld = false; // a window is open: the lines stay as they are
};
Video video;

bool inside(int line0, int col0) {
  return line0 >= 0 && line0 < video.lines && col0 >= 0 && col0 < screenColumns;
}

// Marks the rows of the cells from..to-1 (positions in the buffer) as written.
void markRows(long from, long to) {
  // Dividing to - 1 keeps a range that ends on a row boundary out of the next row: 0..80 marks row
  // 0 only, 70..170 marks rows 0 to 2. An empty or reversed range marks nothing.
  for (long r = from / screenColumns; from < to && r <= (to - 1) / screenColumns; r++)
    video.dirty[size_t(r)] = 1;
}

// Counts the cells of the marked rows that differ from the shown copy.
long changedCells() {
  // Testing shownValid first also keeps shown from being read while its size may be stale.
  long n = 0;
  for (int l = 0; l < video.lines; l++) {
    if (!video.dirty[size_t(l)]) continue;
    size_t at = size_t(l * screenColumns);
    for (int c = 0; c < screenColumns; c++)
      n += !video.shownValid || !(video.cells[at + size_t(c)] == video.shown[at + size_t(c)]);
  }
  return n;
}

} // namespace

// Once started, further calls return true and ignore their argument. A failed terminal start
// leaves the state untouched, so the call can be repeated.
bool videoStart(bool headless) {
  if (video.started) return true;
  if (!headless) {
    if (!terminalStart()) return false;
    static bool registered = false;
    // videoStop looks at headless when it runs, so at exit this does nothing if videoTerminalGone
    // has been called by then.
    if (!registered) std::atexit([] { videoStop(); });
    registered = true;
  }
  video.started = true;
  video.headless = headless;
  video.shownValid = false;
  return true;
}

const char *videoRefusedTerminalType() {
  return terminalRefusedType();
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

// Going headless keeps the buffer working: later writes and flushes go on without touching the
// terminal.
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

void videoHoldLines(bool held) {
  video.linesHeld = held;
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

// Contents are lost, even when n equals the present count. The cursor keeps its place and may now
// lie below the last line; the flush then hides it.
void videoSetLines(int n) {
  video.lines = std::clamp(n, 1, maxLines);
  video.cells.assign(size_t(video.lines * screenColumns), VideoCell());
  video.dirty.assign(size_t(video.lines), 1);
  video.shownValid = false;
}

bool videoMonochromeTerminal() {
  return !video.headless && terminalMonochrome();
}

// The row is marked even when the cell keeps its value; comparing is left to the flush.
void videoPut(int line0, int col0, uint8_t ch, uint8_t attr) {
  if (!inside(line0, col0)) return;
  video.cells[size_t(line0 * screenColumns + col0)] = {ch, attr};
  video.dirty[size_t(line0)] = 1;
}

void videoWrite(int line0, int col0, const std::string &text, uint8_t attr) {
  long first = long(line0) * screenColumns + col0, end = first + long(text.size());
  long from = std::max(first, 0L), to = std::min(end, long(video.cells.size()));
  for (long pos = from; pos < to; pos++)
    video.cells[size_t(pos)] = {uint8_t(text[size_t(pos - first)]), attr};
  markRows(from, to);
}

// pairs holds 2 * count bytes, character then attribute, and receives the former cells. A second
// call with the same buffer and place therefore puts the screen back.
void videoSwap(int line0, int col0, char *pairs, size_t count) {
  long first = long(line0) * screenColumns + col0, end = first + long(count);
  for (long pos = first; pos < end; pos++) {
    char *p = pairs + 2 * (pos - first);
    if (pos < 0 || pos >= long(video.cells.size())) {
      p[0] = ' ', p[1] = 0; // outside: nothing to write, blank read
      continue;
    }
    VideoCell &cell = video.cells[size_t(pos)];
    // A copy is needed, because cell refers into the buffer and is overwritten next.
    VideoCell was = cell;
    cell = {uint8_t(p[0]), uint8_t(p[1])};
    p[0] = char(was.ch), p[1] = char(was.attr);
  }
  markRows(std::max(first, 0L), std::min(end, long(video.cells.size())));
}

uint8_t videoChar(int line0, int col0) {
  return inside(line0, col0) ? video.cells[size_t(line0 * screenColumns + col0)].ch : ' ';
}

uint8_t videoAttr(int line0, int col0) {
  return inside(line0, col0) ? video.cells[size_t(line0 * screenColumns + col0)].attr : 0;
}

void videoSetCursor(int line0, int col0) {
  // Changes accumulate until a flush, so moving away and back still counts as moved.
  video.cursorMoved |= line0 != video.cursorLine || col0 != video.cursorCol;
  video.cursorLine = line0;
  video.cursorCol = col0;
}

void videoShowCursor(bool on) {
  video.cursorMoved |= on != video.cursorShown;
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
    // Marks and cursor change are kept here for a later flush.
    if (!terminalActive()) return;
    if (!terminalFits(video.lines)) {
      // A terminal below the smallest screen is asked for that size only, unless the line count is
      // held; otherwise the request names the present count.
      bool fewer = !video.linesHeld && terminalLines() < smallestScreenLines;
      int wanted = fewer ? smallestScreenLines : video.lines;
      terminalShowEnlargeRequest(wanted, video.enlargeText);
      // The request has overwritten the screen, so the next flush that fits must redraw
      // everything.
      video.shownValid = false;
      return;
    }
  }
  bool full = !video.shownValid;
  if (full) {
    video.shown.assign(video.cells.size(), VideoCell());
    // All rows are marked because the headless copy below takes marked rows only.
    video.dirty.assign(size_t(video.lines), 1);
  }
  bool any = std::find(video.dirty.begin(), video.dirty.end(), 1) != video.dirty.end();
  if (!any && !video.cursorMoved) return;
  // This must come before shown is updated, or the two buffers would match and the count would be
  // 0. A full flush of 25 lines adds 2000, blanks included.
  video.flushed += full ? long(video.cells.size()) : changedCells();
  if (video.headless) {
    for (int l = 0; l < video.lines; l++)
      if (video.dirty[size_t(l)])
        std::copy_n(&video.cells[size_t(l * screenColumns)], screenColumns,
                    &video.shown[size_t(l * screenColumns)]);
  } else {
    terminalRender(video.cells.data(), video.shown.data(), video.dirty, video.lines, full,
                   video.cursorLine, video.cursorCol,
                   video.cursorShown && inside(video.cursorLine, video.cursorCol));
  }
  std::fill(video.dirty.begin(), video.dirty.end(), 0);
  video.shownValid = true;
  video.cursorMoved = false;
}

// Nothing is sent here; the redraw waits for the next flush.
void videoInvalidate() {
  video.shownValid = false;
}

void videoBell() {
  if (!video.headless) terminalBell();
}

long videoCellsFlushed() {
  return video.flushed;
}
