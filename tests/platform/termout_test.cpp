// Terminal output: what the bytes of each update make of a screen, played
// on a small ANSI terminal model, must be the video cells, over long series
// of editor-like changes; and the short forms it is there for (a typed
// letter, a one-line scroll) stay short.
#include <gtest/gtest.h>
#include <random>
#include <string>
#include <vector>

#include "platform/termout.h"
#include "platform/video.h"

namespace {

const int ansiColour[16] = {0, 4, 2, 6, 1, 5, 3, 7, 8, 12, 10, 14, 9, 13, 11, 15};

struct Look {
  int fg = 7, bg = 0;
  bool bold = false, blink = false, reverse = false;
  bool operator==(const Look &) const = default;
};

struct ModelCell {
  char32_t glyph = ' ';
  Look look;
};

// A `width` x rows ANSI terminal with a late wrap after the last column: the
// sequences that termout sends, and its scroll region.
class TerminalModel {
public:
  TerminalModel(int n, int w) : rows(n), width(w), cells(size_t(n * w)), bottom(n - 1) {}

  void play(const std::string &bytes) {
    for (size_t i = 0; i < bytes.size();) {
      unsigned char b = uint8_t(bytes[i]);
      if (b == 0x1b) {
        i = escape(bytes, i + 1);
      } else if (b == '\r') {
        col = 0, i++;
      } else if (b == '\n') {
        lineFeed(), i++;
      } else if (b == '\b') {
        col = std::max(0, std::min(col, width - 1) - 1), i++;
      } else if (b < 0x20) {
        i++;
      } else {
        char32_t u = b;
        size_t n = b < 0x80 ? 1 : b < 0xE0 ? 2 : 3;
        if (n > 1) u = b & (n == 2 ? 0x1F : 0x0F);
        for (size_t k = 1; k < n; k++) u = u << 6 | (uint8_t(bytes[i + k]) & 0x3F);
        put(u);
        i += n;
      }
    }
  }

  ModelCell at(int r, int c) const { return cells[size_t(r * width + c)]; }
  int row = 0, col = 0;
  bool cursorVisible = true;

private:
  void put(char32_t u) {
    if (col >= width) { // the late wrap
      col = 0;
      lineFeed();
    }
    cells[size_t(row * width + col)] = {u, look};
    col++;
  }
  void lineFeed() {
    if (row == bottom)
      scroll(top, bottom, 1);
    else if (row < rows - 1)
      row++;
  }
  void scroll(int from, int to, int n) { // n > 0: up
    std::vector<ModelCell> band(cells.begin() + from * width, cells.begin() + (to + 1) * width);
    for (int r = from; r <= to; r++) {
      int src = r - from + n;
      for (int c = 0; c < width; c++)
        cells[size_t(r * width + c)] =
            src >= 0 && src <= to - from ? band[size_t(src * width + c)] : ModelCell{U'?', Look{}};
    }
  }
  // Insert (n > 0) or delete characters at the cursor; the cells that come
  // in are marked, so that a screen that keeps one is caught.
  void shift(int n) {
    ModelCell *line = &cells[size_t(row * width)];
    int c = std::min(col, width - 1);
    if (n > 0)
      std::copy_backward(line + c, line + std::max(c, width - n), line + width);
    else
      std::copy(line + std::min(width, c - n), line + width, line + c);
    for (int k = n > 0 ? c : std::max(c, width + n); k < (n > 0 ? std::min(width, c + n) : width);
         k++)
      line[k] = {U'?', Look{}};
  }
  size_t escape(const std::string &s, size_t i) {
    if (s[i] == '7') {
      saved = {row, col}, savedLook = look;
      return i + 1;
    }
    if (s[i] == '8') {
      row = saved.first, col = saved.second, look = savedLook;
      return i + 1;
    }
    if (s[i] == '(') return i + 2;
    EXPECT_EQ(s[i], '[') << "unknown escape";
    i++;
    bool question = s[i] == '?';
    if (question) i++;
    std::vector<int> p;
    std::string num;
    bool any = false;
    for (; s[i] == ';' || (s[i] >= '0' && s[i] <= '9'); i++) {
      if (s[i] == ';') {
        p.push_back(any ? std::stoi(num) : -1), num.clear(), any = false;
      } else {
        num += s[i], any = true;
      }
    }
    p.push_back(any ? std::stoi(num) : -1);
    char f = s[i];
    auto arg = [&](size_t k, int def) { return k < p.size() && p[k] > 0 ? p[k] : def; };
    if (question) {
      if (p[0] == 25) cursorVisible = f == 'h';
      return i + 1;
    }
    switch (f) {
    case 'H': row = arg(0, 1) - 1, col = arg(1, 1) - 1; break;
    case 'G': col = arg(0, 1) - 1; break;
    case 'd': row = arg(0, 1) - 1; break;
    case 'C': col = std::min(width - 1, col + arg(0, 1)); break;
    case 'D': col = std::max(0, col - arg(0, 1)); break;
    case 'r':
      top = arg(0, 1) - 1, bottom = arg(1, rows) - 1;
      row = col = 0;
      break;
    case '@':
    case 'P': shift(f == '@' ? arg(0, 1) : -arg(0, 1)); break;
    case 'S': scroll(top, bottom, arg(0, 1)); break;
    case 'T': scroll(top, bottom, -arg(0, 1)); break;
    case 'J':
      for (size_t k = size_t(row * width + col); k < cells.size(); k++) cells[k] = {U' ', look};
      break;
    case 'm':
      for (int v : p) {
        if (v <= 0)
          look = Look{};
        else if (v == 1)
          look.bold = true;
        else if (v == 5)
          look.blink = true;
        else if (v == 7)
          look.reverse = true;
        else if (v >= 30 && v <= 37)
          look.fg = v - 30;
        else if (v >= 90 && v <= 97)
          look.fg = v - 90 + 8;
        else if (v >= 40 && v <= 47)
          look.bg = v - 40;
        else
          ADD_FAILURE() << "SGR " << v;
      }
      break;
    case 'h':
    case 'l': break; // cursor blink modes
    default: ADD_FAILURE() << "unknown sequence ESC [ ... " << f;
    }
    return i + 1;
  }

