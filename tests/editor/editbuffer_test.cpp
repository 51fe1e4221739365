// The text buffer's line operations and the editor screen: wrapping, cursor
// normalisation and scrolling, the status fields, the block highlight and the
// scroll bar, read back from the headless screen.
#include <string>
#include <vector>

#include "tests/editor/editorfix.h"

namespace {

// Tests set up textBuffer, call one operation, and read the buffer or the headless screen. setText
// also draws, so the screen can be checked right after it. Where a test sets redrawFlags itself,
// drawStatus draws what the bits ask for: 1 the cursor's line, 2 the whole text, 4 the status
// fields.
class EditBufferTest : public EditorTest {};

// The filler is the letter a, in spite of the name: a real hyphen would be a place where wrapLine
// may break.
std::string dashes(int n) {
  return std::string(size_t(n), 'a');
}

// A line of n characters of filler with the given characters placed at 1-based positions.
std::string lineWith(int n, const std::vector<std::pair<int, char>> &marks) {
  std::string s = dashes(n);
  for (auto [pos, c] : marks) s[size_t(pos - 1)] = c;
  return s;
}

// A line longer than 79 is broken at its last blank or hyphen within reach. The blank is dropped,
// the hyphen stays on the first part. A break place at position 3 or before is not used here, and
// the line is then cut hard after 79 characters.
TEST_F(EditBufferTest, WrapRule) {
  struct Case {
    const char *name;
    std::string line;
    std::vector<std::string> after;
  };
  // With the blank at 76 the first part has 75 characters and the rest 85 - 76 = 9; the blank
  // itself is lost.
  std::string blank76 = lineWith(85, {{76, ' '}});
  std::string hyphen60 = lineWith(90, {{60, '-'}});
  std::string blank3 = lineWith(85, {{3, ' '}});
  std::string blankAt1 = lineWith(85, {{1, ' '}});
  std::string hyphen2 = lineWith(85, {{2, '-'}});
  std::string twoBlanks = lineWith(100, {{30, ' '}, {70, ' '}});
  // No blank lies in the first 79, so the first cut is hard and leaves 91 characters. The blank is
  // now at 100 - 79 = 21, which gives parts of 20 and 70.
  std::string longRest = lineWith(170, {{100, ' '}}); // the rest is long again
  const Case cases[] = {
      {"blank at 76", blank76, {blank76.substr(0, 75), blank76.substr(76)}},
      {"hyphen at 60 stays", hyphen60, {hyphen60.substr(0, 60), hyphen60.substr(60)}},
      {"only blank at 3: hard", blank3, {blank3.substr(0, 79), blank3.substr(79)}},
      {"blank at 1 is not looked at", blankAt1, {blankAt1.substr(0, 79), blankAt1.substr(79)}},
      {"hyphen at 2: hard", hyphen2, {hyphen2.substr(0, 79), hyphen2.substr(79)}},
      {"no blank: hard", dashes(85), {dashes(79), dashes(6)}},
      {"last blank wins", twoBlanks, {twoBlanks.substr(0, 69), twoBlanks.substr(70)}},
      {"exactly 80", dashes(80), {dashes(79), "a"}},
      {"rest wrapped again", longRest, {dashes(79), dashes(20), dashes(70)}},
      {"79 is left alone", dashes(79), {dashes(79)}},
  };
  for (const Case &c : cases) {
    setText({"before", c.line, "after"});
    wrapLine(1);
    std::vector<std::string> want = {"before"};
    want.insert(want.end(), c.after.begin(), c.after.end());
    want.push_back("after");
    EXPECT_EQ(textLines(), want) << c.name;
    // The entry after the last line must stay empty, also when wrapping has moved lines down.
    EXPECT_EQ(textBuffer.lines[size_t(textBuffer.lineCount)], "") << c.name;
  }
}

TEST_F(EditBufferTest, WrapCutsInsteadOfAddingLinesNearTheLimit) {
  // At 997 lines wrapLine adds no further line: the 80th character is dropped and the following
  // line stays in place.
  std::vector<std::string> lines(997, "x");
  lines[500] = dashes(80);
  setText(lines);
  wrapLine(500);
  EXPECT_EQ(textBuffer.lineCount, 997);
  EXPECT_EQ(textBuffer.lines[500], dashes(79));
  EXPECT_EQ(textBuffer.lines[501], "x");

  lines.resize(996);
  // The first break leaves 170 - 79 = 91 characters. No second line can be added, so 12 of them
  // are lost and 79 remain.
  lines[500] = dashes(170);
  setText(lines);
  wrapLine(500); // the first break makes 997 lines; the rest is then cut
  EXPECT_EQ(textBuffer.lineCount, 997);
  EXPECT_EQ(textBuffer.lines[501], dashes(79));
}

TEST_F(EditBufferTest, WrapKeepsACursorBelowOnItsLine) {
  // The 85 characters split into 79 and 6, so one line is inserted at index 2: "next" moves from 2
  // to 3 and "third" from 3 to 4.
  std::vector<std::string> lines = {"a", dashes(85), "next", "third"};
  // Cursor on line 3: two lines below the wrapped one, it follows its text.
  setText(lines, 3, 2);
  wrapLine(1);
  EXPECT_EQ(textBuffer.cursorLine(), 4);
  EXPECT_EQ(textBuffer.lines[4], "third");
  // Cursor on line 2, just below: it is afterwards on the new line.
  setText(lines, 2, 2);
  wrapLine(1);
  EXPECT_EQ(textBuffer.cursorLine(), 2);
  EXPECT_EQ(textBuffer.lines[2], dashes(6));
  // Cursor on the wrapped line itself stays there.
  setText(lines, 1, 82);
  wrapLine(1);
  EXPECT_EQ(textBuffer.cursorLine(), 1);
  // Bit 2 asks for the whole text, because the rows below the wrapped line have moved as well.
  EXPECT_NE(textBuffer.redrawFlags & 2, 0);
}

TEST_F(EditBufferTest, LineInsertAndDelete) {
  // The split at column 5 keeps the blank at the start of the new line, unlike wrapping, which
  // drops it.
  setText({"hello world", "two"}, 0, 5);
  insertLineAfterCursor();
  EXPECT_EQ(textLines(), (std::vector<std::string>{"hello", " world", "two"}));
  textBuffer.cursorCol = 40; // beyond the end: the new line is empty
  insertLineAfterCursor();
  EXPECT_EQ(textLines(), (std::vector<std::string>{"hello", "", " world", "two"}));
  deleteLine(0);
  EXPECT_EQ(textLines(), (std::vector<std::string>{"", " world", "two"}));
  // Deleting moves the later lines up, and the entry freed at the end must be cleared.
  EXPECT_EQ(textBuffer.lines[3], "");
  deleteLine(3); // beyond the text: nothing
  EXPECT_EQ(textBuffer.lineCount, 3);
}

TEST_F(EditBufferTest, ClearAndMarkEdited) {
  setText({"a", "b"}, 1, 1);
  textBuffer.currentFileName = "C:\\A.TXT";
  // Setting the start alone is enough to show that an edit drops the block: afterwards both ends
  // are -1. The text is redrawn in full because an old highlight may cover other rows.
  textBuffer.blockStartLine = 0;
  textBuffer.redrawFlags = 0;
  markEdited();
  EXPECT_TRUE(textBuffer.modified);
  EXPECT_EQ(textBuffer.blockStartLine, -1);
  EXPECT_EQ(textBuffer.blockEndLine, -1);
  EXPECT_EQ(textBuffer.redrawFlags, 2);
  textBuffer.swappedOut = true;
  clearText();
  EXPECT_EQ(textBuffer.lineCount, 0);
  EXPECT_EQ(textBuffer.lines[1], "");
  EXPECT_FALSE(textBuffer.modified);
  EXPECT_FALSE(textBuffer.swappedOut);
  EXPECT_EQ(textBuffer.currentFileName, "");
  EXPECT_EQ(textBuffer.cursorLine(), 0);
  EXPECT_EQ(textBuffer.redrawFlags, 6);
}

TEST_F(EditBufferTest, EmptyTextScreen) {
  uint8_t bar = attributeOf(barBack, barFore), window = attributeOf(windowBack, windowFore);
  // The bar text is padded to 77 columns, but only 45 are compared: the position field begins at
  // column 46.
  std::string bar77 = messages.menuBarText + std::string(77 - messages.menuBarText.size(), ' ');
  EXPECT_EQ(screenText(1, 1, 45), bar77.substr(0, 45));
  EXPECT_EQ(screenText(1, 46, 7), "   1  1");
  EXPECT_EQ(screenText(1, 54, 4), "Ins ");
  // The literal is split after the last \xCD because the following c is a hex digit and would be
  // read as part of the escape. The title has 5 + 8 + 6 = 19 characters and fills the name field
  // while there is no file name.
  EXPECT_EQ(screenText(1, 58, 19), "\xCD\xCD\xCD\xCD\xCD"
                                   "corvanel"
                                   "\xCD\xCD\xCD\xCD\xCD\xCD");
  // screenText counts from 1 and videoAttr from 0, so 57 and 75 are the first and last cells of
  // the field at columns 58 to 76.
  EXPECT_EQ(videoAttr(0, 57), window);
  EXPECT_EQ(videoAttr(0, 75), window);
  EXPECT_EQ(videoAttr(0, 45), bar);
  EXPECT_EQ(screenText(1, 78, 3), "\xA8? ");
  EXPECT_EQ(videoAttr(0, 79), bar);
  // Scroll bar: arrows at both ends, the thumb on row 2, the track between.
  EXPECT_EQ(videoChar(1, 79), 30);
  EXPECT_EQ(videoChar(24, 79), 31);
  EXPECT_EQ(videoChar(2, 79), 0xFE);
  for (int r = 3; r < 24; r++) EXPECT_EQ(videoChar(r, 79), 0xB0) << r;
  EXPECT_EQ(videoAttr(10, 79), window);
  // A text row is 79 columns wide; the 80th belongs to the scroll bar.
  EXPECT_EQ(rowText(0), std::string(79, ' '));
  EXPECT_EQ(videoAttr(1, 0), attributeOf(mainBack, mainFore));
}

TEST_F(EditBufferTest, ALongBarTextEndsBeforeTheStatus) {
  // The long entry runs far past column 45. The status fields must win over it, including the
  // single blanks at columns 53 and 77 that no field writes text into.
  setMenuBar({{45, "X"}, {33, "File " + std::string(80, 'f')}, {18, "Edit"}});
  redraw();
  EXPECT_EQ(screenText(1, 1, 45), messages.menuBarText.substr(0, 45));
  EXPECT_EQ(screenText(1, 53, 1), " "); // between the column and "Ins"
  EXPECT_EQ(screenText(1, 77, 1), " "); // between the name and the help mark
  EXPECT_EQ(screenText(1, 78, 3), "\xA8? ");
}

TEST_F(EditBufferTest, NameField) {
  struct Case {
    std::string name, shown;
  };
  // Names of up to 16 characters are shown whole. From a longer one the last 16 are taken,
  // starting at the first backslash among them: "UB\ANOTHER\X.TXT" loses its "UB". With the three
  // dots the result is at most 19 characters, the width of the field.
  const Case cases[] = {
      {"C:\\LONGDIR\\MAIL\\LETTER.TXT", "...\\MAIL\\LETTER.TXT"},
      {"C:\\A.TXT", "C:\\A.TXT"},
      {"C:\\MAIL\\LETTR.TX", "C:\\MAIL\\LETTR.TX"},        // 16: unchanged
      {"C:\\ABCDEFGHIJKLMNOP.TXT", "...EFGHIJKLMNOP.TXT"}, // no backslash among the last 16
      {"C:\\DIR\\SUB\\ANOTHER\\X.TXT", "...\\ANOTHER\\X.TXT"},
  };
  for (const Case &c : cases) {
    textBuffer.currentFileName = c.name;
    textBuffer.redrawFlags = 4;
    drawStatus();
    std::string want = c.shown.substr(0, 19);
    want.resize(19, ' ');
    EXPECT_EQ(screenText(1, 58, 19), want) << c.name;
    EXPECT_EQ(videoAttr(0, 60), attributeOf(barBack, barFore)) << c.name;
  }
}

TEST_F(EditBufferTest, ThumbFollowsTheCursor) {
  std::vector<std::string> lines(100, "x");
  struct Case {
    int line, row;
  };
  // textRows 24: the thumb moves over rows 2..23; the line after the last is row 23.
  const Case cases[] = {{0, 2}, {30, 8}, {49, 12}, {99, 23}, {100, 23}, {4, 3}};
  for (const Case &c : cases) {
    setText(lines, c.line);
    EXPECT_EQ(textBuffer.thumbRow, c.row) << c.line;
    for (int r = 2; r < 24; r++)
      EXPECT_EQ(videoChar(r, 79), r == c.row ? 0xFE : 0xB0) << c.line << " row " << r;
  }
  // With 49 text rows the lower arrow moves to row 49, so the thumb can go down to row 48.
  config.textRows = 49;
  setScreenLines(50);
  redraw();
  setText(lines, 100);
  EXPECT_EQ(textBuffer.thumbRow, 48);
  EXPECT_EQ(videoChar(49, 79), 31);
}

TEST_F(EditBufferTest, NormaliseKeepsTheCursorInTheText) {
  struct Case {
    const char *name;
    int lines, top, row;
    int wantTop, wantRow;
  };
  const Case cases[] = {
      {"above the text", 50, 0, -3, 0, 0},
      {"scroll up", 50, 10, -2, 8, 0},
      {"window above the start", 50, -5, 8, 0, 3},
      {"beyond the end", 50, 0, 70, 27, 23},
      {"scroll down", 50, 0, 26, 3, 23},
      {"window below a shrunk text", 5, 40, 2, 5, 0},
      {"empty text", 0, 3, 4, 0, 0},
  };
  for (const Case &c : cases) {
    setText(std::vector<std::string>(size_t(c.lines), "x"));
    textBuffer.topLine = c.top;
    textBuffer.cursorRow = c.row;
    normaliseCursor();
    EXPECT_EQ(textBuffer.topLine, c.wantTop) << c.name;
    EXPECT_EQ(textBuffer.cursorRow, c.wantRow) << c.name;
    // Equality is allowed: the cursor may stand on the empty line after the last one.
    EXPECT_LE(textBuffer.cursorLine(), textBuffer.lineCount) << c.name;
    EXPECT_EQ(videoCursorLine(), c.wantRow + 1) << c.name;
  }
}

TEST_F(EditBufferTest, LineCountFollowsLineZero) {
  textBuffer.lines[0] = "x";
  normaliseCursor();
  EXPECT_EQ(textBuffer.lineCount, 1);
  textBuffer.lines[0].clear();
  normaliseCursor();
  EXPECT_EQ(textBuffer.lineCount, 0);
}

TEST_F(EditBufferTest, PositionAndCursor) {
  setText(std::vector<std::string>(999, "x"), 998, 77);
  EXPECT_EQ(screenText(1, 46, 7), " 999 78");
  EXPECT_EQ(videoCursorLine(), textBuffer.cursorRow + 1);
  EXPECT_EQ(videoCursorCol(), 77);
  EXPECT_TRUE(videoCursorShown());
}

TEST_F(EditBufferTest, BlockHighlight) {
  struct Case {
    const char *name;
    int sl, sc, el, ec; // el -1: being marked, the cursor is the end
    int cursorLine, cursorCol;
    std::vector<std::string> marks; // rows 0..4, 'x' highlighted, '.' normal
  };
  // The end column is not part of the block, so two equal points mark nothing, and 7 back to 3
  // marks columns 3 to 6. Points given in reverse are put in order first. An end at column 30
  // stops with the text, after column 9.
  const Case cases[] = {
      {"one point",
       3,
       5,
       3,
       5,
       0,
       0,
       {"..........", "..........", "..........", "..........", ".........."}},
      {"three lines",
       1,
       2,
       3,
       4,
       0,
       0,
       {"..........", "..xxxxxxxx", "xxxxxxxxxx", "xxxx......", ".........."}},
      {"reversed points",
       3,
       4,
       1,
       2,
       0,
       0,
       {"..........", "..xxxxxxxx", "xxxxxxxxxx", "xxxx......", ".........."}},
      {"one line, end before start",
       2,
       7,
       2,
       3,
       0,
       0,
       {"..........", "..........", "...xxxx...", "..........", ".........."}},
      {"being marked to the cursor",
       0,
       2,
       -1,
       0,
       1,
       5,
       {"..xxxxxxxx", "xxxxx.....", "..........", "..........", ".........."}},
      {"end beyond the text",
       4,
       8,
       4,
       30,
       0,
       0,
       {"..........", "..........", "..........", "..........", "........xx"}},
  };
  for (const Case &c : cases) {
    setText(std::vector<std::string>(5, "0123456789"), c.cursorLine, c.cursorCol);
    textBuffer.blockStartLine = c.sl;
    textBuffer.blockStartColumn = c.sc;
    textBuffer.blockEndLine = c.el;
    textBuffer.blockEndColumn = c.ec;
    textBuffer.redrawFlags = 2;
    drawStatus();
    // A highlighted cell differs in two attribute bits, 0x10 in the background and 0x08 in the
    // foreground; the other bits keep the text colours.
    uint8_t normal = attributeOf(mainBack, mainFore);
    for (int r = 0; r < 5; r++) {
      std::string seen;
      for (int col = 0; col < 10; col++)
        seen.push_back(videoAttr(r + 1, col) == (normal ^ 0x18) ? 'x' : '.');
      EXPECT_EQ(seen, c.marks[size_t(r)]) << c.name << " row " << r;
      EXPECT_EQ(videoAttr(r + 1, 10), normal) << c.name; // blanks after the text
      EXPECT_EQ(rowText(r), "0123456789" + std::string(69, ' ')) << c.name;
    }
  }
}

TEST_F(EditBufferTest, MarkingFollowsTheCursor) {
  setText(std::vector<std::string>(5, "0123456789"), 0, 2);
  textBuffer.blockStartLine = 0;
  textBuffer.blockStartColumn = 2;
  textBuffer.redrawFlags = 0;
  // While a block is being marked the cursor is its end, so even a call that leaves the cursor in
  // place must ask for the whole text again.
  normaliseCursor();
  EXPECT_NE(textBuffer.redrawFlags & 2, 0);
}

TEST_F(EditBufferTest, RedrawBitsDrawOnlyWhatTheyAsk) {
  setText({"first", "second", "third"}, 1, 0);
  // The lines are changed behind the screen's back, so the screen shows which rows were really
  // drawn. With bit 1 that is only row 1, where the cursor is.
  textBuffer.lines[0] = "FIRST";
  textBuffer.lines[1] = "SECOND";
  textBuffer.redrawFlags = 1;
  drawStatus();
  EXPECT_EQ(rowText(0).substr(0, 5), "first"); // not asked for
  EXPECT_EQ(rowText(1).substr(0, 7), "SECOND ");
  EXPECT_EQ(textBuffer.redrawFlags, 0);
  // drawStatus has cleared the bits, so a further draw has to be asked for anew.
  textBuffer.redrawFlags = 2;
  drawStatus();
  EXPECT_EQ(rowText(0).substr(0, 5), "FIRST");
}

TEST_F(EditBufferTest, MenuLettersHighlight) {
  uint8_t bar = attributeOf(barBack, barFore);
  highlightMenuLetters(true);
  for (int r = 1; r <= 6; r++) {
    // The letter columns are stored without the quit entry, so bar entry r has its column at index
    // r - 1.
    int col = messages.menuEndColumn[size_t(r - 1)];
    EXPECT_EQ(videoChar(0, col), uint8_t(standardBar[size_t(r)].second[0])) << r;
    // The xor with 15 flips the four foreground bits and leaves the background as it is.
    EXPECT_EQ(videoAttr(0, col), bar ^ 15) << r;
    EXPECT_EQ(videoAttr(0, col + 1), bar) << r;
  }
  EXPECT_EQ(videoAttr(0, 1), bar); // the quit entry is not highlighted
  highlightMenuLetters(false);
  for (int r = 1; r <= 6; r++) EXPECT_EQ(videoAttr(0, messages.menuEndColumn[size_t(r - 1)]), bar);
}

} // namespace
