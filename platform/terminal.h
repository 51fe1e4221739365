#pragma once
// The ncursesw terminal behind the video buffer and the input (private to
// platform/): it owns the controlling terminal, its modes, the colour pairs,
// mouse reporting, the resize signal and the restore path of every way out.
// Video passes it runs of changed cells; input reads the raw bytes itself.
#include <cstdint>
#include <string>

struct VideoCell {
  uint8_t ch = ' ', attr = 0x07;
  bool operator==(const VideoCell &) const = default;
};

// Opens /dev/tty, picks a UTF-8 character locale, starts curses, colours and
// mouse reporting, installs the signal handlers. False when there is no usable
// terminal (nothing is left changed then).
bool terminalStart();
// Restores cursor, colours, mouse mode, screen and tty modes. Idempotent.
void terminalStop();
// Hands the terminal to another program, and takes it back (full repaint).
void terminalSuspend();
void terminalResume();
// True while curses owns the terminal (started, not stopped or suspended).
bool terminalActive();

bool terminalMonochrome();
bool terminalHasMouse();
// True when the terminal shows 80 columns by `lines`; takes a pending resize
// first (a changed size invalidates the video copy).
bool terminalFits(int lines);
// Rows of the terminal (0 when not active), after a pending resize.
int terminalLines();
// Replaces the screen by a short request to enlarge the window (once per size):
// the text (code page 437) followed by the number of lines.
void terminalShowEnlargeRequest(int lines, const std::string &text);
// Blanks the terminal before a full repaint.
void terminalClear();
// Draws n cells from line/col (0-based) as their glyphs and colours.
void terminalPutCells(int line, int col, const VideoCell *cells, int n);
// Places or hides the cursor and sends everything drawn since the last call.
void terminalUpdate(int line, int col, bool cursorShown);
void terminalBell();

// Descriptor of the terminal's input (-1 when not active), and of the pipe that
// the resize signal writes to (-1 when none).
int terminalInputFd();
int terminalWakeFd();

// Sets LC_CTYPE to the user's locale when that is an installed UTF-8 locale,
// else to C.UTF-8. Returns the locale now in force.
const char *terminalChooseLocale();
