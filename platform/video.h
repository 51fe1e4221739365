#pragma once
// The video buffer: 80 columns by videoLines() lines of cells, each a code page
// 437 character byte and an attribute byte (background * 16 + foreground, bit 7
// blink). The buffer is the truth of the screen; the terminal backend copies the
// changed cells to the terminal in videoFlush(), which the input and clock waits
// call before they block. The headless backend keeps only the buffer (tests).
#include <cstdint>
#include <string>

constexpr int screenColumns = 80;
// A terminal of exactly this many rows shows the screen in as many lines,
// whatever the mode; a smaller one must grow to it.
constexpr int smallestScreenLines = 24;

// Starts the backend. Headless: no terminal is touched. Terminal: the
// controlling terminal as its terminfo entry describes it, a UTF-8
// character locale, raw input, mouse reporting. Returns false when no terminal can be opened.
bool videoStart(bool headless);
// After a refused start: the terminal type that cannot be used, nullptr when
// there was no terminal (see terminalRefusedType).
const char *videoRefusedTerminalType();
bool videoHeadless();
// True when standard input and output are both a terminal: an unattended run
// shows its screen only then (from cron, a service or with redirected output
// it runs on the headless screen).
bool videoConsoleIsTerminal();
bool videoStderrIsTerminal();
// The terminal has gone (hang-up): it is let go and the screen goes on as the
// headless buffer.
void videoTerminalGone();
// Restores the terminal (cursor, colours, mouse mode, screen). Idempotent; also
// run from the signal handlers and atexit.
void videoStop();
// Hands the terminal to another program and takes it back (external programs).
void videoSuspend();
void videoResume();

// Lines of the current text mode (25 at start).
int videoLines();
// True when the terminal can show 80 columns by n lines (always in headless).
// While it cannot show the current mode, a flush shows a request to enlarge
// the window instead, and the next flush that fits repaints everything.
// Below smallestScreenLines rows the request asks for that many, unless the
// lines are held.
bool videoLinesAvailable(int n);
// Held while a window is open (its saved cells need the lines as they are): a
// terminal of smallestScreenLines rows does not give the screen fewer lines then.
void videoHoldLines(bool held);
// The text of that request, in code page 437, before the number of lines
// (English until the program has its messages).
void videoSetEnlargeText(const std::string &text);
// Rows of the terminal (takes a pending resize first); 0 when unknown.
int videoTerminalLines();
// Headless: the terminal's rows that videoLinesAvailable and videoTerminalLines
// pretend (0: any size, the default).
void headlessSetTerminalLines(int rows);
// Sets the text mode to n lines: the buffer is cleared to black blanks.
void videoSetLines(int n);
// True when the terminal has no colours (the program then runs as monochrome).
bool videoMonochromeTerminal();

// Cell access, 0-based line and column; writes outside the buffer are ignored,
// reads outside it give blank / 0.
void videoPut(int line0, int col0, uint8_t ch, uint8_t attr);
uint8_t videoChar(int line0, int col0);
uint8_t videoAttr(int line0, int col0);
// Runs of cells from (line0, col0) on into the following lines, with the same
// rule for cells outside: the characters of `text` in one attribute; and the
// exchange of `count` cells with the character/attribute pairs at `pairs`.
void videoWrite(int line0, int col0, const std::string &text, uint8_t attr);
void videoSwap(int line0, int col0, char *pairs, size_t count);

// Hardware cursor, 0-based.
void videoSetCursor(int line0, int col0);
void videoShowCursor(bool on);
int videoCursorLine();
int videoCursorCol();
bool videoCursorShown();

// Copies changed cells (and the cursor) to the terminal; nothing in headless.
void videoFlush();
// Forces a full repaint at the next flush (after a resize or a hand-over).
void videoInvalidate();
// Terminal bell.
void videoBell();

// Cells sent by all flushes so far (the headless backend counts what it would
// have sent), so tests can check that only changed cells go out.
long videoCellsFlushed();

// The Unicode character the terminal shows for a code page 437 byte: the PC's
// glyphs for 01h-1Fh and 7Fh, a blank for 00h.
char32_t videoGlyph(uint8_t ch);
// The UTF-8 form of code page 437 text for a printer or a terminal line: every
// byte as the glyph the screen shows for it, control bytes included.
std::string videoTextUtf8(const std::string &cp437);
// The code page 437 byte of a Unicode character, -1 when there is none; only
// ASCII 20h-7Eh and the characters of 80h-FFh are mapped (typed input).
int videoCodeOf(char32_t u);
