// The terminal's byte stream as key values: a table of escape sequences for
// the xterm, vt220/rxvt and linux-console forms, Alt+letter, SGR and X10 mouse
// reports, UTF-8 text as code page 437 bytes.
#include <cstring>

#include "platform/input.h"
#include "platform/video.h"

namespace {

constexpr char esc = 0x1B;
constexpr size_t longestSequence = 32; // a longer CSI is garbage

// Escape sequences (the bytes after ESC) and the scan codes they give.
struct Sequence {
  const char *bytes;
  int scan;
};
// clang-format off
const Sequence sequences[] = {
    // Cursor keys, normal and application mode.
    {"[A", 72}, {"[B", 80}, {"[C", 77}, {"[D", 75}, {"[H", 71}, {"[F", 79},
    {"OA", 72}, {"OB", 80}, {"OC", 77}, {"OD", 75}, {"OH", 71}, {"OF", 79},
    // Editing keys: vt220 and linux console; rxvt's Home and End.
    {"[1~", 71}, {"[2~", 82}, {"[3~", 83}, {"[4~", 79}, {"[5~", 73}, {"[6~", 81},
    {"[7~", 71}, {"[8~", 79},
    // F1-F10 and F12: xterm, vt220/rxvt, linux console.
    {"OP", 59}, {"OQ", 60}, {"OR", 61}, {"OS", 62},
    {"[11~", 59}, {"[12~", 60}, {"[13~", 61}, {"[14~", 62}, {"[15~", 63},
    {"[17~", 64}, {"[18~", 65}, {"[19~", 66}, {"[20~", 67}, {"[21~", 68}, {"[24~", 134},
    {"[[A", 59}, {"[[B", 60}, {"[[C", 61}, {"[[D", 62}, {"[[E", 63},
    // Shift+Tab; Ctrl+Left/Right/End/Home in the xterm and rxvt forms.
    {"[Z", 15},
    {"[1;5D", 115}, {"[1;5C", 116}, {"[1;5F", 117}, {"[1;5H", 119},
    {"Od", 115}, {"Oc", 116}, {"[8^", 117}, {"[7^", 119},
    // Shift+cursor keys (scan code + 100): xterm, and rxvt's arrows.
    {"[1;2A", 172}, {"[1;2B", 180}, {"[1;2C", 177}, {"[1;2D", 175},
    {"[1;2H", 171}, {"[1;2F", 179}, {"[5;2~", 173}, {"[6;2~", 181},
    {"[a", 172}, {"[b", 180}, {"[c", 177}, {"[d", 175},
    // Alt+Backspace and Shift+Alt+Backspace where the terminal reports
    // modifiers (CSI u, xterm's modifyOtherKeys).
    {"[127;3u", 14}, {"[8;3u", 14}, {"[27;3;127~", 14}, {"[27;3;8~", 14},
    {"[127;4u", 114}, {"[8;4u", 114}, {"[27;4;127~", 114}, {"[27;4;8~", 114},
};
// clang-format on

// The letter keys of a US keyboard by row; a row's first key has the scan code.
struct KeyRow {
  const char *letters;
  int firstScan;
};
const KeyRow keyRows[] = {{"qwertyuiop", 16}, {"asdfghjkl", 30}, {"zxcvbnm", 44}};

void setKey(HostEvent &ev, char byte) {
  ev.kind = HostEvent::Key;
  ev.key = std::string(1, byte);
}

void setExtended(HostEvent &ev, int scan) {
  ev.kind = HostEvent::Key;
  ev.key = std::string(1, '\0') + char(scan);
}

// Alt+letter: the letter key's scan code, 0 for anything but a letter.
int altScan(char c) {
  if (c >= 'A' && c <= 'Z') c = char(c - 'A' + 'a');
  for (const KeyRow &r : keyRows)
    if (const char *p = c >= 'a' && c <= 'z' ? std::strchr(r.letters, c) : nullptr)
      return r.firstScan + int(p - r.letters);
  return 0;
}

// A mouse report with 0-based cell; release: the button went up (SGR 'm', or
// X10's button 3).
void setMouse(HostEvent &ev, int code, int col, int row, bool release) {
  ev.row = row < 0 ? 0 : row;
  ev.col = col < 0 ? 0 : col;
  ev.kind = HostEvent::Pointer;
  int button = code & 3;
  if (code & 64) { // the wheel: buttons 4 and 5 turn it, 6 and 7 tilt it
    if (button <= 1 && !release) {
      ev.kind = HostEvent::Wheel;
      ev.key = std::string(1, '\0') + char(button == 0 ? 200 : 201);
    }
    return;
  }
  if (code & 32) { // motion: the button held while moving, 3 when none
    ev.leftHeld = button == 0;
  } else if (release) {
    if (button == 0 || button == 3) ev.leftHeld = 0;
  } else if (button == 0) {
    ev.kind = HostEvent::LeftPress;
    ev.leftHeld = 1;
  } else if (button == 2) {
    ev.kind = HostEvent::RightPress;
  }
}

// SGR report "[<code;col;row" + 'M' or 'm' (1-based cells).
void parseSgrMouse(const std::string &seq, HostEvent &ev) {
  int v[3] = {0, 0, 0}, n = 0;
  for (size_t i = 2; i + 1 < seq.size(); i++) {
    char c = seq[i];
    if (c >= '0' && c <= '9') {
      if (v[n] < 100000) v[n] = v[n] * 10 + (c - '0');
    } else if (c == ';' && n < 2) {
      n++;
    } else {
      return; // malformed: dropped
    }
  }
  if (n == 2) setMouse(ev, v[0], v[1] - 1, v[2] - 1, seq.back() == 'm');
}

// A complete CSI or SS3 sequence (after ESC): a table key, a mouse report, or
// nothing.
void decodeSequence(const std::string &seq, HostEvent &ev) {
  if (seq.size() == 5 && seq[1] == 'M') {
    int code = uint8_t(seq[2]) - 32;
    setMouse(ev, code, uint8_t(seq[3]) - 33, uint8_t(seq[4]) - 33, (code & 3) == 3);
    return;
  }
  if (seq.size() > 2 && seq[1] == '<' && (seq.back() == 'M' || seq.back() == 'm')) {
    parseSgrMouse(seq, ev);
    return;
  }
  for (const Sequence &s : sequences)
    if (seq == s.bytes) return setExtended(ev, s.scan);
}

// Length (after ESC) of the sequence that starts bytes[1]: 0 while incomplete,
// negative when a byte breaks it (its magnitude is what to drop).
long sequenceLength(const std::string &b) {
  if (b.size() < 3) return 0;
  if (b[1] == 'O') return 2;
  if (b[2] == '[') return b.size() >= 4 ? 3 : 0; // linux console F1-F5
  if (b[2] == 'M') return b.size() >= 6 ? 5 : 0; // X10 mouse report
  for (size_t i = 2; i < b.size(); i++) {
    unsigned char c = uint8_t(b[i]);
    if (c >= 0x40 && c <= 0x7E) return long(i);
    if (c < 0x20 || c > 0x3F || i >= longestSequence) return -long(i);
  }
  return 0;
}

// ESC and what follows. Returns the bytes used, 0 while incomplete.
size_t parseEscape(const std::string &b, HostEvent &ev, bool final) {
  if (b.size() == 1) {
    if (!final) return 0;
    setKey(ev, esc);
    return 1;
  }
  if (b[1] == 0x7F || b[1] == 0x08) {
    setExtended(ev, 14); // Alt+Backspace, in either Backspace form
    return 2;
  }
  if (b[1] != '[' && b[1] != 'O') {
    int scan = altScan(b[1]);
    if (!scan) {
      setKey(ev, esc); // Esc, then the byte on its own
      return 1;
    }
    setExtended(ev, scan);
    return 2;
  }
  if (b[1] == 'O' && b.size() >= 3 && (uint8_t(b[2]) < 0x20 || uint8_t(b[2]) > 0x7E)) {
    setExtended(ev, altScan('o')); // Alt+O, then the byte on its own
    return 2;
  }
  long n = sequenceLength(b);
  if (n < 0) return size_t(-n); // broken sequence: dropped up to the byte that broke it
  if (n == 0) {
    if (!final) return 0;
    if (b == "\x1bO") setExtended(ev, altScan('o'));
    return b.size(); // truncated: dropped
  }
  decodeSequence(b.substr(1, size_t(n)), ev);
  return size_t(n) + 1;
}

// A UTF-8 character as its code page 437 byte. Returns the bytes used, 0 while
// incomplete; invalid bytes are dropped one by one.
size_t parseUtf8(const std::string &b, HostEvent &ev, bool final) {
  unsigned char lead = uint8_t(b[0]);
  size_t len = lead >= 0xC2 && lead <= 0xDF   ? 2
               : lead >= 0xE0 && lead <= 0xEF ? 3
               : lead >= 0xF0 && lead <= 0xF4 ? 4
                                              : 0;
  if (len == 0) return 1;
  char32_t u = lead & (0x7F >> len);
  for (size_t i = 1; i < len; i++) {
    if (i >= b.size()) return final ? b.size() : 0;
    unsigned char c = uint8_t(b[i]);
    if ((c & 0xC0) != 0x80) return i;
    u = (u << 6) | (c & 0x3F);
  }
  const char32_t least[] = {0, 0, 0x80, 0x800, 0x10000};
  int code = u >= least[len] ? videoCodeOf(u) : -1;
  if (code >= 0x80 || code == 0x14 || code == 0x15) setKey(ev, char(code));
  return len;
}

// Whether the last byte taken was a CR: a LF right after it ends the same line
// (the Enter of a terminal in newline mode, a pasted CR LF).
bool afterCarriageReturn = false;

} // namespace

bool parseTerminalInput(std::string &bytes, HostEvent &ev, bool final) {
  ev = HostEvent();
  if (bytes.empty()) return false;
  unsigned char c = uint8_t(bytes[0]);
  size_t used = 1;
  bool lineEnded = afterCarriageReturn;
  afterCarriageReturn = c == '\r';
  if (c == esc)
    used = parseEscape(bytes, ev, final);
  else if (c >= 0x80)
    used = parseUtf8(bytes, ev, final);
  else if (c == 0x7F || c == 0x08)
    setKey(ev, 0x08); // both Backspace forms
  else if (c == '\n') {
    // A line end, not the byte 10 that stands for a left click.
    if (!lineEnded) setKey(ev, '\r');
  } else if (c != 0)
    setKey(ev, char(c));
  if (used == 0) return false;
  bytes.erase(0, used);
  return true;
}