  int rows, width;
  std::vector<ModelCell> cells;
  int top = 0, bottom;
  Look look;
  std::pair<int, int> saved{0, 0};
  Look savedLook;
};

// An editor-like screen: menu bar, text rows, scroll bar, in the default colours.
struct Screen {
  int lines;
  std::vector<VideoCell> cells;
  explicit Screen(int n) : lines(n), cells(size_t(n) * 80) {}
  VideoCell &at(int r, int c) { return cells[size_t(r * 80 + c)]; }
  void text(int r, int c, const std::string &s, uint8_t attr) {
    for (size_t k = 0; k < s.size() && c + int(k) < 80; k++)
      at(r, c + int(k)) = {uint8_t(s[k]), attr};
  }
};

class TermOutputTest : public ::testing::Test {
protected:
  TermOutput o;
  std::vector<VideoCell> shown;
  std::string out;

  void SetUp() override {
    if (!termReadCaps("tmux-256color", 1, o.caps)) GTEST_SKIP() << "no terminfo for tmux-256color";
  }
  void TearDown() override { termFreeCaps(); }

  // Renders the screen with every row marked; returns the bytes of this update.
  std::string render(const Screen &s, int cursorRow, int cursorCol, bool full = false) {
    if (shown.size() != s.cells.size()) shown.assign(s.cells.size(), VideoCell()), full = true;
    std::string bytes;
    termRender(o, bytes, s.cells.data(), shown.data(), std::vector<uint8_t>(size_t(s.lines), 1),
               s.lines, full, cursorRow, cursorCol, true);
    out += bytes;
    return bytes;
  }

