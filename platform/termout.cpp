// Terminal output: the capabilities of the terminal type, and the bytes of
// one update from what the terminal shows to what the video buffer holds.
#include "platform/termout.h"

#include <algorithm>
#include <curses.h>
#include <term.h>

#include "platform/video.h"

// term.h names every capability as a macro; these are names of our own here.
#undef lines
#undef columns

namespace {

// PC colour numbers to the terminal's: blue and red (and cyan and brown) swap.
const int ansiColour[16] = {0, 4, 2, 6, 1, 5, 3, 7, 8, 12, 10, 14, 9, 13, 11, 15};

// How the terminal shows an attribute byte.
struct Look {
  int fg = -1, bg = -1; // terminal colours; -1 without colours
  bool bold = false, blink = false, reverse = false;
};

Look lookOf(const TermCaps &caps, int attr) {
  Look k;
  int fg = attr & 15, bg = (attr >> 4) & 7;
  k.blink = attr & 0x80;
  if (caps.colours == 16) {
    k.fg = ansiColour[fg];
  } else {
    k.bold = fg & 8;
    if (caps.colours == 8) k.fg = ansiColour[fg & 7];
  }
  if (caps.colours)
    k.bg = ansiColour[bg];
  else
    k.reverse = bg != 0;
  return k;
}

// A capability without its padding ("$<5>"): the output is written as it
// is, and terminals that need padding are long gone.
std::string withoutPadding(const char *s) {
  std::string out = s ? s : "";
  for (size_t at; (at = out.find("$<")) != std::string::npos;) {
    size_t end = out.find('>', at);
    if (end == std::string::npos) break;
    out.erase(at, end + 1 - at);
  }
  return out;
}

std::string capability(const char *name) {
  char *s = tigetstr(name);
  return s && s != reinterpret_cast<char *>(-1) ? withoutPadding(s) : "";
}

std::string withParams(const std::string &cap, int a, int b = 0) {
  return cap.empty() ? "" : withoutPadding(tparm(cap.c_str(), a, b, 0, 0, 0, 0, 0, 0, 0));
}

// The parameters of an SGR sequence "ESC [ ... m"; false for any other form.
bool sgrParams(const std::string &s, std::string &params) {
  if (s.size() < 3 || s.compare(0, 2, "\x1b[") != 0 || s.back() != 'm') return false;
  params = s.substr(2, s.size() - 3);
  return params.find_first_not_of("0123456789;") == std::string::npos;
}

std::string number(int n) {
  return std::to_string(n);
}

// The colour change from attribute `from` (-1 unknown) to `to`: the
// attributes that must go reset everything first; the parts are joined into
// one sequence when the terminal speaks the ANSI form.
std::string attrChange(const TermOutput &o, int from, int to) {
  const TermCaps &c = o.caps;
  Look a = lookOf(c, from < 0 ? 0 : from), b = lookOf(c, to);
  bool reset =
      from < 0 || (a.bold && !b.bold) || (a.blink && !b.blink) || (a.reverse && !b.reverse);
  std::vector<std::string> parts;
  if (reset) parts.push_back(c.ansi ? "\x1b[0m" : c.sgr0);
  if (b.bold && (reset || !a.bold)) parts.push_back(c.bold);
  if (b.blink && (reset || !a.blink)) parts.push_back(c.blink);
  if (b.reverse && (reset || !a.reverse)) parts.push_back(c.rev);
  if (b.fg >= 0 && (reset || a.fg != b.fg)) parts.push_back(c.fore[b.fg]);
  if (b.bg >= 0 && (reset || a.bg != b.bg)) parts.push_back(c.back[b.bg]);
  std::string joined, params;
  bool combine = c.ansi;
  for (const std::string &p : parts) {
    if (!combine || !sgrParams(p, params)) {
      combine = false;
      break;
    }
    joined += (joined.empty() ? "" : ";") + params;
  }
  if (combine) return parts.empty() ? "" : "\x1b[" + joined + "m";
  std::string all;
  for (const std::string &p : parts) all += p;
  return all;
}

void setAttr(TermOutput &o, std::string &out, int attr) {
  if (o.attr == attr) return;
  out += attrChange(o, o.attr, attr);
  o.attr = attr;
}

// True when the next character written lands at the start of the next row:
// the cursor waits after the last column of a row that is not the bottom of
// the scroll region, on a terminal that wraps late and is as wide as the
// screen (a wider one goes on in the same row).
bool wrapsTo(const TermOutput &o, int r, int c, int lines) {
  return o.caps.lateWrap && o.columns == screenColumns && o.col == screenColumns && o.row >= 0 &&
         r == o.row + 1 && c == 0 && r < lines && o.row != o.regionBottom;
}

int digits(int n) {
  return n < 10 ? 1 : n < 100 ? 2 : 3;
}

// The ways to move the cursor, each with its length in bytes.
enum class Move { None, Cup, Return, Column, Right, Left, Row, Terminfo };

// The length of the move to (r, c) from anywhere: the cursor placed.
size_t placeLength(const TermOutput &o, int r, int c) {
  if (!o.caps.ansi) return withParams(o.caps.cup, r, c).size();
  return size_t(r == 0 && c == 0 ? 3
                : c == 0         ? 3 + digits(r + 1)
                : r == 0         ? 4 + digits(c + 1)
                                 : 4 + digits(r + 1) + digits(c + 1));
}

// The shortest way from the cursor's place to (r, c), and its length.
Move bestMove(const TermOutput &o, int r, int c, size_t &length) {
  if (o.row == r && o.col == c) return length = 0, Move::None;
  length = placeLength(o, r, c);
  if (!o.caps.ansi) return Move::Terminfo;
  Move best = Move::Cup;
  auto consider = [&](Move m, int n) {
    if (size_t(n) < length) best = m, length = size_t(n);
  };
  bool known = o.row >= 0 && o.col >= 0;
  bool inside = known && o.col < screenColumns; // not waiting to wrap after the last column
  if (known && o.row == r) {
    if (c == 0) consider(Move::Return, 1);
    consider(Move::Column, 3 + digits(c + 1));
    if (inside && c > o.col) consider(Move::Right, c - o.col == 1 ? 3 : 3 + digits(c - o.col));
    if (inside && c < o.col) consider(Move::Left, o.col - c == 1 ? 1 : 3 + digits(o.col - c));
  }
  if (inside && o.col == c && o.row != r) consider(Move::Row, 3 + digits(r + 1));
  return best;
}

size_t moveLength(const TermOutput &o, int r, int c) {
  size_t length = 0;
  bestMove(o, r, c, length);
  return length;
}

void appendMove(const TermOutput &o, std::string &out, int r, int c) {
  size_t length = 0;
  auto csi = [&](int n, char final) {
    out += "\x1b[";
    if (n >= 0) out += number(n);
    out += final;
  };
  switch (bestMove(o, r, c, length)) {
  case Move::None: break;
  case Move::Terminfo: out += withParams(o.caps.cup, r, c); break;
  case Move::Return: out += '\r'; break;
  case Move::Column: csi(c + 1, 'G'); break;
  case Move::Right: csi(c - o.col == 1 ? -1 : c - o.col, 'C'); break;
  case Move::Left:
    if (o.col - c == 1)
      out += '\b';
    else
      csi(o.col - c, 'D');
    break;
  case Move::Row: csi(r + 1, 'd'); break;
  case Move::Cup:
    if (r == 0 && c == 0)
      csi(-1, 'H');
    else if (c == 0)
      csi(r + 1, 'H');
    else if (r == 0)
      out += "\x1b[;", out += number(c + 1), out += 'H';
    else
      out += "\x1b[", out += number(r + 1), out += ';', out += number(c + 1), out += 'H';
    break;
  }
}

void moveTo(TermOutput &o, std::string &out, int r, int c) {
  appendMove(o, out, r, c);
  o.row = r;
  o.col = c;
}

// Moves to (r, c) to write there: a late wrap may do it for nothing.
void moveToWrite(TermOutput &o, std::string &out, int r, int c, int lines) {
  if (wrapsTo(o, r, c, lines)) {
    o.row = r;
    o.col = c;
  } else {
    moveTo(o, out, r, c);
  }
}

void appendUtf8(std::string &out, char32_t u) {
  if (u < 0x80) {
    out += char(u);
  } else if (u < 0x800) {
    out += char(0xC0 | (u >> 6));
    out += char(0x80 | (u & 0x3F));
  } else {
    out += char(0xE0 | (u >> 12));
    out += char(0x80 | ((u >> 6) & 0x3F));
    out += char(0x80 | (u & 0x3F));
  }
}

size_t glyphBytes(uint8_t ch) {
  char32_t u = videoGlyph(ch);
  return u < 0x80 ? 1 : u < 0x800 ? 2 : 3;
}

void putCell(TermOutput &o, std::string &out, const VideoCell &cell) {
  setAttr(o, out, cell.attr);
  appendUtf8(out, videoGlyph(cell.ch));
  o.col++;
}

// Where the cursor is to stand after the update: saved (sc) the moment the
// drawing of its row passes there, and restored (rc) once the other rows are
// drawn, colours included, where a move back would cost more.
struct SavePoint {
  int row = -1, col = -1;
  bool saved = false;
  int attr = -1; // the colours in force when it was saved
};

// `next`: the attribute of the cell about to be written there, -1 when none
// is; set before the save, so that the restore brings it back.
void saveAtPoint(TermOutput &o, std::string &out, SavePoint *p, int next = -1) {
  if (!p || p->saved || o.row != p->row || o.col != p->col) return;
  if (next >= 0) setAttr(o, out, next);
  out += o.caps.sc;
  p->saved = true;
  p->attr = o.attr;
}

// One row of the update: runs of changed cells; the unchanged cells between
// two runs are written again when that is shorter than moving over them.
void renderRow(TermOutput &o, std::string &out, int r, const VideoCell *now, VideoCell *was,
               bool unknown, int width, int lines, SavePoint *save = nullptr) {
  auto changed = [&](int c) { return unknown || !(now[c] == was[c]); };
  for (int c = 0; c < width;) {
    if (!changed(c)) {
      c++;
      continue;
    }
    moveToWrite(o, out, r, c, lines);
    saveAtPoint(o, out, save, now[c].attr);
    while (c < width) {
      if (changed(c)) {
        putCell(o, out, now[c]);
        saveAtPoint(o, out, save);
        was[c] = now[c];
        c++;
        continue;
      }
      int end = c;
      while (end < width && !changed(end)) end++;
      if (end >= width) break;
      size_t through = 0;
      for (int g = c; g < end && through != SIZE_MAX; g++)
        through = now[g].attr == o.attr ? through + glyphBytes(now[g].ch) : SIZE_MAX;
      if (through >= moveLength(o, r, end)) break;
      for (; c < end; c++) {
        putCell(o, out, now[c]);
        saveAtPoint(o, out, save);
      }
    }
  }
}

// The first column that differs, -1 when none does.
int firstChange(const VideoCell *now, const VideoCell *was) {
  for (int c = 0; c < screenColumns; c++)
    if (!(now[c] == was[c])) return c;
  return -1;
}

// How the cells of a row moved sideways from column `at` on (a character
// typed or deleted in the middle of a line): n > 0, n cells came in at `at`
// and the rest moved right; n < 0, -n cells went and the rest moved left.
// The smallest move after which at most a few cells still differ (the
// scroll bar's, a changed word), its first cell right; 0 when none does.
int findShift(const VideoCell *now, const VideoCell *was, int at) {
  const int most = 8, misses = 4;
  auto fits = [&](int n) {
    int bad = 0;
    for (int c = at + std::max(n, 0), end = screenColumns + std::min(n, 0); c < end; c++)
      if (!(now[c] == was[c - n]) && (c == at + std::max(n, 0) || ++bad > misses)) return false;
    return true;
  };
  for (int n = 1; n <= most && at + n < screenColumns; n++) {
    if (fits(n)) return n;
    if (fits(-n)) return -n;
  }
  return 0;
}

// Moves the cells of row r from `at` on by n (see findShift) in the
// terminal and in `was`, then draws what still differs. The cells the
// terminal blanks are of no known colour: they are drawn too.
void renderShifted(TermOutput &o, std::string &out, int r, int at, int n, const VideoCell *now,
                   VideoCell *was, int lines, SavePoint *save) {
  moveTo(o, out, r, at);
  out += "\x1b[" + (std::abs(n) > 1 ? number(std::abs(n)) : "") + (n > 0 ? "@" : "P");
  if (n > 0)
    std::copy_backward(was + at, was + screenColumns - n, was + screenColumns);
  else
    std::copy(was + at - n, was + screenColumns, was + at);
  for (int c = n > 0 ? at : screenColumns + n, k = 0; k < std::abs(n); c++, k++)
    was[c] = {uint8_t(now[c].ch ^ 1), now[c].attr}; // a cell unlike the one to show
  saveAtPoint(o, out, save);
  renderRow(o, out, r, now, was, false, screenColumns, lines, save);
}

// One row of the update; its cells are moved sideways first when that is
// shorter than drawing them where they now stand.
void updateRow(TermOutput &o, std::string &out, int r, const VideoCell *now, VideoCell *was,
               bool unknown, int width, int lines, SavePoint *save = nullptr) {
  bool whole = width == screenColumns && o.columns == screenColumns;
  int at = !unknown && whole && o.caps.shifts ? firstChange(now, was) : -1;
  int n = at >= 0 ? findShift(now, was, at) : 0;
  if (n == 0) return renderRow(o, out, r, now, was, unknown, width, lines, save);
  VideoCell plainWas[screenColumns];
  std::copy_n(was, screenColumns, plainWas);
  SavePoint plainSave = save ? *save : SavePoint();
  std::string plain;
  int row = o.row, col = o.col, attr = o.attr;
  renderRow(o, plain, r, now, plainWas, false, width, lines, save ? &plainSave : nullptr);
  std::swap(row, o.row), std::swap(col, o.col), std::swap(attr, o.attr);
  std::string shifted;
  renderShifted(o, shifted, r, at, n, now, was, lines, save);
  if (shifted.size() < plain.size()) {
    out += shifted;
    return;
  }
  out += plain;
  o.row = row, o.col = col, o.attr = attr;
  std::copy_n(plainWas, screenColumns, was);
  if (save) *save = plainSave;
}

int cellsAlike(const VideoCell *a, const VideoCell *b) {
  int n = 0;
  for (int c = 0; c < screenColumns; c++) n += a[c] == b[c];
  return n;
}

const VideoCell *rowOf(const VideoCell *cells, int r) {
  return cells + size_t(r) * screenColumns;
}

// True for a row of at most two kinds of cell (an empty line and its scroll
// bar cell): such rows are alike everywhere and tell nothing of a shift.
bool plain(const VideoCell *row) {
  const VideoCell *other = nullptr;
  for (int c = 1; c < screenColumns; c++) {
    if (row[c] == row[0] || (other && row[c] == *other)) continue;
    if (other) return false;
    other = &row[c];
  }
  return true;
}

uint64_t rowHash(const VideoCell *row) {
  uint64_t h = 1469598103934665603ull; // FNV-1a over the cells
  for (int c = 0; c < screenColumns; c++)
    h = (h ^ uint64_t(row[c].ch | row[c].attr << 8)) * 1099511628211ull;
  return h;
}

struct Scroll {
  int top = 0, bottom = -1, by = 0; // region; by > 0: its content moves up by `by` rows
};

// Lines that moved. Each shift k that changed rows show exactly (rows equal
// to the shown rows k further down, two at least) is weighed: the cells it saves in
// the best band of rows, less the cells of the rows it scrolls in, which
// are then drawn whole, less the scroll itself. The best shift, or none.
Scroll findScroll(const VideoCell *cells, const VideoCell *shown, const std::vector<uint8_t> &dirty,
                  int lines) {
  Scroll s;
  // A scroll pays only when several rows moved.
  if (std::count(dirty.begin(), dirty.end(), 1) < 3) return s;
  std::vector<uint64_t> was(static_cast<size_t>(lines));
  for (int j = 0; j < lines; j++) was[size_t(j)] = rowHash(rowOf(shown, j));
  std::vector<uint8_t> candidate(size_t(2 * lines), 0);
  for (int i = 0; i < lines; i++) {
    if (!dirty[size_t(i)] || plain(rowOf(cells, i))) continue;
    uint64_t now = rowHash(rowOf(cells, i));
    for (int j = 0; j < lines; j++)
      if (j != i && was[size_t(j)] == now &&
          std::equal(rowOf(cells, i), rowOf(cells, i) + screenColumns, rowOf(shown, j)))
        candidate[size_t(j - i + lines)]++;
  }
  // One row seen elsewhere does not pay for a scroll (it is a page turned).
  if (*std::max_element(candidate.begin(), candidate.end()) < 2) return s;
  const int scrollCost = 16; // the region and the scroll, in bytes
  std::vector<int> stay(static_cast<size_t>(lines));
  for (int i = 0; i < lines; i++) stay[size_t(i)] = cellsAlike(rowOf(cells, i), rowOf(shown, i));
  int bestNet = 0;
  for (int k = 1 - lines; k < lines; k++) {
    if (candidate[size_t(k + lines)] < 2) continue;
    int sum = 0, best = 0, start = 0, bandStart = 0, bandEnd = -1;
    for (int i = 0; i < lines; i++) {
      bool inside = i + k >= 0 && i + k < lines;
      int gain = inside ? cellsAlike(rowOf(cells, i), rowOf(shown, i + k)) - stay[size_t(i)]
                        : -2 * screenColumns;
      if (sum <= 0) sum = 0, start = i;
      sum += gain;
      if (sum > best) best = sum, bandStart = start, bandEnd = i;
    }
    if (bandEnd < 0) continue;
    Scroll t;
    t.by = k;
    t.top = k > 0 ? bandStart : bandStart + k;
    t.bottom = k > 0 ? bandEnd + k : bandEnd;
    int firstIn = k > 0 ? bandEnd + 1 : t.top;
    int penalty = 0;
    for (int r = firstIn; r < firstIn + std::abs(k); r++) penalty += stay[size_t(r)];
    int net = best - penalty - scrollCost;
    if (net > bestNet) bestNet = net, s = t;
  }
  return s;
}

// Scrolls the region; the rows it brings in are unknown afterwards.
void applyScroll(TermOutput &o, std::string &out, const Scroll &s, VideoCell *shown,
                 std::vector<uint8_t> &unknown) {
  if (o.regionTop != s.top || o.regionBottom != s.bottom) {
    out += "\x1b[" + number(s.top + 1) + ";" + number(s.bottom + 1) + "r";
    o.regionTop = s.top;
    o.regionBottom = s.bottom;
    o.row = o.col = 0; // setting the region homes the cursor
  }
  int n = std::abs(s.by);
  std::string count = n == 1 ? "" : number(n);
  out += "\x1b[" + count + (s.by > 0 ? "S" : "T");
  VideoCell *band = shown + size_t(s.top) * screenColumns;
  size_t rows = size_t(s.bottom - s.top + 1), moved = rows - size_t(n);
  if (s.by > 0)
    std::copy_n(band + size_t(n) * screenColumns, moved * screenColumns, band);
  else
    std::copy_backward(band, band + moved * screenColumns, band + rows * screenColumns);
  int first = s.by > 0 ? s.bottom - n + 1 : s.top;
  for (int r = first; r < first + n; r++) unknown[size_t(r)] = 1;
  for (int r = s.top; r <= s.bottom; r++)
    if (!unknown[size_t(r)]) unknown[size_t(r)] = 2; // moved: compare it again
}

// The last column that differs in row r, -1 when none does.
int lastChange(const VideoCell *now, const VideoCell *was, bool unknown) {
  for (int c = screenColumns - 1; c >= 0; c--)
    if (unknown || !(now[c] == was[c])) return c;
  return -1;
}

} // namespace

