// Undo and redo of the editing keys: each kind of edit undone and redone with
// the cursor it had, runs of typing and of deleting as one step, the redo
// steps a new edit drops, the modified mark, and the memory bound.
#include <string>
#include <vector>

#include "tests/editor/editorfix.h"

namespace {

// Presses editing keys on the shared textBuffer and checks that undo and redo bring back the text,
// the cursor and the modified mark. A test loads its lines with setText, sends keys through press
// and compares textLines() with what it expects. Two tests change textBuffer.lines directly and
// call recordEdit themselves. Steps build up in one history, so the order of edits, undos and
// redos decides the result.
class UndoTest : public EditorTest {};

struct Place {
  int line, col;
  bool operator==(const Place &) const = default;
};

Place cursor() {
  return {textBuffer.cursorLine(), textBuffer.cursorCol};
}

std::string letters(int n, char c = 'a') {
  return std::string(size_t(n), c);
}

TEST_F(UndoTest, EveryEditingKeyIsUndoneAndRedone) {
  std::string words;
  while (words.size() < 75) words += "word ";
  words += "last"; // 79 characters: an insertion wraps the last word
  struct Case {
    const char *name;
    std::vector<std::string> text;
    Place at;
    Keys keys;
    int steps; // Alt+Backspace presses back to the start
    std::vector<std::string> edited;
  };
  // In the wrapping case one undo has to take back the insertion and the wrap together.
  // words.substr(10, 64) ends at index 73, so the blank at index 74 is dropped: the first line has
  // 10 + 2 + 64 = 76 characters and "last" moves down.
  const Case cases[] = {
      {"a typing run", {"abc"}, {0, 3}, typed(" def"), 1, {"abc def"}},
      {"typing that wraps the line",
       {words},
       {0, 10},
       typed("XY"),
       1,
       {words.substr(0, 10) + "XY" + words.substr(10, 64), "last"}},
      {"typing into an empty text", {}, {0, 0}, typed("hi"), 1, {"hi"}},
      {"a run of Backspace", {"hello"}, {0, 5}, repeated(key::backspace, 3), 1, {"he"}},
      {"Backspace joining two lines", {"ab", "cd"}, {1, 0}, key::backspace, 1, {"abcd"}},
      {"a run of Del", {"hello"}, {0, 0}, repeated(key::del, 2), 1, {"llo"}},
      {"Del joining two lines", {"ab", "cd"}, {0, 2}, key::del, 1, {"abcd"}},
      {"Enter splitting a line", {"abcd"}, {0, 2}, key::enter, 1, {"ab", "cd"}},
      {"Enter, then typing", {"ab"}, {0, 2}, key::enter + typed("cd"), 2, {"ab", "cd"}},
      {"Ctrl+Y", {"one", "two", "three"}, {1, 1}, key::ctrlY, 1, {"one", "three"}},
      {"Tab inside a line", {"abcd"}, {0, 2}, key::tab, 1, {"ab      cd"}},
      {"Shift+Tab", {"ab      cd"}, {0, 8}, key::backTab, 1, {"abcd"}},
      {"overwriting", {"abcd"}, {0, 1}, key::ins + typed("XY"), 1, {"aXYd"}},
      {"typing, moving, typing",
       {"abc"},
       {0, 3},
       typed("x") + key::home + typed("y"),
       2,
       {"yabcx"}},
  };
  for (const Case &c : cases) {
    // The cases share one test and one history. A step left from the case before would give the
    // extra undo below something to take back.
    clearUndo();
    // The overwriting case presses Ins and leaves insert mode off; the case after it expects its
    // letters to be inserted.
    textBuffer.insertMode = true;
    setText(c.text, c.at.line, c.at.col);
    press(c.keys);
    ASSERT_EQ(textLines(), c.edited) << c.name;
    std::vector<std::string> edited = textLines();
    Place after = cursor();
    press(repeated(key::undo, c.steps));
    EXPECT_EQ(textLines(), c.text) << c.name;
    EXPECT_EQ(cursor(), c.at) << c.name;
    press(key::undo); // nothing more to undo
    EXPECT_EQ(textLines(), c.text) << c.name;
    press(repeated(key::redo, c.steps));
    EXPECT_EQ(textLines(), edited) << c.name;
    EXPECT_EQ(cursor(), after) << c.name;
    press(key::redo); // nothing more to redo
    EXPECT_EQ(textLines(), edited) << c.name;
  }
}

TEST_F(UndoTest, StepsGoBackOneByOne) {
  setText({"abc"}, 0, 3);
  // Makes five steps: "de", Enter, "fg", Backspace turning "fg" into "f", and Del removing that
  // "f" after Home. Moving the cursor is no step of its own.
  press(typed("de") + key::enter + typed("fg") + key::backspace + key::home + key::del);
  EXPECT_EQ(textLines(), (std::vector<std::string>{"abcde", ""}));
  const std::vector<std::vector<std::string>> back = {
      {"abcde", "f"}, {"abcde", "fg"}, {"abcde", ""}, {"abcde"}, {"abc"}};
  for (const auto &text : back) {
    press(key::undo);
    EXPECT_EQ(textLines(), text);
  }
}

TEST_F(UndoTest, F12RedoesToo) {
  setText({"abc"}, 0, 3);
  press(typed("x") + key::undo + ext(RedoF12));
  EXPECT_EQ(textLines(), std::vector<std::string>{"abcx"});
}

TEST_F(UndoTest, AnEditAfterUndoDropsTheRedoSteps) {
  setText({"abc"}, 0, 3);
  press(typed("x") + key::undo + typed("y"));
  press(key::redo);
  EXPECT_EQ(textLines(), std::vector<std::string>{"abcy"});
  press(key::undo);
  EXPECT_EQ(textLines(), std::vector<std::string>{"abc"});
}

TEST_F(UndoTest, UndoingBackToTheSavedTextClearsTheModifiedMark) {
  setText({"abc"}, 0, 3); // as loaded: not modified
  press(typed("x"));
  EXPECT_TRUE(textBuffer.modified);
  press(key::undo);
  EXPECT_FALSE(textBuffer.modified);
  press(key::redo);
  EXPECT_TRUE(textBuffer.modified);
}

TEST_F(UndoTest, UndoRemovesTheBlockMarksAndRedrawsEverything) {
  setText({"abc", "def"}, 0, 3);
  press(typed("x"));
  textBuffer.blockStartLine = 0, textBuffer.blockStartColumn = 0;
  textBuffer.blockEndLine = 1, textBuffer.blockEndColumn = 1;
  press(key::undo);
  EXPECT_EQ(textBuffer.blockStartLine, -1);
  EXPECT_EQ(textBuffer.blockEndLine, -1);
  idleRedraw();
  // The row is 3 + 76 = 79 columns, so the column where the x was has to come out blank.
  EXPECT_EQ(rowText(0), "abc" + std::string(76, ' '));
}

TEST_F(UndoTest, ASwappedOutTextIsNoEdit) {
  setText({"abc", "def"}, 0, 0);
  press(key::down);
  textBuffer.lines[0].clear(); // what swapping out leaves in memory
  textBuffer.lines[1].clear();
  textBuffer.swappedOut = true;
  recordEdit(EditKind::Other);
  textBuffer.lines[0] = "abc"; // restored
  textBuffer.lines[1] = "def";
  textBuffer.swappedOut = false;
  // The first undo takes back the x. The second must find nothing; had the emptied lines been
  // recorded as an edit, it would change the text.
  press(typed("x") + key::undo + key::undo);
  EXPECT_EQ(textLines(), (std::vector<std::string>{"abc", "def"}));
}

// Many changes of a full text: the steps stay within the bound, which holds
// the full text many times over, and the newest ones can still be undone.
TEST_F(UndoTest, StepsStayWithinTheMemoryBound) {
  std::vector<std::string> text(maxLines, letters(79));
  setText(text, 0, 0);
  press(key::down);
  for (char c = 'b'; c <= 'z'; c++)
    for (int round = 0; round < 4; round++) {
      for (int i = 0; i < maxLines; i++) { // every line changes
        textBuffer.lines[size_t(i)].assign(79, char(c));
        // The first character differs from round to round and the letter from pass to pass, so
        // each recordEdit call finds every line changed: 25 letters times 4 rounds give 100
        // changes.
        textBuffer.lines[size_t(i)][0] = char('0' + round);
      }
      recordEdit(EditKind::Other);
      EXPECT_LE(undoMemory(), undoMemoryBound);
    }
  EXPECT_GE(undoSteps(), 30) << undoMemory();
  // Fewer than 100 steps are left, which shows that old ones were dropped and the bound really was
  // reached.
  EXPECT_LT(undoSteps(), 25 * 4);
  press(key::undo);
  // The last text had lines of "3" and 78 z; the step before it was round 2 of the same letter.
  EXPECT_EQ(textBuffer.lines[0], "2" + letters(78, 'z'));
  EXPECT_EQ(textBuffer.lines[998], "2" + letters(78, 'z'));
  EXPECT_EQ(textBuffer.lineCount, maxLines);
}

} // namespace
