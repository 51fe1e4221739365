#pragma once
// Terminal input as BIOS key values and mouse events, and the one blocking wait
// of the program. Keys: a printable UTF-8 character becomes its code page 437
// byte (characters without one are dropped), control keys their byte, extended
// keys 0 and the scan code (F1 59 ... Ctrl+Home 119, Alt+letter the letter key's
// scan code, Alt+Backspace 14, F12 134). Keys no PC keyboard tells apart get codes of
// their own: a cursor key with Shift its scan code + 100 (Shift+Up 172),
// Shift+Alt+Backspace 114. Mouse: left press with its 0-based cell, right
// press, the wheel (0 and 200 up, 201 down), the left button's held state and
// the pointer's last cell. A change of the terminal's size is the event 0 and
// 202.
#include <cstdint>
#include <string>

struct HostEvent {
  // Pointer: a mouse report that is no press or wheel (motion, release); the
  // terminal reader applies it and never queues it. Wheel and Resize carry
  // their key value, for the loops that ask for them.
  enum Kind { None, Key, LeftPress, RightPress, Pointer, Wheel, Resize } kind = None;
  std::string key; // Key, Wheel, Resize: one byte, or "\0" + scan code
  int row = 0;     // mouse events: the pointer's 0-based cell
  int col = 0;
  int leftHeld = -1; // mouse events: left button down (1) or up (0) after it, -1 unchanged
};

// Next waiting event, without waiting. False when none is waiting.
bool hostNextEvent(HostEvent &ev);
// Throws away every waiting key and click.
void hostDiscardInput();
// True when a key, a click, the wheel or an end request waits, without taking
// it. Changes of the terminal's size waiting before it are taken: the screen
// repaints by itself, and the key loop fits it at its next idle step.
bool hostInputWaits();

// Blocks until terminal input or serial data is readable or timeoutMs has
// passed (-1: no limit, 0: just look). Flushes the video buffer first. Returns
// true when an event waits, the mouse state changed or the serial descriptor
// is readable; a resize queues its event (the next flush repaints); a lone
// ESC becomes Esc after 25 ms without a sequence following. Headless: with
// nothing queued and no limit it throws HeadlessInputExhausted, so a test can
// never hang; a limited wait advances the virtual clock instead of sleeping.
// With serialToo false only the terminal wakes the wait (a wait for a key
// while the port is open must not wake for every received byte).
bool hostWait(int timeoutMs, bool serialToo = true);
// As hostWait without the serial port, and wakes as well when `fd` becomes
// readable (a child's pidfd: the child has ended). The child runs in real
// time, so headless this waits for it too, whatever the clock.
bool hostWaitWith(int fd, int timeoutMs);
// The serial layer registers its descriptor here so hostWait wakes for it
// (-1: none). Headless tests register a callback instead (see below).
void hostWatchDescriptor(int fd);

// Unattended runs (/B, /O), where no user answers. After hostStartUnattended()
// SIGINT, SIGTERM and SIGHUP no longer end the program at once but ask it to
// end, and so does a terminal that goes away (the screen then goes on
// headless). From then on every wait returns at once and every look for input
// finds Esc, so that the run finishes the packet or file at hand and ends by
// itself. A wait for a key without a time limit on the headless screen, which
// nobody can answer, finds Esc as well.
enum class EndRequest { None, Stop, TerminalGone };
void hostStartUnattended();
// The same end requests for an interactive run: a signal or a terminal that
// goes away no longer kills it, so that it can end by itself and keep what
// the user typed; every wait and look for input then finds Esc as above.
void hostCatchEndSignals();
// After the program has ended by itself on such a request: ends the process
// by the signal that asked for it, so that its parent sees why.
void hostEndBySignal();
// What asked the run to end: Stop (a signal), TerminalGone (the terminal the
// run showed its screen on went away), or None.
EndRequest hostEndRequested();

// A mouse is there (always in headless; on a terminal that reports one). The
// button state and position take in what the terminal has sent meanwhile.
bool hostMouseAvailable();
bool hostLeftButtonHeld();
void hostMousePosition(int &row, int &col);

// Headless feeding (tests).
struct HeadlessInputExhausted {};
void headlessPushKey(const std::string &key);    // one key value
void headlessPushText(const std::string &cp437); // one key per byte
void headlessPushExtended(int scan);             // 0 + scan code
// A left press at the cell; when it is taken the pointer is there and the
// button is `held` (or up).
void headlessPushLeftClick(int row, int col, bool held = false);
void headlessPushRightClick();
void headlessPushWheel(bool down);
void headlessPushResize();
void headlessSetLeftHeld(bool held);
// Empties the input and leaves the unattended mode (with any end request).
void headlessClearInput();
// Extra readiness source for headless waits (for example a fake serial port):
// called by hostWait; returns true when data is ready.
void headlessSetReadyProbe(bool (*probe)());

// Parses raw terminal bytes into key values (used by the terminal backend and
// tested as a table). Consumes a complete sequence from the front of `bytes`
// and returns true with the event, or false when more bytes are needed /
// nothing is there. Unknown escape sequences are consumed and dropped
// (ev.kind None).
// `final`: nothing more follows soon, so an incomplete sequence ends there (a
// lone ESC is Esc, ESC O is Alt+O, anything else is dropped).
bool parseTerminalInput(std::string &bytes, HostEvent &ev, bool final);
// Takes raw bytes read from the terminal: parses every complete sequence,
// follows the mouse and queues keys and presses; `final` as above. The terminal
// reader calls it; tests feed it directly.
void hostTakeTerminalBytes(const std::string &raw, bool final);