bool termReadCaps(const char *term, int fd, TermCaps &caps) {
  int err = 0;
  if (setupterm(term, fd, &err) != OK) return false;
  caps = TermCaps();
  for (auto [field, name] :
       std::initializer_list<std::pair<std::string *, const char *>>{{&caps.clear, "clear"},
                                                                     {&caps.civis, "civis"},
                                                                     {&caps.cnorm, "cnorm"},
                                                                     {&caps.smcup, "smcup"},
                                                                     {&caps.rmcup, "rmcup"},
                                                                     {&caps.sgr0, "sgr0"},
                                                                     {&caps.bold, "bold"},
                                                                     {&caps.blink, "blink"},
                                                                     {&caps.rev, "rev"},
                                                                     {&caps.bel, "bel"},
                                                                     {&caps.cup, "cup"},
                                                                     {&caps.csr, "csr"},
                                                                     {&caps.setaf, "setaf"},
                                                                     {&caps.setab, "setab"},
                                                                     {&caps.sc, "sc"},
                                                                     {&caps.rc, "rc"},
                                                                     {&caps.kmous, "kmous"}})
    *field = capability(name);
  if (caps.cup.empty()) return false;
  int colours = tigetnum("colors");
  if (!caps.setaf.empty() && !caps.setab.empty())
    caps.colours = colours >= 16 ? 16 : colours >= 8 ? 8 : 0;
  for (int n = 0; n < caps.colours; n++) {
    caps.fore[n] = withParams(caps.setaf, n);
    caps.back[n] = withParams(caps.setab, n);
  }
  caps.ansi = withParams(caps.cup, 4, 9) == "\x1b[5;10H" &&
              caps.sc == "\x1b"
                         "7" &&
              caps.rc == "\x1b"
                         "8";
  caps.scrolls = caps.ansi && withParams(caps.csr, 1, 22) == "\x1b[2;23r" &&
                 !capability("indn").empty() && !capability("rin").empty();
  caps.shifts = caps.ansi && withParams(capability("ich"), 3) == "\x1b[3@" &&
                withParams(capability("dch"), 3) == "\x1b[3P";
  bool autoWrap = tigetflag("am") > 0, late = tigetflag("xenl") > 0;
  caps.lastCellSafe = !autoWrap || late;
  caps.lateWrap = autoWrap && late;
  return true;
}

