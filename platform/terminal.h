#pragma once
// The terminal behind the video buffer and the input (private to
// platform/): it owns the controlling terminal, its modes, mouse reporting,
// the resize signal and the restore path of every way out. Video hands it
// the cells that changed (termout.h turns them into bytes); input reads the
// raw bytes itself.
#include <cstdint>
#include <string>
#include <vector>

struct VideoCell {
  uint8_t ch = ' ', attr = 0x07;
  bool operator==(const VideoCell &) const = default;
};

// Opens /dev/tty, picks a UTF-8 character locale, reads the terminal's
// capabilities, sets raw modes, the alternate screen and mouse reporting,
// installs the signal handlers. False when there is no usable
// terminal (nothing is left changed then).
bool terminalStart();
// After a refused start on a terminal: its type ($TERM, "" when unset), one
// that terminfo does not know or that cannot place the cursor; nullptr when
// there was no terminal at all.
const char *terminalRefusedType();
// Restores cursor, colours, mouse mode, screen and tty modes. Idempotent.
void terminalStop();
// Hands the terminal to another program, and takes it back (full repaint).
void terminalSuspend();
void terminalResume();
// True while the program owns the terminal (started, not stopped or suspended).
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
// Brings the terminal from `shown` to `cells` (lines x 80; only rows marked
// in `dirty` may differ; `full`: what the terminal shows is unknown) and
// places or hides the cursor, in one write; `shown` then equals `cells`.
void terminalRender(const VideoCell *cells, VideoCell *shown, const std::vector<uint8_t> &dirty,
                    int lines, bool full, int cursorLine, int cursorCol, bool cursorShown);
void terminalBell();

// Descriptor of the terminal's input (-1 when not active), and of the pipe that
// the resize signal writes to (-1 when none).
int terminalInputFd();
int terminalWakeFd();

// Sets LC_CTYPE to the user's locale when that is an installed UTF-8 locale,
// else to C.UTF-8. Returns the locale now in force.
const char *terminalChooseLocale();
