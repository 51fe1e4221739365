// The key loop on the headless screen: key scripts and the text, cursor and
// cells they leave; the mouse on the text, the menu bar and the scroll bar;
// function and menu keys handed to the commands; the loop's idle redraws.
#include <string>
#include <vector>

#include "commands/editcmds.h"
#include "frame/paths.h"
#include "platform/input.h"
#include "tests/editor/editorfix.h"
#include "tests/support/files.h"

namespace {

// Adds nothing to EditorTest but the suite's name. SetUp() runs once per test, not once per table
// entry, so the loops below have to reset whatever the previous entry left behind.
class KeyLoopTest : public EditorTest {};

std::string letters(int n, char c = 'a') {
  return std::string(size_t(n), c);
}

// One row of an editing table: a text and cursor, the keys to feed, and the text and cursor
// expected afterwards. Positions are 0-based.
struct EditCase {
  const char *name;
  std::vector<std::string> before;
  int line, col;
  Keys keys;
  std::vector<std::string> after;
  int afterLine, afterCol;
};

void runEditCases(const std::vector<EditCase> &cases) {
  for (const EditCase &c : cases) {
    // Ins toggles the mode, and the overwrite cases leave it switched off, so insert mode has to
    // be put back before the next case.
    textBuffer.insertMode = true;
    setText(c.before, c.line, c.col);
    press(c.keys);
    // EXPECT rather than ASSERT lets the remaining cases run after a failure, and the case name in
    // the message tells which one it was.
    EXPECT_EQ(textLines(), c.after) << c.name;
    EXPECT_EQ(textBuffer.cursorLine(), c.afterLine) << c.name;
    EXPECT_EQ(textBuffer.cursorCol, c.afterCol) << c.name;
  }
}

TEST_F(KeyLoopTest, Typing) {
  // Fifteen rounds of five characters give 75, so "last" fills columns 75 to 78 and the blank
  // before it stands at column 74. The cases below depend on these positions.
  std::string words = "";
  while (words.size() < 75) words += "word ";
  words += "last"; // 79 characters, blanks between the words
  // With the X the line has 80 characters, one more than a row holds. The break comes at the last
  // blank, now at column 75, which is dropped: 75 characters stay and "last" moves down.
  std::string inserted = words;
  inserted.insert(10, "X");
  // In "typing inside the word that wraps" the cursor stands between "la" and "st". The X makes 80
  // characters, so "laXst" goes to the next line with the cursor at column 3, and the Y then lands
  // at 3 and leaves it at 4. Text without a blank breaks at 79 instead: the 80th letter starts the
  // next line.
  runEditCases({
      {"80 letters", {}, 0, 0, typed(letters(80)), {letters(79), "a"}, 1, 1},
      {"insertion moves the last word",
       {words},
       0,
       10,
       typed("X"),
       {inserted.substr(0, 75), "last"},
       0,
       11},
      {"insert inside a line", {"abcdef"}, 0, 2, typed("XY"), {"abXYcdef"}, 0, 4},
      {"overwrite", {"abcdef"}, 0, 2, key::ins + typed("XY"), {"abXYef"}, 0, 4},
      {"overwrite at the end appends", {"ab"}, 0, 2, key::ins + typed("cd"), {"abcd"}, 0, 4},
      {"beyond the end pads with blanks", {"ab"}, 0, 5, typed("x"), {"ab   x"}, 0, 6},
      {"on the line after the last", {"ab"}, 1, 0, typed("c"), {"ab", "c"}, 1, 1},
      {"at column 79 breaks first", {letters(79)}, 0, 79, typed("b"), {letters(79), "b"}, 1, 1},
      // The cursor keeps to the character it stands behind when the line breaks.
      {"typing inside the word that wraps follows it",
       {words},
       0,
       77,
       typed("XY"),
       {words.substr(0, 74), "laXYst"},
       1,
       4},
      {"typing before the dropped blank stays on the line",
       {words},
       0,
       74,
       typed("s!"),
       {words.substr(0, 74) + "s!", "last"},
       0,
       76},
  });
}

TEST_F(KeyLoopTest, EnterBackspaceAndDel) {
  // Del is pressed at column 15 of "line6", ten columns past its end. The join must happen at
  // column 5, without filling the gap with blanks, and the cursor goes back to the joint.
  std::vector<std::string> seven = {"line1", "line2", "line3", "line4", "line5", "line6", "line7"};
  std::vector<std::string> joined = {"line1", "line2", "line3", "line4", "line5", "line6line7"};
  // Joined, these make 50 + 41 = 91 characters. The last blank that helps is at column 70, so the
  // b's stay, the c's go down, and the cursor remains at the joint in column 50.
  std::string fifty = letters(50), bc = letters(20, 'b') + " " + letters(20, 'c');
  // This line has 71 characters and its one blank at column 40. Joining 20 more makes 91, so the
  // break falls before the joint: columns 41 on move down and the joint goes from column 71 to 71
  // - 41 = 30 of the next line.
  std::string wordThenB = letters(40) + " " + letters(30, 'b');
  runEditCases({
      {"enter splits", {"hello world"}, 0, 5, key::enter, {"hello", " world"}, 1, 0},
      {"enter on an empty text", {}, 0, 0, key::enter, {"", ""}, 1, 0},
      {"enter beyond the end", {"ab", "cd"}, 0, 9, key::enter, {"ab", "", "cd"}, 1, 0},
      {"backspace at the start of the text", {"abc"}, 0, 0, key::backspace, {"abc"}, 0, 0},
      {"backspace beyond the end", {"abc"}, 0, 7, key::backspace, {"abc"}, 0, 3},
      {"backspace inside", {"abc"}, 0, 2, key::backspace, {"ac"}, 0, 1},
      {"backspace joins", {"abc", "def", "g"}, 1, 0, key::backspace, {"abcdef", "g"}, 0, 3},
      {"backspace join wraps",
       {fifty, bc},
       1,
       0,
       key::backspace,
       {fifty + letters(20, 'b'), letters(20, 'c')},
       0,
       50},
      {"backspace join wrapping before the joint",
       {wordThenB, letters(20, 'c')},
       1,
       0,
       key::backspace,
       {letters(40), letters(30, 'b') + letters(20, 'c')},
       1,
       30},
      {"del join wrapping before the joint",
       {wordThenB, letters(20, 'c')},
       0,
       71,
       key::del,
       {letters(40), letters(30, 'b') + letters(20, 'c')},
       1,
       30},
      {"del inside", {"abc"}, 0, 1, key::del, {"ac"}, 0, 1},
      {"del joins directly after the text", seven, 5, 15, key::del, joined, 5, 5},
      {"del on the last line", {"abc"}, 0, 3, key::del, {"abc"}, 0, 3},
      {"ctrl+y deletes the line", {"a", "b", "c"}, 1, 0, key::ctrlY, {"a", "c"}, 1, 0},
  });
}

// The edit table shows that this key changes neither text nor cursor here. The edited mark is set
// all the same, so an early return for "nothing to delete" would alter the behaviour.
TEST_F(KeyLoopTest, BackspaceAtTheStartStillMarksEdited) {
  setText({"abc"});
  press(key::backspace);
  EXPECT_TRUE(textBuffer.modified);
  // Masks out one bit, so other redraw flags may be set as well without failing the test.
  EXPECT_EQ(textBuffer.redrawFlags & 2, 2);
}

TEST_F(KeyLoopTest, TabAndBackTab) {
  // Stops are eight columns apart: from column 3 Tab inserts 5 blanks to reach 8, and from column
  // 8 it inserts 8 to reach 16. Beyond the end of the text the cursor moves but no blanks are
  // stored. At column 71 and on a line of 71 characters Tab does nothing. Back-tab removes the run
  // of blanks left of the cursor, and stops at a letter.
  runEditCases({
      {"tab inside a line", {"abcdef"}, 0, 3, key::tab, {"abc     def"}, 0, 8},
      {"tab at a stop", {"abcdefghij"}, 0, 8, key::tab, {"abcdefgh        ij"}, 0, 16},
      {"tab beyond the end only moves", {"ab"}, 0, 5, key::tab, {"ab"}, 0, 8},
      {"tab at column 71", {"x"}, 0, 71, key::tab, {"x"}, 0, 71},
      {"tab on a line of 71", {letters(71)}, 0, 0, key::tab, {letters(71)}, 0, 0},
      {"back-tab", {"ab    cd"}, 0, 6, key::backTab, {"abcd"}, 0, 2},
      {"back-tab beyond the end", {"ab   "}, 0, 9, key::backTab, {"ab"}, 0, 2},
      {"back-tab after a letter", {"ab cd"}, 0, 2, key::backTab, {"ab cd"}, 0, 2},
  });
}

TEST_F(KeyLoopTest, CursorAndWordMovement) {
  std::vector<std::string> thirty(30, "text");
  runEditCases({
      {"word right over a comma", {"hello, world"}, 0, 1, key::wordRight, {"hello, world"}, 0, 7},
      {"word left to the previous word's end",
       {"hello, world"},
       0,
       9,
       key::wordLeft,
       {"hello, world"},
       0,
       4},
      {"word left from a word start", {"one two"}, 0, 4, key::wordLeft, {"one two"}, 0, 2},
      {"word right in the last word", {"one two"}, 0, 5, key::wordRight, {"one two"}, 0, 7},
      {"word right beyond the end", {"ab"}, 0, 6, key::wordRight, {"ab"}, 0, 2},
      {"word left at the start", {"ab"}, 0, 0, key::wordLeft, {"ab"}, 0, 0},
      {"home", {"abcd"}, 0, 3, key::home, {"abcd"}, 0, 0},
      {"end", {"abcd"}, 0, 1, key::end, {"abcd"}, 0, 4},
      {"end after the last line", {"abcd"}, 1, 3, key::end, {"abcd"}, 1, 0},
      {"left stops at 0", {"ab"}, 0, 0, key::left, {"ab"}, 0, 0},
      {"right stops at 79", {"ab"}, 0, 78, key::right + key::right, {"ab"}, 0, 79},
      {"up at the top", {"a", "b"}, 0, 0, key::up, {"a", "b"}, 0, 0},
      {"down stops after the last line", {"a"}, 0, 0, key::down + key::down, {"a"}, 1, 0},
      {"ctrl+end", thirty, 3, 2, key::ctrlEnd, thirty, 30, 0},
      {"ctrl+home", thirty, 29, 2, key::ctrlHome, thirty, 0, 0},
  });
}

TEST_F(KeyLoopTest, PagingScrollsTheWindow) {
  struct Case {
    const char *name;
    Keys keys;
    // The expected first line of the window and the cursor's row in it; their sum is the cursor's
    // line in the text.
    int top, row;
  };
  const Case cases[] = {
      {"PgDn", key::pgDn, 0, 23},
      {"PgDn twice", repeated(key::pgDn, 2), 23, 23},
      {"PgDn to the end", repeated(key::pgDn, 6), 77, 23},
      {"PgDn then PgUp", repeated(key::pgDn, 2) + key::pgUp, 23, 0},
      {"back to the top", repeated(key::pgDn, 2) + repeated(key::pgUp, 2), 0, 0},
      {"down past the window", repeated(key::down, 25), 2, 23},
      {"ctrl+end", key::ctrlEnd, 77, 23},
  };
  for (const Case &c : cases) {
    setText(std::vector<std::string>(100, "x"));
    press(c.keys);
    EXPECT_EQ(textBuffer.topLine, c.top) << c.name;
    EXPECT_EQ(textBuffer.cursorRow, c.row) << c.name;
  }
  // The window shows the lines from topLine on.
  std::vector<std::string> numbered;
  // The number in the text equals the line's index, so a drawn row tells which line it shows.
  for (int i = 0; i < 100; i++) numbered.push_back("line " + std::to_string(i));
  setText(numbered);
  press(repeated(key::pgDn, 2));
  // press() just hands keys to handleKey() and runs no idle step, so the window is drawn here
  // before its cells are read.
  drawStatus();
  EXPECT_EQ(rowText(0).substr(0, 8), "line 23 ");
  EXPECT_EQ(rowText(23).substr(0, 8), "line 46 ");
}

TEST_F(KeyLoopTest, NineHundredNinetyNineLines) {
  setText(std::vector<std::string>(999, "x"), 500, 1);
  press(typed("y") + key::enter);
  EXPECT_EQ(textBuffer.lineCount, 999);
  EXPECT_EQ(textBuffer.lines[500], "x");
  EXPECT_TRUE(textBuffer.modified); // a refused Enter still marks the text edited
  // Index 999 is the slot after the last line. It must stay empty, since nothing may be pushed
  // into it.
  EXPECT_EQ(textBuffer.lines[999], "");

  setText(std::vector<std::string>(998, "x"), 500, 1);
  press(key::enter);
  EXPECT_EQ(textBuffer.lineCount, 999);
  press(typed("y")); // the text is full now
  EXPECT_EQ(textBuffer.lines[501], "");
  EXPECT_EQ(textBuffer.lines[999], "");
}

TEST_F(KeyLoopTest, NearTheLineLimitNoEditCutsText) {
  // With 997 lines or more a line that grows to 80 characters would be cut:
  // such an insertion or join is refused; one that fits still happens.
  struct Case {
    const char *name;
    int lines;
    // The line the cursor starts on and the one below it; the rest of the text is filler.
    std::string at500, at501;
    int col;
    Keys keys;
    std::string want500, want501;
  };
  // The full line has 70 + 1 + 8 = 79 characters, so one inserted character makes 80 and forces a
  // wrap. Two halves joined make 100.
  std::string full = letters(70) + " " + letters(8, 'z'), half = letters(50, 'b');
  // Joined to the 50 b's this makes 91 characters, with the blank at column 70 as the place to
  // wrap.
  std::string cd = letters(20, 'c') + " " + letters(20, 'd');
  const Case cases[] = {
      {"insert into a full line", 997, full, "x", 10, typed("X"), full, "x"},
      {"overwrite in a full line", 997, full, "x", 10, key::ins + typed("X"),
       letters(10) + "X" + full.substr(11), "x"},
      {"insert below the limit wraps", 996, full, "x", 10, typed("X"),
       letters(10) + "X" + letters(60), letters(8, 'z')},
      {"backspace join", 998, half, half, 0, key::down + key::backspace, half, half},
      {"del join", 998, half, half, 50, key::del, half, half},
      {"short join", 998, "ab", "cd", 2, key::del, "abcd", "x"},
      {"join below the limit wraps", 997, half, cd, 50, key::del, half + letters(20, 'c'),
       letters(20, 'd')},
  };
  // A join removes a line before a wrap adds one. From 998 lines that leaves 997, so a join that
  // needs a wrap is refused; from 997 it leaves 996 and the wrap goes through. Overwriting is
  // allowed even in a full line because the length stays at 79.
  for (const Case &c : cases) {
    textBuffer.insertMode = true;
    // The filler "x" also serves as an expected value: after the short join the line below moves
    // up to index 501 and shows there.
    std::vector<std::string> lines(size_t(c.lines), "x");
    lines[500] = c.at500;
    lines[501] = c.at501;
    setText(lines, 500, c.col);
    press(c.keys);
    EXPECT_EQ(textBuffer.lines[500], c.want500) << c.name;
    EXPECT_EQ(textBuffer.lines[501], c.want501) << c.name;
    EXPECT_LE(textBuffer.lineCount, 999) << c.name;
  }
}

TEST_F(KeyLoopTest, CharacterSetFilter) {
  struct Case {
    bool ansi;
    // Unsigned, so that codes from 0x80 on keep their value when they are printed as numbers in a
    // failure message.
    unsigned char code;
    bool typed;
  };
  const Case cases[] = {
      {true, 20, true},   {true, 21, true},    {true, 1, false},    {true, 27, false},
      {true, 0x84, true}, {true, 0xE1, true},  {true, 0xB0, false}, {true, 127, false},
      {true, 'R', true},  {false, 20, true},   {false, 21, true},   {false, 1, true},
      {false, 27, true},  {false, 0xB0, true},
  };
  for (const Case &c : cases) {
    // Stays changed after the last case; SetUp() puts the default settings back for the next test.
    config.ansiCharset = c.ansi;
    setText({"ab"}, 0, 1);
    press({std::string(1, char(c.code))});
    std::string want = c.typed ? std::string("a") + char(c.code) + "b" : "ab";
    EXPECT_EQ(textBuffer.lines[0], want) << "code " << int(c.code) << " ansi " << c.ansi;
    // Unlike a refused Enter, a refused character must leave the text unmarked. This depends on
    // setText() clearing the mark that an accepted character in an earlier case has set.
    EXPECT_EQ(textBuffer.modified, c.typed) << int(c.code);
  }
}

TEST_F(KeyLoopTest, TypingShowsTheCharacterAndSendsOnlyChangedCells) {
  setText({"hello", "world"}, 0, 5);
  // Sends what setText() left pending, so that the count taken next covers the keystroke alone.
  videoFlush();
  long before = videoCellsFlushed();
  press(typed("!"));
  idleRedraw();
  videoFlush();
  EXPECT_EQ(rowText(0).substr(0, 7), "hello! ");
  EXPECT_EQ(screenText(1, 46, 7), "   1  7");
  // The new character and the column's last digit.
  EXPECT_EQ(videoCellsFlushed() - before, 2);
}

// The answer to a key goes out first; the undo compares the text in the idle
// step after it, before the loop blocks for the next key.
TEST_F(KeyLoopTest, TheIdleStepShowsAKeyThenTakesItIntoTheUndo) {
  setText({"hello"}, 0, 5);
  videoFlush();
  long before = videoCellsFlushed();
  headlessPushKey("!");
  // The loop has no normal end here. Once the queued keys are used up, the headless input throws,
  // and that is how the tests get control back.
  EXPECT_THROW(runKeyLoop(), HeadlessInputExhausted);
  EXPECT_GT(videoCellsFlushed(), before);
  // Nothing may be left for the undo to pick up, as the idle step has to do it before the loop
  // asks for the next key.
  EXPECT_FALSE(undoKeyWaiting());
  press(key::undo);
  EXPECT_EQ(textLines(), std::vector<std::string>{"hello"});
}

TEST_F(KeyLoopTest, RowEditIsDrawnBeforeTheCursorLeavesTheRow) {
  setText({"abcdef", "second"}, 0, 2);
  press(typed("X") + key::down); // typed ahead: no idle step in between
  // By now the cursor is on row 1. An idle step that drew just the cursor's row would leave the
  // old "abcdef" on row 0.
  idleRedraw();
  EXPECT_EQ(rowText(0).substr(0, 8), "abXcdef ");
}

TEST_F(KeyLoopTest, InsertModeMark) {
  press(key::ins);
  idleRedraw();
  EXPECT_FALSE(textBuffer.insertMode);
  // Blanks are expected because the old mark has to be wiped from the screen, not merely left
  // undrawn.
  EXPECT_EQ(screenText(1, 54, 4), "    ");
  press(key::ins);
  idleRedraw();
  EXPECT_EQ(screenText(1, 54, 4), "Ins ");
}

TEST_F(KeyLoopTest, FunctionKeysReachTheirCommands) {
  struct Case {
    int scan;
    const char *call;
  };
  const Case cases[] = {{60, "load"},    {61, "search again"}, {62, "special"}, {63, "block 1"},
                        {64, "block 2"}, {65, "block 3"},      {66, "block 4"}, {67, "send"}};
  // Scan codes 60 to 67 are F2 to F9. The list is emptied before each key, so an extra call would
  // fail the comparison too.
  for (const Case &c : cases) {
    calls.clear();
    press(ext(c.scan));
    EXPECT_EQ(calls, std::vector<std::string>{c.call}) << c.scan;
  }
  // Commands that have not landed: the keys do nothing.
  editorCommands = EditorCommands();
  setText({"text"}, 0, 2);
  for (const Case &c : cases) press(ext(c.scan));
  press(ext(68) + ext(45)); // F10 (no command) and the quit key
  // A key without a command must not fall through to typing or move the cursor; column 2 is where
  // setText() put it.
  EXPECT_EQ(textLines(), std::vector<std::string>{"text"});
  EXPECT_EQ(textBuffer.cursorCol, 2);
}

TEST_F(KeyLoopTest, MenuHotKeysComeFirst) {
  press(ext(45) + ext(33) + ext(19)); // Alt+X, Alt+F, Alt+R
  EXPECT_EQ(calls, (std::vector<std::string>{"quit", "menu 1", "menu 6"}));
  // A bar whose entry 3 is selected by the scan code of F5: the menu wins.
  std::vector<std::pair<int, std::string>> bar = standardBar;
  // Entry 0 of the bar is quit, so entry 3 is the handler that records "menu 3". Without the
  // change the same key would give "block 1", as F6 still gives "block 2".
  bar[3].first = 63;
  setMenuBar(bar);
  calls.clear();
  press(ext(63) + ext(64));
  EXPECT_EQ(calls, (std::vector<std::string>{"menu 3", "block 2"}));
  // recordMenu() lowers the level by one, as a real handler does on closing its window. Ending at
  // -1, no window open, shows that the level was raised to match before the handler ran.
  EXPECT_EQ(windows.currentLevel, -1);
}

TEST_F(KeyLoopTest, LeftClickOnTheMenuBar) {
  struct Case {
    int col;
    const char *call;
  };
  // " X File Edit Block Send Setup Run": end columns 3, 8, 13, 19, 24, 30, 34.
  const Case cases[] = {{0, "quit"},    {1, "quit"},    {2, "quit"},    {3, "menu 1"},
                        {7, "menu 1"},  {8, "menu 2"},  {14, "menu 3"}, {23, "menu 4"},
                        {24, "menu 5"}, {30, "menu 6"}, {33, "menu 6"}};
  // A click belongs to the first entry whose end column is greater than the clicked column. Column
  // 7, the blank after "File", is below 8 and still selects menu 1; column 8 is not and selects
  // menu 2.
  for (const Case &c : cases) {
    calls.clear();
    // The click's key code carries no position; the handler takes the pointer from these fields,
    // so they must be set before the key is pressed.
    input.mouseRow = 0;
    input.mouseCol = c.col;
    press({std::string(1, LeftClick)});
    EXPECT_EQ(calls, std::vector<std::string>{c.call}) << c.col;
  }
}

TEST_F(KeyLoopTest, LeftClickRightOfTheTitlesShowsHelp) {
  paths.helpFile = "C:\\HELPTEST.HLP";
  writeDosFile(paths.helpFile, "Tarvonik help\r\n#MAIN\r\nThe main help\r\n");
  // Must be queued before the click, since the help window waits for its key inside press().
  headlessPushKey("\x1b"); // closes the help window
  input.mouseRow = 0;
  // The last title ends before column 34, so this column belongs to no menu.
  input.mouseCol = 78;
  press({std::string(1, LeftClick)});
  EXPECT_TRUE(calls.empty());
  // Polls once more, because an Esc still in the queue would now appear in KeyBuffer.
  pollInput();
  EXPECT_EQ(input.KeyBuffer, ""); // help took the Esc
  EXPECT_EQ(windows.currentLevel, -1);
}

TEST_F(KeyLoopTest, ClicksInTheText) {
  setText(std::vector<std::string>(50, "some text"));
  input.mouseRow = 6;
  input.mouseCol = 12;
  press({std::string(1, LeftClick)});
  // Screen row 0 is the menu bar, so pointer row 6 is text row 5. The column is kept although
  // "some text" ends at 9.
  EXPECT_EQ(textBuffer.cursorRow, 5);
  EXPECT_EQ(textBuffer.cursorCol, 12);
  // Without a mouse the code 10 (Ctrl+J) does nothing.
  input.mousePresent = false;
  // The pointer is moved so that a click taken in spite of the missing mouse would show: it would
  // put the cursor on row 1.
  input.mouseRow = 2;
  press({std::string(1, LeftClick)});
  EXPECT_EQ(textBuffer.cursorRow, 5);
  EXPECT_EQ(textLines()[1], "some text");
}

TEST_F(KeyLoopTest, RightClickMarksAtThePointer) {
  setText(std::vector<std::string>(50, "some text"));
  // The left click serves to place the pointer. Its own key is never handed to handleKey(), so the
  // cursor moves through the right click alone.
  headlessPushLeftClick(8, 3);
  pollInput(); // the pointer now stands on row 8, column 3
  press({std::string(1, RightClick)});
  EXPECT_EQ(textBuffer.cursorRow, 7);
  EXPECT_EQ(textBuffer.cursorCol, 3);
  EXPECT_EQ(calls, std::vector<std::string>{"mark"}); // marking alone, not the dispatcher
  // On the scroll bar nothing happens.
  calls.clear();
  // Column 79 is the last of the 80 columns, where the scroll bar stands beside the 79 columns of
  // text.
  headlessPushLeftClick(8, 79);
  pollInput();
  press({std::string(1, RightClick)});
  EXPECT_TRUE(calls.empty());
}

TEST_F(KeyLoopTest, ScrollBarClicks) {
  struct Case {
    const char *name;
    int top, row; // the window before the click
    int clickRow;
    int wantTop, wantRow;
  };
  const Case cases[] = {
      {"track row 2 shows the first line", 27, 23, 2, 0, 0},
      {"track end shows the end", 0, 0, 23, 79, 21},
      {"track middle", 0, 0, 12, 26, 21},
      {"up arrow moves to the window's top", 27, 23, 1, 27, 0},
      {"up arrow at the top scrolls", 28, 0, 1, 27, 0},
      {"down arrow scrolls one line", 0, 0, 24, 1, 23},
  };
  for (const Case &c : cases) {
    setText(std::vector<std::string>(100, "x"));
    textBuffer.topLine = c.top;
    textBuffer.cursorRow = c.row;
    headlessPushLeftClick(c.clickRow, 79);
    pollInput();
    // Uses the key that the poll produced, so the way from a queued click to the handler is
    // covered as well.
    handleKey(input.KeyBuffer);
    EXPECT_EQ(textBuffer.topLine, c.wantTop) << c.name;
    EXPECT_EQ(textBuffer.cursorRow, c.wantRow) << c.name;
  }
}

TEST_F(KeyLoopTest, TheWheelScrollsTheText) {
  struct Case {
    const char *name;
    int top, row; // the window before
    int scan;
    int wantTop, wantLine; // the window and the cursor's line after
  };
  const Case cases[] = {
      {"down: the cursor keeps its line", 0, 10, WheelDown, 3, 10},
      {"down: a cursor above the window goes to its top", 0, 1, WheelDown, 3, 3},
      {"up: a cursor below the window goes to its bottom", 30, 23, WheelUp, 27, 50},
      {"up at the start changes nothing", 0, 5, WheelUp, 0, 5},
      {"down stops with the line after the last at the bottom", 76, 5, WheelDown, 77, 81},
  };
  for (const Case &c : cases) {
    setText(std::vector<std::string>(100, "x"));
    textBuffer.topLine = c.top;
    textBuffer.cursorRow = c.row;
    press(ext(c.scan));
    EXPECT_EQ(textBuffer.topLine, c.wantTop) << c.name;
    EXPECT_EQ(textBuffer.cursorLine(), c.wantLine) << c.name;
  }
}

TEST_F(KeyLoopTest, ShiftAndCursorKeysMarkABlock) {
  editorCommands.markBlock = markBlock;
  const Keys shiftLeft = ext(ShiftedKey + 75), shiftRight = ext(ShiftedKey + 77);
  const Keys shiftUp = ext(ShiftedKey + 72), shiftDown = ext(ShiftedKey + 80);
  const Keys shiftEnd = ext(ShiftedKey + 79);
  setText({"first line", "second line", "third"}, 0, 1);
  press(repeated(shiftRight, 3));
  // Start line and column, then end line and column. The end is exclusive: columns 1 to 3 are
  // marked.
  EXPECT_EQ(marks(), (Marks{0, 1, 0, 4}));
  press(shiftDown);
  EXPECT_EQ(marks(), (Marks{0, 1, 1, 4}));
  EXPECT_TRUE(calls.empty()); // no command of the dispatcher ran
  EXPECT_FALSE(textBuffer.modified);
  // A plain key keeps the block; the next Shift key starts a new one there.
  press(key::right + shiftUp);
  EXPECT_EQ(marks(), (Marks{0, 5, 1, 5})); // put in order
  press(shiftDown);
  EXPECT_EQ(marks().startLine, -1); // back where it began: no block
  press(shiftEnd);
  EXPECT_EQ(marks(), (Marks{1, 5, 1, 11}));
  // Beyond the end of a line the mark is at its end.
  setText({"ab", "a long line"}, 1, 9);
  // Pressing Ins twice leaves the insert mode as it was but ends the earlier marking. Shift+Up
  // arrives at column 9 of "ab", where the mark counts as column 2, and Shift+Left takes it to 1.
  press(key::ins + key::ins + shiftUp + shiftLeft); // another key first: a new marking
  EXPECT_EQ(marks(), (Marks{0, 1, 1, 9}));
  // The block is one for the block commands: F6 deletes it.
  editorCommands.blockCommand = blockCommand;
  press(ext(64));
  // What remains is the "a" before the mark and the "ne" from column 9 on, joined into one line.
  EXPECT_EQ(textLines(), (std::vector<std::string>{"ane"}));
}

// A terminal of exactly 24 rows gets 24 lines when the idle step notices it;
// the settings keep their line count for a larger one.
TEST_F(KeyLoopTest, TheScreenFollowsA24RowTerminal) {
  // A destructor resets the terminal size however the test is left, so that a failure here does
  // not carry a 24-row screen into later tests.
  struct Restore {
    ~Restore() { headlessSetTerminalLines(0); }
  } restore;
  setText(std::vector<std::string>(100, "line"), 40, 0);
  headlessSetTerminalLines(24);
  headlessPushResize();
  EXPECT_THROW(runKeyLoop(), HeadlessInputExhausted);
  EXPECT_EQ(videoLines(), 24);
  EXPECT_EQ(config.textRows, 24);
  EXPECT_EQ(readCell(24, 80), 31); // the scroll bar's down arrow on the last line
  EXPECT_EQ(textBuffer.cursorLine(), 40);
  // With 24 screen rows and one for the bar, the text window has rows 0 to 22.
  EXPECT_LE(textBuffer.cursorRow, 22);
  EXPECT_EQ(rowText(textBuffer.cursorRow).substr(0, 4), "line");
  press(key::pgDn);
  // As in the larger window, a page moves one line less than the rows shown.
  EXPECT_EQ(textBuffer.cursorLine(), 40 + 22); // a page of 23 rows
  headlessSetTerminalLines(30);
  headlessPushResize();
  EXPECT_THROW(runKeyLoop(), HeadlessInputExhausted);
  // The terminal offers 30 rows, but the screen returns to the 25 of the settings, even though
  // config.textRows was 24 in between.
  EXPECT_EQ(videoLines(), 25);
  EXPECT_EQ(readCell(25, 80), 31);
}

TEST_F(KeyLoopTest, TheLoopTakesKeysAndRedrawsWhenIdle) {
  headlessPushText("hi");
  headlessPushExtended(75);
  headlessPushText("!");
  EXPECT_THROW(runKeyLoop(), HeadlessInputExhausted);
  EXPECT_EQ(textBuffer.lines[0], "h!i");
  // No redraw is called here: the loop itself must have drawn the row before it waited for more
  // input.
  EXPECT_EQ(rowText(0).substr(0, 4), "h!i ");
  EXPECT_EQ(screenText(1, 46, 7), "   1  3");
  // The screen cursor counts from 0, so column 2 here matches the 3 in the status line.
  EXPECT_EQ(videoCursorCol(), 2);
}

TEST_F(KeyLoopTest, TheLoopTakesTheKeyAMenuHandedBack) {
  MenuExitKey = extendedKey(60);
  headlessPushText("x");
  EXPECT_THROW(runKeyLoop(), HeadlessInputExhausted);
  EXPECT_EQ(calls, std::vector<std::string>{"load"});
  // Had the key stayed there, the loop would run the command again on its next round.
  EXPECT_TRUE(MenuExitKey.empty());
  EXPECT_EQ(textBuffer.lines[0], "x");
}

TEST_F(KeyLoopTest, TheLoopRestoresASwappedText) {
  textBuffer.swappedOut = true;
  headlessPushText("x");
  EXPECT_THROW(runKeyLoop(), HeadlessInputExhausted);
  EXPECT_EQ(calls, std::vector<std::string>{"restore"});
}

} // namespace
