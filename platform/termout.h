#pragma once
// Terminal output (private to platform/): turns a change of the video cells
// into few bytes. It keeps what the terminal is in (cursor place, colours,
// scroll region) and sends only the cells that changed, with the shortest
// cursor moves, one combined colour sequence per change of attribute, a
// scroll of the lines that moved, and the cursor saved and restored around
// a distant change, and characters inserted or deleted in a row whose rest
// moved sideways. Capabilities come from terminfo; terminals that speak
// the ANSI forms get the short forms built here, others the terminfo strings
// as they are.
#include <cstdint>
#include <string>
#include <vector>

#include "platform/terminal.h"
#include "platform/video.h"

struct TermCaps {
  bool ansi = false;        // ANSI cursor, colour and scroll sequences
  bool scrolls = false;     // a scroll region and scrolling within it
  bool shifts = false;      // ANSI insert and delete of characters in a row
  bool lastCellSafe = true; // the bottom right cell can be written without a scroll
  bool lateWrap = false;    // after the last column, the next character goes to the next row
  int colours = 0;          // 0 (monochrome), 8 or 16
  std::string clear, civis, cnorm, smcup, rmcup, sgr0, bold, blink, rev, bel;
  std::string cup, csr, setaf, setab, sc, rc;
  std::string fore[16], back[16]; // setaf and setab of each colour, made once
  std::string kmous;
};

struct TermOutput {
  TermCaps caps;
  int row = -1, col = -1;                // cursor place, -1 unknown; col 80: after the last column
  int attr = -1;                         // attribute of the colours in force, -1 unknown
  int regionTop = -1, regionBottom = -1; // scroll region, -1: the whole screen
  int cursorShown = -1;                  // -1 unknown
  int columns = screenColumns;           // the terminal's width (the screen is 80 wide)
};

// Reads the capabilities of terminal type `term` (nullptr: $TERM) with fd as
// the terminal. False when there is no such type or it cannot place the cursor.
bool termReadCaps(const char *term, int fd, TermCaps &caps);
// Releases what termReadCaps loaded.
void termFreeCaps();

// Appends to `out` the bytes that bring the terminal from `shown` to `cells`
// (`lines` x 80; only rows with `dirty` set may differ) and leave the cursor
// at (cursorLine, cursorCol), shown or hidden; `shown` then equals `cells`.
// `full`: the terminal's contents are unknown; it is cleared and redrawn.
void termRender(TermOutput &o, std::string &out, const VideoCell *cells, VideoCell *shown,
                const std::vector<uint8_t> &dirty, int lines, bool full, int cursorLine,
                int cursorCol, bool cursorShown);
// The bytes that give the terminal back: scroll region, colours and cursor
// as they were, the normal screen; `o` is then unknown.
std::string termLeave(TermOutput &o);
// The bytes that clear the terminal and show `text` at the top left, without
// the cursor; `o` follows.
std::string termMessage(TermOutput &o, const std::string &text);
