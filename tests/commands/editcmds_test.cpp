// Search, replace, go to line, the table of special characters and the block
// commands on small texts, with the marks they leave.
#include "commands/editcmds.h"

#include <string>
#include <vector>

#include "editor/keyloop.h"
#include "editor/undo.h"
#include "platform/dosfs.h"
#include "platform/error.h"
#include "tests/commands/cmdsfix.h"

namespace {

// Adds the search state to what CommandTest resets. It is a global that findText and replaceAll
// store their answers in and offer again, so without the reset a text from one test would be
// offered in the next.
class EditCommandTest : public CommandTest {
protected:
  void SetUp() override {
    CommandTest::SetUp();
    searchState = SearchState();
  }
};

// A 0-based position in the text, not on the screen. The defaulted comparison is what lets
// EXPECT_EQ compare two positions as a whole.
struct Pos {
  int line, col;
  bool operator==(const Pos &) const = default;
};

// Takes the text line rather than the row in the window, so the result does not depend on how far
// the view is scrolled.
Pos cursor() {
  return {textBuffer.cursorLine(), textBuffer.cursorCol};
}

std::vector<std::string> numberedLines(int n) {
  std::vector<std::string> lines;
  for (int i = 0; i < n; i++) lines.push_back("line " + std::to_string(i + 1));
  return lines;
}

// The search begins one column after the cursor, not after the match the cursor stands on. In
// "aaaa" with the cursor at 0 the next "aa" is therefore at column 1, overlapping the first.
TEST_F(EditCommandTest, SearchAgainFindsTheNextMatchAfterTheCursor) {
  struct Case {
    const char *name;
    std::vector<std::string> text;
    Pos from;
    std::string search;
    bool ignoreCase;
    Pos found;
  };
  // The umlaut case needs folding of code page 437 letters, not only of ASCII: 94h must match 99h.
  // The first word and its blank take 6 cells, so the match is at column 6. The literals are split
  // after \xE1 because a following e or E would be read as another hex digit.
  const Case cases[] = {
      {"same line, after the cursor", {"abc def abc"}, {0, 0}, "abc", false, {0, 8}},
      {"inside the previous match", {"aaaa"}, {0, 0}, "aa", false, {0, 1}},
      {"a later line from column 0", {"xyz", "q xyz"}, {0, 0}, "xyz", false, {1, 2}},
      {"folded case", {"xx ABC"}, {0, 0}, "abc", true, {0, 3}},
      {"folded umlaut",
       {"gr\x94\xE1"
        "e GR\x99\xE1"
        "E"},
       {0, 0},
       "gr\x94\xE1"
       "e",
       true,
       {0, 6}},
  };
  for (const Case &c : cases) {
    config.searchIgnoresCase = c.ignoreCase;
    setText(c.text, c.from.line, c.from.col);
    searchState.searchText = c.search;
    searchAgain();
    EXPECT_EQ(cursor(), c.found) << c.name;
  }
}

// The counterpart of the test above. The case "at the cursor itself" fails to match because the
// search starts at column 1, and the case with two lines shows that it ends at the end of the
// text.
TEST_F(EditCommandTest, NoMatchAfterTheCursorShowsMessage30AndKeepsTheCursor) {
  struct Case {
    const char *name;
    std::vector<std::string> text;
    Pos from;
    std::string search;
    bool ignoreCase;
  };
  const Case cases[] = {
      {"only before the cursor", {"abc", "def abc x"}, {1, 5}, "abc", false},
      {"no wrap to the start", {"find me", "nothing"}, {1, 0}, "find", false},
      {"case matters", {"ABC"}, {0, 0}, "abc", false},
      {"at the cursor itself", {"abc"}, {0, 0}, "abc", false},
  };
  for (const Case &c : cases) {
    config.searchIgnoresCase = c.ignoreCase;
    setText(c.text, c.from.line, c.from.col);
    searchState.searchText = c.search;
    // The message box waits for a key and none is queued, so the command ends by the exception
    // that screenWhenWaiting catches. The screen it returns still shows the box.
    std::string screen = screenWhenWaiting(searchAgain);
    EXPECT_NE(screen.find(msg(30)), std::string::npos) << c.name;
    EXPECT_EQ(cursor(), c.from) << c.name;
  }
}

TEST_F(EditCommandTest, FoundLineStandsOnRow13WhereTheTextAllowsIt) {
  setText(numberedLines(100));
  searchState.searchText = "line 60";
  searchAgain();
  drawStatus();
  EXPECT_EQ(textBuffer.topLine, 47);
  EXPECT_EQ(textBuffer.cursorRow, 12);
  EXPECT_EQ(screenText(14, 1, 7), "line 60");

  setText(numberedLines(100));
  searchState.searchText = "line 5";
  searchAgain();
  EXPECT_EQ(textBuffer.topLine, 0);
  EXPECT_EQ(textBuffer.cursorRow, 4);
}

TEST_F(EditCommandTest, FindTextAsksAndTheFoldedTextIsOfferedNextTime) {
  config.searchIgnoresCase = true;
  setText({"one abc two ABC"});
  queue(typed("abc") + key::enter);
  findText();
  EXPECT_EQ(cursor(), (Pos{0, 4}));
  // With case ignored the search text is kept in its folded, upper-case form, and that form is
  // what the next prompt offers. The text itself is not changed.
  EXPECT_EQ(searchState.searchText, "ABC");
  std::string screen = screenWhenWaiting(findText);
  EXPECT_NE(screen.find(msg(29) + "ABC"), std::string::npos) << screen;
}

// A new search starts at the cursor itself, so that from the start of the
// text it finds the text's first word; F3 goes on after the cursor.
TEST_F(EditCommandTest, FindTextStartsAtTheCursor) {
  setText({"abc def", "abc"});
  queue(typed("abc") + key::enter);
  findText();
  EXPECT_EQ(cursor(), (Pos{0, 0}));
  searchAgain();
  EXPECT_EQ(cursor(), (Pos{1, 0}));
}

// Esc counts as an empty answer. The cursor stays, and the earlier search text must survive so
// that searching again still has something to look for.
TEST_F(EditCommandTest, FindTextWithAnEmptyAnswerDoesNothing) {
  setText({"abc abc"});
  searchState.searchText = "abc";
  queue(key::esc);
  findText();
  EXPECT_EQ(cursor(), (Pos{0, 0}));
  EXPECT_EQ(searchState.searchText, "abc");
}

// A replacement is made only while the line stays below 80 characters, and the scan goes on behind
// the inserted text. So "aaa" with "aa" by "ba" gives "baa"; looking at the new text again would
// find another "aa" in it, and "a" by "aa" would never end.
TEST_F(EditCommandTest, ReplaceAll) {
  struct Case {
    const char *name;
    std::vector<std::string> text;
    std::string search, replacement;
    bool ignoreCase;
    std::vector<std::string> after;
  };
  // The lengths sit around the limit. line79 would grow to 80 and is left alone, while the next
  // line is still handled; line77 grows to 78. The case with two matches has 78 characters: the
  // first replacement makes 79, the second would make 80 and is left out.
  const std::string line79 = "abc " + std::string(75, 'x');
  const std::string line77 = "abc " + std::string(73, 'x');
  const Case cases[] = {
      {"aa by ba in aaa", {"aaa"}, "aa", "ba", false, {"baa"}},
      {"a word at the start by nothing",
       {"the cat", "and the dog"},
       "the",
       "",
       false,
       {" cat", "and  dog"}},
      {"growing a 79-character line", {line79, "abc"}, "abc", "abcd", false, {line79, "abcd"}},
      {"just below 80 is replaced",
       {line77},
       "abc",
       "abcd",
       false,
       {"abcd " + std::string(73, 'x')}},
      {"a line that would reach 80 keeps its rest",
       {"abc " + std::string(70, 'x') + " abc"},
       "abc",
       "abcd",
       false,
       {"abcd " + std::string(70, 'x') + " abc"}},
      {"folded search, replacement as typed", {"Abc aBC abc"}, "abc", "x", true, {"x x x"}},
      {"case kept when not folding", {"Abc abc"}, "abc", "x", false, {"Abc x"}},
      {"a replacement holding the search text", {"a a"}, "a", "aa", false, {"aa aa"}},
  };
  for (const Case &c : cases) {
    config.searchIgnoresCase = c.ignoreCase;
    setText(c.text);
    // Home clears the offered answer. This matters for the empty replacement, where nothing is
    // typed after it: Enter alone would accept the offered text, which is the search text when
    // there is no earlier replacement.
    queue(key::home + typed(c.search) + key::enter + key::home + typed(c.replacement) + key::enter);
    replaceAll();
    EXPECT_EQ(textLines(), c.after) << c.name;
    // Level -1 means that no window is open, so the form must have closed itself after the last
    // answer.
    EXPECT_EQ(windows.currentLevel, -1) << c.name;
  }
}

// The one match before the cursor shrinks by two characters, so column 7 becomes 5. The match
// behind the cursor must not move it.
TEST_F(EditCommandTest, ReplaceKeepsTheCursorOnItsCharacter) {
  setText({"xx abc yy abc"}, 0, 7); // on the first y
  queue(typed("abc") + key::enter + typed("a") + key::enter);
  replaceAll();
  EXPECT_EQ(textLines(), std::vector<std::string>{"xx a yy a"});
  EXPECT_EQ(textBuffer.cursorCol, 5);
  EXPECT_EQ(textBuffer.lines[0][size_t(textBuffer.cursorCol)], 'y');
  EXPECT_TRUE(textBuffer.modified);
}

TEST_F(EditCommandTest, ReplaceFormOffersTheLastTextsAndEscCancels) {
  setText({"abc"});
  // The replacement is empty here, and the form then offers the search text in its second field.
  searchState = {"abc", ""};
  std::string screen = screenWhenWaiting(replaceAll);
  EXPECT_NE(screen.find(msg(31) + "abc"), std::string::npos) << screen;
  EXPECT_NE(screen.find(msg(32) + "abc"), std::string::npos) << "the search text stands in";

  // screenWhenWaiting left the form by an exception, so its window is still on the stack. It is
  // dropped before the form is opened afresh.
  windows = WindowStack();
  // Enter accepts the search text and Esc leaves the second field. Giving up there must cancel the
  // whole command, although the first answer was already given.
  queue(key::enter + key::esc);
  replaceAll();
  EXPECT_EQ(textLines(), std::vector<std::string>{"abc"});
  EXPECT_FALSE(textBuffer.modified);
}

TEST_F(EditCommandTest, GoToLine) {
  struct Case {
    const char *name;
    Keys keys;
    int line, top;
  };
  const Case cases[] = {
      {"near the start", typed("5") + key::enter, 4, 0},
      {"in the middle", typed("50") + key::enter, 49, 37},
      {"beyond the end: the last line", typed("999") + key::enter, 99, 87},
      {"0 does nothing", typed("0") + key::enter, 2, 0},
      {"Esc does nothing", key::esc, 2, 0},
  };
  for (const Case &c : cases) {
    setText(numberedLines(100), 2, 6);
    queue(c.keys);
    goToLine();
    EXPECT_EQ(textBuffer.cursorLine(), c.line) << c.name;
    EXPECT_EQ(textBuffer.topLine, c.top) << c.name;
    EXPECT_EQ(textBuffer.cursorCol, c.line == 2 ? 6 : 0) << c.name;
  }
  setText(numberedLines(100), 2, 6);
  // The prompt offers the current line in the user's counting: index 2 is shown as 3.
  EXPECT_NE(screenWhenWaiting(goToLine).find(msg(34) + "3"), std::string::npos);
}

TEST_F(EditCommandTest, SpecialCharacterRows) {
  struct Case {
    bool ansi;
    int rows, perRow, lastRow;
  };
  // The PC set fills 13 rows of 18 and a last one of 18, which makes 252 characters: the 256 codes
  // less the four left out. The ANSI set has 9 rows of 15 and one of 13, in all 148.
  for (Case c : {Case{false, 14, 18, 18}, Case{true, 10, 15, 13}}) {
    config.ansiCharset = c.ansi;
    buildSpecialCharacterRows();
    int rows = 0;
    while (!ItemList[size_t(rows)].empty()) rows++;
    ASSERT_EQ(rows, c.rows) << c.ansi;
    for (int r = 0; r < rows; r++) {
      // A row holds its characters with one blank between them, so n characters take 2n - 1 bytes.
      // 18 characters are 35 bytes, and (35 + 1) / 2 is 18 again.
      int chars = (int(ItemList[size_t(r)].size()) + 1) / 2;
      EXPECT_EQ(chars, r == rows - 1 ? c.lastRow : c.perRow) << c.ansi << " row " << r;
    }
  }
  // The PC set offers everything but tab, line feed, carriage return and end of file.
  config.ansiCharset = false;
  buildSpecialCharacterRows();
  // Character number 8 of the row lies at offset 16 because of the blanks between. After 08h the
  // row goes straight on to 0Bh, as 09h and 0Ah are left out.
  EXPECT_EQ(ItemList[0].substr(16, 5), std::string("\x08 \x0B \x0C", 5));
  // The ANSI set: the pilcrow and section sign first, then the blank.
  config.ansiCharset = true;
  buildSpecialCharacterRows();
  EXPECT_EQ(ItemList[0].substr(0, 6), "\x14 \x15   ");
}

TEST_F(EditCommandTest, SpecialCharacterTableKeysAndClicks) {
  struct Case {
    const char *name;
    bool ansi;
    Keys keys;
    std::string typedText; // what ends up in the text
  };
  // The results follow from the layout of the rows. The first ANSI row holds 14h, 15h and the 13
  // codes 20h to 2Ch, so Down leads to 2Dh. Code 0 needs the string constructor with a length,
  // since a literal would end at the zero byte and look like no entry.
  const Case cases[] = {
      {"Right twice and Enter", false, times(2, key::right) + key::enter, "\x02"},
      {"a control character is typed, not obeyed", false, times(8, key::right) + key::enter,
       "\x08"},
      {"Down moves a row", true, key::down + key::enter, "\x2D"},
      {"Left and Up stop at the first character", false, key::left + key::up + key::enter,
       std::string(1, '\0')},
      {"End: the last character", false, key::end + key::enter, "\xFF"},
      {"Home after moving", true, key::end + key::home + key::enter, "\x14"},
      {"Esc enters nothing", false, key::right + key::esc, ""},
      {"the right button enters nothing", false, typed("\x1A"), ""},
  };
  for (const Case &c : cases) {
    config.ansiCharset = c.ansi;
    setText({"ab"}, 0, 1);
    queue(c.keys);
    chooseSpecialCharacter();
    // The cursor stands between a and b, so the check shows both what was entered and that it was
    // inserted there.
    std::string expect = "a" + c.typedText + "b";
    EXPECT_EQ(textBuffer.lines[0], expect) << c.name;
    EXPECT_EQ(windows.currentLevel, -1) << c.name;
  }
}

TEST_F(EditCommandTest, SpecialCharacterTableWindowAndClicks) {
  config.ansiCharset = false;
  setText({""});
  // The command is left while it waits, so its window level and the cursor stay as they were and
  // can be looked at below.
  screenWhenWaiting(chooseSpecialCharacter);
  const WindowLevel &w = windows.level[0];
  EXPECT_EQ(w.col, 22);
  EXPECT_EQ(w.row, 5);
  EXPECT_EQ(w.helpTopic, "#CHAR");
  EXPECT_EQ(videoCursorLine(), 4);
  EXPECT_EQ(videoCursorCol(), 21);
  EXPECT_EQ(readCell(6, 22), 21); // the second row starts with code 21

  struct Case {
    const char *name;
    int row0, col0; // click position
    std::string typedText;
  };
  // Click positions are 0-based. The characters stand at columns 21, 23, 25 and so on, and the
  // second row begins with code 21, so column 25 is its third character, 23 or 17h.
  const Case cases[] = {
      {"a character", 5, 25, "\x17"},      // second row, third character
      {"outside the window", 20, 10, ""},  // closes
      {"left of the interior", 4, 20, ""}, // on the frame: closes
  };
  for (const Case &c : cases) {
    windows = WindowStack();
    setText({""});
    headlessPushLeftClick(c.row0, c.col0);
    chooseSpecialCharacter();
    EXPECT_EQ(textBuffer.lines[0], c.typedText) << c.name;
    EXPECT_EQ(windows.currentLevel, -1) << c.name;
  }
  // A click on the blank between two characters does nothing: the window waits on.
  windows = WindowStack();
  setText({""});
  // Column 22 lies between the characters at 21 and 23. No key follows the click, so the command
  // runs out of input only if the click has not closed the window.
  headlessPushLeftClick(4, 22);
  screenWhenWaiting(chooseSpecialCharacter);
  EXPECT_EQ(windows.currentLevel, 0);
  EXPECT_EQ(textBuffer.lines[0], "");
}

TEST_F(EditCommandTest, MenusOpenOnTheirInitialItem) {
  struct Case {
    const char *name;
    void (*menu)();
    bool text, block;
    int cursor;
  };
  const Case cases[] = {
      {"edit, empty text", editMenu, false, false, 4},
      {"edit, a text", editMenu, true, false, 0},
      {"block, no block", blockMenu, true, false, 0},
      {"block, a complete block", blockMenu, true, true, 2},
  };
  for (const Case &c : cases) {
    windows = WindowStack();
    setText(c.text ? std::vector<std::string>{"abc"} : std::vector<std::string>{});
    if (c.block) setBlock(0, 0, 0, 2);
    // The menus expect their window level to be raised already, as the menu bar does it. Without
    // this there would be no level for them to fill.
    raiseMenuLevel();
    queue(key::esc);
    c.menu();
    // Closing the menu lowers currentLevel but leaves the contents of the level, so the item it
    // stood on can still be read afterwards.
    EXPECT_EQ(windows.level[0].cursor, c.cursor) << c.name;
    EXPECT_EQ(windows.currentLevel, -1) << c.name;
  }
}

// ---- block commands

constexpr Marks noMarks = {-1, -1, -1, -1};

// The text between the marks, lines joined with "|".
std::string markedText() {
  const TextBuffer &b = textBuffer;
  std::string s;
  // Needs a complete block with ordered marks; with the marks at -1 the index would be out of
  // range. The end column is exclusive, and the lines between the first and the last are taken
  // whole.
  for (int l = b.blockStartLine; l <= b.blockEndLine; l++) {
    const std::string &line = b.lines[size_t(l)];
    size_t from = l == b.blockStartLine ? size_t(b.blockStartColumn) : 0;
    size_t to = l == b.blockEndLine ? size_t(b.blockEndColumn) : line.size();
    s += line.substr(from, to - from);
    if (l < b.blockEndLine) s += "|";
  }
  return s;
}

class BlockTest : public EditCommandTest {
protected:
  // The row is counted from the top line of the view, so a test that scrolls must set topLine
  // before it calls this. The marks are not touched.
  static void moveCursor(int line, int col) {
    textBuffer.cursorRow = line - textBuffer.topLine;
    textBuffer.cursorCol = col;
    normaliseCursor();
  }
  // Removed marks are recognised by their lines alone, whatever the columns hold, and are turned
  // into one value that can be compared. A block with only one mark set comes back as it is.
  static Marks marksOrNone() {
    Marks m = marks();
    return m.startLine < 0 && m.endLine < 0 ? noMarks : m;
  }
};

TEST_F(BlockTest, MarkingSetsOrderedMarks) {
  struct Case {
    const char *name;
    Pos first, second;
    Marks result;
  };
  const Case cases[] = {
      {"forwards", {0, 3}, {2, 5}, {0, 3, 2, 5}},
      {"end line before the start line", {2, 5}, {0, 3}, {0, 3, 2, 5}},
      {"end column before start on the first line", {0, 7}, {0, 2}, {0, 2, 0, 7}},
      {"the same position is no block", {1, 4}, {1, 4}, noMarks},
      {"the cursor beyond the line end counts as its end", {0, 0}, {1, 40}, {0, 0, 1, 5}},
  };
  for (const Case &c : cases) {
    setText({"first line", "short", "third line"});
    moveCursor(c.first.line, c.first.col);
    blockCommand(1);
    EXPECT_EQ(textBuffer.blockStartLine, c.first.line) << c.name;
    // After the first mark the block is still open: only the start is set. The second call decides
    // which of the two positions becomes the start, comparing lines first and columns on the same
    // line.
    EXPECT_EQ(textBuffer.blockEndLine, -1) << c.name;
    moveCursor(c.second.line, c.second.col);
    blockCommand(1);
    EXPECT_EQ(marksOrNone(), c.result) << c.name;
    EXPECT_TRUE(textBuffer.modified) << c.name;
    EXPECT_EQ(textBuffer.redrawFlags, 6) << c.name;
  }
  // A third mark removes the complete block.
  setText({"first line"});
  setBlock(0, 1, 0, 4);
  blockCommand(1);
  EXPECT_EQ(marksOrNone(), noMarks);
}

TEST_F(BlockTest, ItemsWithoutACompleteBlockShowMessage35) {
  for (int n = 2; n <= 5; n++) {
    setText({"abc", "def"});
    // A start without an end is the harder case: a command that looked only at the start would go
    // on with an end line of -1.
    textBuffer.blockStartLine = 0; // only the start is marked
    std::string screen = screenWhenWaiting([n] { blockCommand(n); });
    EXPECT_NE(screen.find(msg(35)), std::string::npos) << n;
    EXPECT_EQ(textLines(), (std::vector<std::string>{"abc", "def"})) << n;
    EXPECT_FALSE(textBuffer.modified) << n;
    windows = WindowStack();
  }
}

TEST_F(BlockTest, Delete) {
  struct Case {
    const char *name;
    std::vector<std::string> text;
    Marks block;
    Pos cursor;
    std::vector<std::string> after;
    Pos cursorAfter;
  };
  // A cursor behind the block on its end line moves to the start column plus its distance from the
  // end column: 6 + (12 - 10) = 8 in the first case. The same sum holds for a cursor on the start
  // line whose column is past the end column: 2 + (7 - 6) = 3. Left of the start it stays.
  const Case cases[] = {
      {"within a line", {"hello big world"}, {0, 6, 0, 10}, {0, 12}, {"hello world"}, {0, 8}},
      {"across lines",
       {"hello world", "foo bar", "end"},
       {0, 5, 1, 3},
       {2, 1},
       {"hello bar", "end"},
       {1, 1}},
      {"the cursor behind the block on its end line",
       {"ab", "cdef"},
       {0, 1, 1, 2},
       {1, 3},
       {"aef"},
       {0, 2}},
      {"three whole lines at the end",
       {"a", "b", "c", "d", "e", "f"},
       {3, 0, 6, 0},
       {6, 0},
       {"a", "b", "c"},
       {3, 0}},
      {"end mark after the text keeps the start line's head",
       {"a", "xyz"},
       {1, 1, 2, 0},
       {0, 0},
       {"a", "x"},
       {0, 0}},
      {"the cursor on the start line behind the old end column",
       {"ab cdefgh", "0123456789xyz"},
       {0, 2, 1, 6},
       {0, 7},
       {"ab6789xyz"},
       {0, 3}},
      {"the cursor on the start line before the block stays",
       {"abcdefgh", "0123456789xyz"},
       {0, 6, 1, 2},
       {0, 4},
       {"abcdef23456789xyz"},
       {0, 4}},
  };
  for (const Case &c : cases) {
    setText(c.text, c.cursor.line, c.cursor.col);
    setBlock(c.block.startLine, c.block.startCol, c.block.endLine, c.block.endCol);
    blockCommand(2);
    EXPECT_EQ(textLines(), c.after) << c.name;
    // The line array has more slots than the text has lines. The slots freed by the deletion must
    // be emptied, or old text would remain behind the end.
    for (size_t i = c.after.size(); i < textBuffer.lines.size(); i++)
      ASSERT_EQ(textBuffer.lines[i], "") << c.name << " slot " << i;
    normaliseCursor();
    EXPECT_EQ(cursor(), c.cursorAfter) << c.name;
    EXPECT_EQ(marksOrNone(), noMarks) << c.name;
  }
}

TEST_F(BlockTest, DeleteAndMoveAtTheLineLimitKeepTheTextAroundTheBlock) {
  // 998 lines: joining the start and end lines of the block would need a
  // wrap for which there is no room, so the rest stays a line of its own.
  std::vector<std::string> text = numberedLines(998);
  // Both lines have 79 characters. The block takes the 9 b and the 5 c, so joining what is left
  // would give 70 + 74 = 144 characters, too many for one line.
  text[10] = std::string(70, 'a') + std::string(9, 'b');
  text[11] = std::string(5, 'c') + std::string(74, 'd');
  struct Case {
    const char *name;
    int command;
    Pos cursor;
    std::vector<std::string> after;
  };
  std::vector<std::string> deleted = text;
  deleted[10] = std::string(70, 'a');
  deleted[11] = std::string(74, 'd');
  std::vector<std::string> moved = deleted;
  moved.insert(moved.begin() + 500, std::string(9, 'b'));
  moved[501] = "ccccc" + moved[501];
  const Case cases[] = {
      {"delete (F6)", 2, {0, 0}, deleted},
      {"move (F8) to another line", 4, {500, 0}, moved},
  };
  for (const Case &c : cases) {
    setText(text, c.cursor.line, c.cursor.col);
    setBlock(10, 70, 11, 5);
    blockCommand(c.command);
    EXPECT_EQ(textLines(), c.after) << c.name;
  }
  // Below the limit the two parts are joined and wrapped as before.
  text.resize(900);
  setText(text);
  setBlock(10, 70, 11, 5);
  blockCommand(2);
  // Joining takes one line away and wrapping the 144 characters adds one, so the count stays at
  // 900. The two lines are compared as one string, which leaves open where the break falls.
  EXPECT_EQ(textBuffer.lineCount, 900);
  EXPECT_EQ(textBuffer.lines[10] + textBuffer.lines[11],
            std::string(70, 'a') + std::string(74, 'd'));
}

TEST_F(BlockTest, CopyWithinOneLine) {
  struct Case {
    const char *name;
    Pos cursor;
    std::vector<std::string> after;
    Marks marksAfter;
  };
  // The block is "cd" of "abcdef".
  const Case cases[] = {
      {"behind the block", {0, 5}, {"abcdecdf", "xy"}, {0, 2, 0, 4}},
      {"before the block: the marks follow it", {0, 1}, {"acdbcdef", "xy"}, {0, 4, 0, 6}},
      {"at the block's start", {0, 2}, {"abcdcdef", "xy"}, {0, 4, 0, 6}},
      {"at the block's end", {0, 4}, {"abcdcdef", "xy"}, {0, 2, 0, 4}},
      {"beyond the line end: appended", {0, 30}, {"abcdefcd", "xy"}, {0, 2, 0, 4}},
      {"into another line", {1, 1}, {"abcdef", "xcdy"}, {0, 2, 0, 4}},
      {"onto the empty line after the text", {2, 0}, {"abcdef", "xy", "cd"}, {0, 2, 0, 4}},
  };
  for (const Case &c : cases) {
    setText({"abcdef", "xy"}, c.cursor.line, c.cursor.col);
    setBlock(0, 2, 0, 4);
    blockCommand(3);
    EXPECT_EQ(textLines(), c.after) << c.name;
    EXPECT_EQ(marksOrNone(), c.marksAfter) << c.name;
    EXPECT_EQ(markedText(), "cd") << c.name;
  }
}

TEST_F(BlockTest, CopyAcrossLines) {
  const std::vector<std::string> text = {"one two", "three", "four five", "six"};
  // The block "two|three|four" from line 0 column 4 to line 2 column 4.
  struct Case {
    const char *name;
    Pos cursor;
    std::vector<std::string> after;
    Marks marksAfter;
  };
  // In the second case the two line breaks of the copy push the block down by 2 lines. Its start
  // also changes column, because it shares the cursor's line: the 3 characters between cursor and
  // block now follow "four", so 4 becomes 4 + 3 = 7. The end column stays 4, as that line is not
  // broken.
  const Case cases[] = {
      {"behind the block",
       {3, 1},
       {"one two", "three", "four five", "stwo", "three", "fourix"},
       {0, 4, 2, 4}},
      {"before the block on its start line",
       {0, 1},
       {"otwo", "three", "fourne two", "three", "four five", "six"},
       {2, 7, 4, 4}},
      {"on the block's end line behind it",
       {2, 6},
       {"one two", "three", "four ftwo", "three", "fourive", "six"},
       {0, 4, 2, 4}},
  };
  for (const Case &c : cases) {
    setText(text, c.cursor.line, c.cursor.col);
    setBlock(0, 4, 2, 4);
    blockCommand(3);
    EXPECT_EQ(textLines(), c.after) << c.name;
    EXPECT_EQ(marksOrNone(), c.marksAfter) << c.name;
    EXPECT_EQ(markedText(), "two|three|four") << c.name;
  }
}

TEST_F(BlockTest, CopyIntoItselfNeverLosesText) {
  const std::vector<std::string> text = {"one two", "three", "four five"};
  // The cursor inside the block "two|three|four" but not between its columns:
  // the copy is made and the marks enclose the copy.
  setText(text, 1, 2);
  setBlock(0, 4, 2, 4);
  blockCommand(3);
  EXPECT_EQ(textLines(),
            (std::vector<std::string>{"one two", "thtwo", "three", "fourree", "four five"}));
  EXPECT_EQ(marksOrNone(), (Marks{1, 2, 3, 4}));
  EXPECT_EQ(markedText(), "two|three|four");

  // So moving a block into itself leaves the text as it was.
  setText(text, 1, 2);
  setBlock(0, 4, 2, 4);
  blockCommand(4);
  // A move is a copy followed by deleting what is marked. Here the marks enclose the copy, so the
  // deletion takes the copy out again and the original remains.
  EXPECT_EQ(textLines(), text);
  EXPECT_EQ(marksOrNone(), noMarks);

  // Between the columns the copy is refused and nothing changes.
  setText(text, 1, 4);
  // Columns 2 to 6 now have the cursor's column 4 between them, while in the cases above both
  // marks were at column 4 and nothing could lie between.
  setBlock(0, 2, 2, 6);
  blockCommand(3);
  EXPECT_EQ(textLines(), text);
  EXPECT_EQ(marksOrNone(), noMarks);
}

TEST_F(BlockTest, CopyRefusalTakesTheCursorColumnBeyondTheLineEnd) {
  // The cursor stands on the short middle line of a block, past its end: the
  // column that counts is the cursor's, not the line end where a copy would go.
  struct Case {
    const char *name;
    Marks block;
    int cursorCol;
    std::vector<std::string> after;
  };
  const std::vector<std::string> text = {"one two", "ab", "four five"};
  // "ab" ends at column 2. In the first case 2 is outside the columns 3 to 6 but the cursor's 4 is
  // inside, so the copy is refused. In the second, 2 is inside 1 to 3 but the cursor's 5 is not,
  // so the copy is made at column 2.
  const Case cases[] = {
      {"between the columns: refused", {0, 3, 2, 6}, 4, text},
      {"past the end column: copied at the line end",
       {0, 1, 2, 3},
       5,
       {"one two", "abne two", "ab", "fou", "four five"}},
  };
  for (const Case &c : cases) {
    setText(text, 1, c.cursorCol);
    setBlock(c.block.startLine, c.block.startCol, c.block.endLine, c.block.endCol);
    blockCommand(3);
    EXPECT_EQ(textLines(), c.after) << c.name;
  }
}

TEST_F(BlockTest, CopyWithinALineRefusedInsideTheBlock) {
  setText({"abcdef"}, 0, 3);
  setBlock(0, 2, 0, 5);
  blockCommand(3);
  EXPECT_EQ(textLines(), std::vector<std::string>{"abcdef"});
  EXPECT_EQ(marksOrNone(), noMarks);
  // Even a refused copy sets the modified flag, although only the marks have changed.
  EXPECT_TRUE(textBuffer.modified);
}

TEST_F(BlockTest, CopyLimitsShowMessage36) {
  struct Case {
    const char *name;
    int lines;
    Marks block;
    Pos cursor;
  };
  // The first block holds 101 line breaks. The second would add 50 lines to 950 and so reach 1000.
  // The third adds no line by itself, but 60 characters more make a line of 120, which has to be
  // wrapped in a text of 994 lines.
  const Case cases[] = {
      {"more than 100 line breaks", 200, {0, 0, 101, 0}, {150, 0}},
      {"the text would reach 1000 lines", 950, {0, 0, 50, 0}, {900, 0}},
      {"a line to break without room for it", 994, {0, 0, 0, 60}, {1, 60}},
  };
  for (const Case &c : cases) {
    std::vector<std::string> text(size_t(c.lines), std::string(60, 'x'));
    setText(text, c.cursor.line, c.cursor.col);
    setBlock(c.block.startLine, c.block.startCol, c.block.endLine, c.block.endCol);
    std::string screen = screenWhenWaiting([] { blockCommand(3); });
    EXPECT_NE(screen.find(msg(36)), std::string::npos) << c.name;
    EXPECT_EQ(textLines(), text) << c.name;
    windows = WindowStack();
  }
  // Exactly 100 line breaks are copied.
  runFlags.batchMode = true;
  setText(std::vector<std::string>(200, "x"), 150, 0);
  setBlock(0, 0, 100, 0);
  blockCommand(3);
  EXPECT_EQ(textBuffer.lineCount, 300);
  // Refused copies remove the marks.
  setText(std::vector<std::string>(200, "x"), 150, 0);
  setBlock(0, 0, 101, 0);
  blockCommand(3);
  EXPECT_EQ(marksOrNone(), noMarks);
}

TEST_F(BlockTest, MoveWhileTheViewIsScrolled) {
  std::vector<std::string> text = numberedLines(60);
  setText(text);
  textBuffer.topLine = 30;
  moveCursor(40, 0);
  setBlock(5, 0, 8, 0); // lines 6, 7 and 8
  blockCommand(4);
  std::vector<std::string> want = numberedLines(60);
  want.erase(want.begin() + 5, want.begin() + 8);
  want.insert(want.begin() + 37, {"line 6", "line 7", "line 8"});
  EXPECT_EQ(textLines(), want);
  EXPECT_EQ(marksOrNone(), noMarks);
  normaliseCursor();
  EXPECT_EQ(textBuffer.lines[size_t(textBuffer.cursorLine())], "line 6");
}

TEST_F(BlockTest, MoveWithinOneLine) {
  setText({"abcdef"}, 0, 6);
  setBlock(0, 1, 0, 3);
  blockCommand(4);
  EXPECT_EQ(textLines(), std::vector<std::string>{"adefbc"});
  // The copy goes in before the block and pushes the marks from 3 and 5 to 5 and 7. The deletion
  // has to use the shifted marks, otherwise it would cut into the wrong characters.
  setText({"abcdef"}, 0, 0);
  setBlock(0, 3, 0, 5);
  blockCommand(4);
  EXPECT_EQ(textLines(), std::vector<std::string>{"deabcf"});
}

TEST_F(BlockTest, MarksFollowTheTextThroughLineWrapping) {
  // The copy makes the cursor line too long; the wrapped part pushes the block
  // down a line, and the move must still delete the block, not its neighbour.
  std::string words;
  while (words.size() < 40) words += "word ";
  words.resize(40);
  // 40 characters of words and 50 of the block make 90, too long for a line, so the copy is broken
  // at its own blank between the b and the c.
  std::string block = std::string(25, 'b') + " " + std::string(24, 'c');
  setText({words, "keep this line", block}, 0, 40);
  setBlock(2, 0, 2, 50);
  blockCommand(3);
  EXPECT_EQ(markedText(), block);
  EXPECT_EQ(textBuffer.lines[size_t(textBuffer.blockStartLine - 1)], "keep this line");

  setText({words, "keep this line", block}, 0, 40);
  setBlock(2, 0, 2, 50);
  blockCommand(4);
  std::string all;
  for (const std::string &l : textLines()) all += l + "|";
  EXPECT_NE(all.find("keep this line|"), std::string::npos) << all;
  // The copy was broken in two and the lines are joined with "|", so the block in one piece could
  // only be the original. The b half found below shows that the copy was not lost with it.
  EXPECT_EQ(all.find(block), std::string::npos) << "the original is gone: " << all;
  EXPECT_NE(all.find(std::string(25, 'b')), std::string::npos) << "the copy stays: " << all;
}

// The cursor stays in front of the copy when the copy breaks the cursor line
// before the cursor, so that typing goes on at the copy, not behind the line.
TEST_F(BlockTest, CopyThatBreaksTheCursorLineKeepsTheCursorAtTheCopy) {
  std::string line = std::string(60, 'a') + " " + std::string(9, 'b');
  setText({line, "helloworldxyz"}, 0, 70);
  setBlock(1, 0, 1, 13);
  blockCommand(3);
  EXPECT_EQ(textLines(),
            (std::vector<std::string>{std::string(60, 'a'), std::string(9, 'b') + "helloworldxyz",
                                      "helloworldxyz"}));
  // The line of 70 grows to 83 and breaks at the blank in column 60. The cursor at 70 lies 9
  // characters behind that blank, so it moves to column 9 of the new line, right before the copy.
  EXPECT_EQ(cursor(), (Pos{1, 9}));
  EXPECT_EQ(markedText(), "helloworldxyz");
}

TEST_F(BlockTest, MarkWithinAWrappedLineFollowsItsCharacter) {
  // Copying a block to the front of its own line breaks the line inside the
  // old place of the block: the marks go with it to the new line.
  std::string line =
      "aaaa bbbb cccc dddd eeee ffff gggg hhhh iiii jjjj kkkk llll mmmm nnnn oooo ppp";
  ASSERT_EQ(line.size(), 78u);
  setText({line}, 0, 0);
  setBlock(0, 75, 0, 78);
  blockCommand(3);
  EXPECT_EQ(textLines(), (std::vector<std::string>{"ppp" + line.substr(0, 74), "ppp"}));
  // The 3 inserted characters move the block from 75 to 78. The line then breaks at the blank in
  // column 77, so the block begins the next line at 78 - 78 = 0.
  EXPECT_EQ(marksOrNone(), (Marks{1, 0, 1, 3}));
}

// The block commands and replace-all, each as the key loop runs a command: the
// change is one step that undo takes back whole and redo makes again.
TEST_F(BlockTest, BlockCommandsAndReplaceAllAreUndone) {
  const std::vector<std::string> text = {"one two", "three four", "five"};
  struct Case {
    const char *what;
    void (*command)();
    std::vector<std::string> edited;
  };
  const Case cases[] = {
      {"delete", [] { blockCommand(2); }, {"one four", "five"}},
      {"copy", [] { blockCommand(3); }, {"one two", "three four", "two", "three five"}},
      {"move", [] { blockCommand(4); }, {"one four", "two", "three five"}},
      {"replace all",
       [] {
         queue(key::home + typed("o") + key::enter + key::home + typed("00") + key::enter);
         replaceAll();
       },
       {"00ne tw00", "three f00ur", "five"}},
  };
  for (const Case &c : cases) {
    // Empties the history so that the second undo below can fail only if the command was recorded
    // as one single step.
    clearUndo();
    setText(text);
    setBlock(0, 4, 1, 6); // "two" and "three "
    moveCursor(2, 0);
    prepareUndo();
    c.command();
    recordEdit(EditKind::Other);
    EXPECT_EQ(textLines(), c.edited) << c.what;
    ASSERT_TRUE(undoEdit()) << c.what;
    EXPECT_EQ(textLines(), text) << c.what;
    EXPECT_EQ(textBuffer.cursorLine(), 2) << c.what;
    EXPECT_FALSE(undoEdit()) << c.what; // one step
    ASSERT_TRUE(redoEdit()) << c.what;
    EXPECT_EQ(textLines(), c.edited) << c.what;
  }
}

TEST_F(BlockTest, WriteBlockToAFile) {
  struct Case {
    const char *name;
    Marks block;
    std::string bytes;
  };
  // A block within one line is written bare. As soon as it spans lines, the last piece gets a line
  // end too, though the block stops in the middle of "last".
  const Case cases[] = {
      {"within a line: no line end", {0, 2, 0, 5}, "e l"},
      {"across lines: each piece ends", {0, 4, 2, 2}, "line\r\nmiddle\r\nla\r\n"},
  };
  for (const Case &c : cases) {
    setText({"one line", "middle", "last"});
    setBlock(c.block.startLine, c.block.startCol, c.block.endLine, c.block.endCol);
    queue(key::enter); // TEMP.TXT as proposed
    blockCommand(5);
    EXPECT_EQ(readDosFile("C:\\TEMP.TXT"), c.bytes) << c.name;
    EXPECT_EQ(marksOrNone(), noMarks) << c.name;
    EXPECT_TRUE(textBuffer.modified) << c.name;
  }
  // TEMP.TXT itself is overwritten without a question (it exists now).
  setText({"again"});
  setBlock(0, 0, 0, 5);
  queue(key::enter);
  // Only the Enter for the name is queued. A question about overwriting would run out of input and
  // fail the test.
  blockCommand(5);
  EXPECT_EQ(readDosFile("C:\\TEMP.TXT"), "again");
}

// The block's file is in the character set the text is saved in, so that
// inserting it again (or opening it with another program) gives back its
// umlauts; tabs are not made and blanks stay.
TEST_F(BlockTest, WriteBlockInTheTextsCharacterSet) {
  struct Case {
    const char *what;
    bool ansi, utf8;
    std::string bytes;
  };
  // The text in memory is in code page 437 and is converted on writing. In the last case both
  // flags are set and UTF-8 wins over the ANSI set: 81h becomes C3h BCh, not FCh.
  const Case cases[] = {
      {"ANSI set", true, false,
       "Gr\xFC\xDF"
       "e  \r\n        K\xF6ln\r\n"},
      {"PC set", false, false,
       "Gr\x81\xE1"
       "e  \r\n        K\x94ln\r\n"},
      {"a UTF-8 text", true, true,
       "Gr\xC3\xBC\xC3\x9F"
       "e  \r\n        K\xC3\xB6ln\r\n"},
  };
  for (const Case &c : cases) {
    config.ansiCharset = c.ansi;
    setText({"Gr\x81\xE1"
             "e  ",
             "        K\x94ln"});
    textBuffer.fileForm.utf8 = c.utf8;
    setBlock(0, 0, 1, 12);
    queue(key::enter); // TEMP.TXT as proposed
    blockCommand(5);
    EXPECT_EQ(readDosFile("C:\\TEMP.TXT"), c.bytes) << c.what;
  }
}

TEST_F(BlockTest, WriteBlockAsksBeforeOverwritingAnotherFile) {
  writeDosFile("C:\\OTHER.TXT", "precious");
  setText({"new text"});
  setBlock(0, 0, 0, 3);
  const Keys name = key::home + typed("OTHER.TXT") + key::enter;
  queue(name + typed("n"));
  blockCommand(5);
  EXPECT_EQ(readDosFile("C:\\OTHER.TXT"), "precious");
  EXPECT_EQ(marksOrNone(), (Marks{0, 0, 0, 3})) << "a declined overwrite keeps the marks";

  // The marks are not set again: this second attempt works on the block that the declined one left
  // marked.
  queue(name + typed("y"));
  blockCommand(5);
  EXPECT_EQ(readDosFile("C:\\OTHER.TXT"), "new");

  // The successful write has removed the marks, so a new block is needed to see what Esc at the
  // name does to it.
  setBlock(0, 0, 0, 3);
  queue(key::esc);
  blockCommand(5);
  EXPECT_EQ(marksOrNone(), noMarks) << "an empty answer writes nothing";
}

// A disk that fills up while the block is written leaves the file as it was:
// never the first half of the block in place of the old contents.
TEST_F(BlockTest, WriteBlockOnAFullDiskKeepsTheOldFile) {
  // The fault is injected with a different count in each pass, so that the old file is checked
  // after more than one way of failing.
  for (long n = 1; n <= 3; n++) {
    SCOPED_TRACE(n);
    writeDosFile("C:\\OTHER.TXT", "precious");
    setText({"the first line of the block", "and its second line"});
    setBlock(0, 0, 1, 19);
    queue(key::home + typed("OTHER.TXT") + key::enter + typed("y"));
    dosInjectFault(n, DosFault::NoSpace);
    EXPECT_THROW(blockCommand(5), ProgramError);
    // The fault is switched off before the file is read back, so that the check itself cannot run
    // into it.
    dosInjectFault(0, DosFault::NoSpace);
    EXPECT_EQ(readDosFile("C:\\OTHER.TXT"), "precious");
    // The error leaves the command by an exception, so windows it had open are cleared by hand
    // before the next pass.
    windows = WindowStack();
  }
}

} // namespace