void termFreeCaps() {
  if (cur_term) del_curterm(cur_term);
  cur_term = nullptr;
}

void termRender(TermOutput &o, std::string &out, const VideoCell *cells, VideoCell *shown,
                const std::vector<uint8_t> &dirty, int lines, bool full, int cursorLine,
                int cursorCol, bool cursorShown) {
  std::vector<uint8_t> unknown(size_t(lines), full ? 1 : 0);
  if (full) {
    // The whole screen as the region: the one in force may be another
    // program's, left behind when it was killed. Only ANSI terminals get
    // regions from here (scrolls needs ansi).
    if (o.caps.ansi) out += "\x1b[r";
    out += o.caps.sgr0 + o.caps.clear;
    o.regionTop = o.regionBottom = -1;
    o.attr = -1;
    o.row = o.col = 0;
  } else if (o.caps.scrolls) {
    Scroll s = findScroll(cells, shown, dirty, lines);
    if (s.by != 0) applyScroll(o, out, s, shown, unknown);
  }
  auto isDirty = [&](int r) { return full || dirty[size_t(r)] || unknown[size_t(r)]; };
  auto widthOf = [&](int r) {
    return r == lines - 1 && !o.caps.lastCellSafe ? screenColumns - 1 : screenColumns;
  };
  // With more than the cursor's row to draw, the cursor's row goes first
  // when its drawing passes where the cursor is to stand: the cursor is
  // saved there and restored after the other rows.
  auto rowChanges = [&](int r) {
    return isDirty(r) && lastChange(rowOf(cells, r), shown + size_t(r) * screenColumns,
                                    unknown[size_t(r)] == 1) >= 0;
  };
  auto cellChanges = [&](int c) {
    const VideoCell *was = shown + size_t(cursorLine) * screenColumns;
    return c >= 0 && c < screenColumns &&
           (unknown[size_t(cursorLine)] == 1 || !(rowOf(cells, cursorLine)[c] == was[c]));
  };
  SavePoint save;
  if (cursorShown && !o.caps.sc.empty() && cursorLine >= 0 && cursorLine < lines &&
      isDirty(cursorLine) && (cellChanges(cursorCol - 1) || cellChanges(cursorCol))) {
    bool others = false;
    for (int r = 0; r < lines && !others; r++) others = r != cursorLine && rowChanges(r);
    if (others) save.row = cursorLine, save.col = cursorCol;
  }
  // A cursor that only moves, while other rows change: it goes to its place
  // first and is saved there when that costs less than the move back later.
  if (save.row < 0 && cursorShown && !o.caps.sc.empty() && cursorLine >= 0 && cursorLine < lines &&
      !rowChanges(cursorLine)) {
    bool others = false;
    for (int r = 0; r < lines && !others; r++) others = rowChanges(r);
    if (others && moveLength(o, cursorLine, cursorCol) + o.caps.sc.size() + o.caps.rc.size() <
                      placeLength(o, cursorLine, cursorCol)) {
      moveTo(o, out, cursorLine, cursorCol);
      save.row = cursorLine, save.col = cursorCol;
      saveAtPoint(o, out, &save);
    }
  }
  if (save.row >= 0 && !save.saved)
    updateRow(o, out, cursorLine, rowOf(cells, cursorLine),
              shown + size_t(cursorLine) * screenColumns, unknown[size_t(cursorLine)] == 1,
              widthOf(cursorLine), lines, &save);
  for (int r = 0; r < lines; r++)
    if (r != save.row && isDirty(r))
      updateRow(o, out, r, rowOf(cells, r), shown + size_t(r) * screenColumns,
                unknown[size_t(r)] == 1, widthOf(r), lines);
  if (save.saved) {
    out += o.caps.rc;
    o.row = cursorLine;
    o.col = cursorCol;
    o.attr = save.attr;
  }
  if (cursorShown) moveTo(o, out, cursorLine, cursorCol);
  if (int(cursorShown) != o.cursorShown) {
    out += cursorShown ? o.caps.cnorm : o.caps.civis;
    o.cursorShown = cursorShown;
  }
}

std::string termLeave(TermOutput &o) {
  std::string out = o.caps.ansi ? "\x1b[r" : "";
  out += o.caps.sgr0 + o.caps.cnorm + o.caps.rmcup;
  o = TermOutput{o.caps};
  return out;
}

std::string termMessage(TermOutput &o, const std::string &text) {
  std::string out = o.caps.ansi ? "\x1b[r" : "";
  out += o.caps.sgr0 + o.caps.clear + text + o.caps.civis;
  o = TermOutput{o.caps};
  o.cursorShown = 0;
  return out;
}