  // The model after all updates shows exactly the screen, and the cursor.
  void expectShown(const Screen &s, int cursorRow, int cursorCol, const std::string &where) {
    TerminalModel model(s.lines, o.columns);
    model.play(out);
    for (int r = 0; r < s.lines; r++)
      for (int c = 0; c < 80; c++) {
        VideoCell v = s.cells[size_t(r * 80 + c)];
        Look want;
        want.fg = ansiColour[v.attr & 15];
        want.bg = ansiColour[(v.attr >> 4) & 7];
        want.blink = v.attr & 0x80;
        ModelCell got = model.at(r, c);
        ASSERT_TRUE(got.glyph == videoGlyph(v.ch) && got.look == want)
            << where << ": row " << r << " column " << c;
      }
    EXPECT_EQ(model.row, cursorRow) << where;
    EXPECT_EQ(model.col, cursorCol) << where;
  }
};

Screen editorScreen(const std::vector<std::string> &text, int top, int thumb) {
  Screen s(25);
  s.text(0, 0, std::string(" Quit File Edit Block Mail Setup Programs") + std::string(39, ' '),
         0x20);
  for (int r = 1; r < 25; r++) {
    std::string line = top + r - 1 < int(text.size()) ? text[size_t(top + r - 1)] : "";
    line.resize(79, ' ');
    s.text(r, 0, line, 0x17);
    s.at(r, 79) = {uint8_t(r == 1 ? 30 : r == 24 ? 31 : r == thumb ? 254 : 176), 0x70};
  }
  return s;
}

std::vector<std::string> sampleLines(int n, unsigned seed) {
  std::mt19937 rng(seed);
  std::vector<std::string> lines;
  for (int i = 0; i < n; i++) {
    std::string l;
    int len = int(rng() % 77);
    for (int k = 0; k < len; k++) l += rng() % 6 == 0 ? ' ' : char('a' + rng() % 26);
    lines.push_back(l);
  }
  return lines;
}

} // namespace

TEST_F(TermOutputTest, EverySeriesOfChangesEndsAsTheCells) {
  // On a terminal as wide as the screen, and on a wider one, where writing a
  // row's last column does not lead to the next row.
  for (int width : {80, 100}) {
    o = TermOutput{o.caps};
    o.columns = width;
    shown.clear();
    out.clear();
    std::mt19937 rng(3);
    std::vector<std::string> text = sampleLines(300, 5);
    int top = 0, row = 1, col = 0;
    Screen s = editorScreen(text, top, 2);
    render(s, row, col, true);
    expectShown(s, row, col, "first screen, width " + std::to_string(width));
    for (int step = 0; step < 400; step++) {
      int kind = int(rng() % 7);
      if (kind == 0) { // scroll by a few lines, either way
        top = std::clamp(top + int(rng() % 7) - 3, 0, 270);
      } else if (kind == 1) { // a page
        top = std::clamp(top + (rng() % 2 ? 23 : -23), 0, 270);
      } else if (kind == 2) { // a typed letter with the position on the bar
        std::string &l = text[size_t(top + row - 1)];
        if (l.size() < 78) l.insert(std::min(l.size(), size_t(col)), 1, char('A' + rng() % 26));
        col = std::min(78, col + 1);
      } else if (kind == 6) { // one or a few characters deleted in the line
        std::string &l = text[size_t(top + row - 1)];
        if (size_t(col) < l.size()) l.erase(size_t(col), 1 + rng() % 3);
      } else if (kind == 3) { // the cursor moves
        row = 1 + int(rng() % 24), col = int(rng() % 79);
      } else if (kind == 4) { // a line deleted: the rows below move up
        text.erase(text.begin() + top + row - 1);
        text.push_back("");
      }
      Screen next = editorScreen(text, top, 2 + (top * 21) / 270);
      next.text(0, 45, std::to_string(1000 + top + row) + " " + std::to_string(10 + col), 0x20);
      if (kind == 5) { // a window over the text, frame and all
        int wr = 2 + int(rng() % 10), wc = int(rng() % 50);
        for (int r = wr; r < wr + 8; r++) next.text(r, wc, std::string(20, char(0xCD)), 0x70);
        next.at(wr + 1, wc + 2) = {'x', 0x87}; // blinking
      }
      render(next, row, col);
      expectShown(next, row, col,
                  "width " + std::to_string(width) + ", step " + std::to_string(step));
      if (HasFatalFailure()) return;
      s = next;
    }
  }
}

TEST_F(TermOutputTest, ShortFormsForTypingAndScrolling) {
  std::vector<std::string> text = sampleLines(100, 9);
  text[30] = "Dear Erika,";
  Screen s = editorScreen(text, 10, 5);
  s.text(0, 45, "  21 12", 0x20);
  render(s, 21, 11, true);
  // Letters at the end of a line, and the column on the bar: the second
  // finds the text's colours in force.
  s.text(21, 11, "x", 0x17);
  s.text(0, 50, "13", 0x20);
  render(s, 21, 12);
  s.text(21, 12, "y", 0x17);
  s.text(0, 50, "14", 0x20);
  std::string typed = render(s, 21, 13);
  EXPECT_LE(typed.size(), 20u) << typed;
  // A letter in the middle of the line: the rest of the line moves right,
  // and the cursor stays where the letter went in, saved while the column
  // is drawn; no colour is set again.
  s.text(21, 0, "Dear Erika,", 0x17);
  render(s, 21, 5);
  s.text(21, 5, "zErika,", 0x17);
  s.text(0, 50, " 6", 0x20);
  std::string inserted = render(s, 21, 6);
  EXPECT_EQ(inserted.find("44m"), std::string::npos) << inserted;
  EXPECT_LE(inserted.size(), std::string("zErika,").size() + 20) << inserted;
  expectShown(s, 21, 6, "after the letter in the middle");
  // In a long line the rest of it is moved by the terminal (insert and
  // delete of characters), the scroll bar's cell drawn again.
  std::string longLine = "Please call the radio office today and ask for the new list";
  s.text(21, 0, longLine, 0x17);
  render(s, 21, 10);
  longLine.insert(10, "q");
  s.text(21, 0, longLine, 0x17);
  s.text(0, 50, "12", 0x20);
  std::string shifted = render(s, 21, 11);
  EXPECT_NE(shifted.find("\x1b[@"), std::string::npos) << shifted;
  EXPECT_LE(shifted.size(), 40u) << shifted;
  expectShown(s, 21, 11, "after the letter in the long line");
  longLine.erase(10, 1);
  s.text(21, 0, longLine + " ", 0x17);
  s.text(0, 50, "11", 0x20);
  std::string deleted = render(s, 21, 10);
  EXPECT_NE(deleted.find("\x1b[P"), std::string::npos) << deleted;
  EXPECT_LE(deleted.size(), 40u) << deleted;
  expectShown(s, 21, 10, "after the letter deleted in the long line");
  // The cursor one to the right, the column on the bar: a short move first,
  // the cursor saved there (the move back would be longer).
  s.text(0, 50, "12", 0x20);
  render(s, 21, 11);
  s.text(0, 50, "13", 0x20);
  std::string moved = render(s, 21, 12);
  EXPECT_EQ(moved.substr(0, 5), "\x1b[C\x1b"
                                "7")
      << moved;
  expectShown(s, 21, 12, "after the cursor moved");
  // One line further down at the bottom: the rows move up by one, and only
  // the new line, the scroll bar's cells and the position are drawn.
  text[30] = "Dear Erika,xy";
  s = editorScreen(text, 10, 5);
  s.text(0, 45, "  34  1", 0x20);
  render(s, 24, 0);
  Screen down = editorScreen(text, 11, 5);
  down.text(0, 45, "  35  1", 0x20);
  std::string scrolled = render(down, 24, 0);
  EXPECT_NE(scrolled.find("\x1b[S"), std::string::npos) << "no scroll";
  EXPECT_LT(scrolled.size(), 80u + 100u) << scrolled;
  expectShown(down, 24, 0, "after the scroll");
}

// After the terminal was given back (to an external program, or to the shell
// during a stop), the first screen must be right whatever was left behind: a
// scroll region, colours, a hidden cursor.
TEST_F(TermOutputTest, TheScreenAfterAnotherProgramIsWholeWhateverItLeft) {
  std::vector<std::string> text = sampleLines(40, 7);
  Screen s = editorScreen(text, 0, 2);
  render(s, 3, 4, true);
  std::string leave = termLeave(o);
  out = "\x1b[3;10r\x1b[31;44m\x1b[?25l"; // what a killed full-screen program left
  shown.clear();
  render(s, 3, 4, true);
  expectShown(s, 3, 4, "after the hand-over");
  EXPECT_NE(leave.find("\x1b[r"), std::string::npos) << "the region is given back whole";
}
