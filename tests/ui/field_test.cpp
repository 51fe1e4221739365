// The input field, the prompt and the two-field form on the headless screen.
#include "tests/support/screenfix.h"
#include "tests/ui/keyscript.h"

#include <vector>

#include "ui/field.h"

namespace {

// Feeds queued keys and clicks to the one-line prompt and the two-field form, then checks the
// values, the key left in input.KeyBuffer, the window stack and the screen cells. The prompt takes
// its start value from the global FieldValue and leaves its result there, while the form works on
// two strings passed by reference. A call returns when a key or click ends it; if the queue runs
// dry first, HeadlessInputExhausted is thrown and the window stays open. Tests use that throw to
// look at the waiting screen, and reset the window stack before they open another window, because
// placement depends on the window below.
class FieldTest : public ScreenTest {};

// The start value stays in reach while the field is edited. With "ABCDEF", two backspaces leave
// "ABCD" and Right takes back the "E". Typing "x" first replaces the whole value, yet Right twice
// then fetches the old characters at positions 2 and 3, giving "xBC".
TEST_F(FieldTest, EditingRules) {
  // One digit below and exactly at the 14 digits an address needs before ">" is accepted. From
  // hex13, "e" becomes the 14th digit "E" and "f" is refused; from hex14, "1" is refused and ">"
  // opens the sub-address.
  const std::string hex13 = "0123456789ABC", hex14 = "0123456789ABCD";
  struct Case {
    const char *name;
    int type, maxLength;
    std::string initial;
    std::vector<std::string> keys;
    std::string value;
  } cases[] = {
      {"first key replaces", FieldFileName, 12, "TEXT.TXT", {"a", Enter}, "A"},
      {"end first keeps it", FieldFileName, 12, "TEXT.TXT", {End, "a", Enter}, "TEXT.TXTA"},
      {"backspace twice", FieldText, 10, "ABCDEF", {"\b", "\b", Enter}, "ABCD"},
      {"right takes one back", FieldText, 10, "ABCDEF", {"\b", "\b", Right, Enter}, "ABCDE"},
      {"end takes the rest back",
       FieldText,
       10,
       "ABCDEF",
       {"\b", "\b", Right, End, Enter},
       "ABCDEF"},
      {"right after a replacement", FieldText, 10, "ABCDEF", {"x", Right, Right, Enter}, "xBC"},
      {"right at the end adds nothing", FieldText, 10, "AB", {Right, Enter}, "AB"},
      {"left is backspace", FieldText, 10, "ABC", {Left, Enter}, "AB"},
      {"backspace on empty", FieldText, 10, "A", {"\b", "\b", "z", Enter}, "z"},
      {"home clears, end brings back", FieldText, 10, "ABC", {Home, End, Enter}, "ABC"},
      {"home then typing", FieldText, 10, "ABC", {Home, "d", Enter}, "d"},
      {"an ignored key touches the field", FieldText, 10, "ABC", {"\t", "d", Enter}, "ABCd"},
      {"a refused key does not", FieldFileName, 12, "OLD.TXT", {"+", "n", Enter}, "N"},
      {"initial value cut to the length", FieldText, 5, "ABCDEFGH", {Enter}, "ABCDE"},
      {"a full field ignores more", FieldText, 3, "", {"a", "b", "c", "d", Enter}, "abc"},
      {"file name filter",
       FieldFileName,
       12,
       "",
       {"a", " ", "*", "?", "+", ":", "\\", "b", Enter},
       "A*?:\\B"},
      {"file name upper-cases umlauts", FieldFileName, 12, "", {"\x84", "\x94", Enter}, "\x8E\x99"},
      {"digits only", FieldDigits, 5, "", {"1", "a", "-", "2", " ", Enter}, "12"},
      {"address: > refused after 13 digits", FieldAddress, 20, hex13, {End, ">", Enter}, hex13},
      {"address: digits up to 14", FieldAddress, 20, hex13, {End, "e", "f", Enter}, hex13 + "E"},
      {"address: after 14 only >",
       FieldAddress,
       20,
       hex14,
       {End, "1", ">", "ab", Enter},
       hex14 + ">AB"},
      {"address: sub-address rules",
       FieldAddress,
       20,
       hex14,
       {End, ">", "x", "[", "9", ">", "*", "z", Enter},
       hex14 + ">X9Z"},
      {"address: refused first key keeps it untouched",
       FieldAddress,
       20,
       hex14,
       {"7", ">", Enter},
       ">"},
      {"address: letters beyond F", FieldAddress, 20, "", {"g", "a", "1", Enter}, "A1"},
      {"text: no leading blank", FieldText, 10, "", {" ", "a", " ", "b", " ", " ", Enter}, "a b"},
      {"text: control codes refused", FieldText, 10, "OLD", {"\x01", "\x14", "n", Enter}, "n"},
      {"text: high bytes taken", FieldText, 10, "", {"\xE1", "\xFF", Enter}, "\xE1\xFF"},
      {"any: blanks kept", FieldAny, 10, "", {" ", "a", " ", Enter}, " a "},
      {"any: control codes 1-6 and 14-25 taken",
       FieldAny,
       10,
       "",
       {"\x01", "\x0E", "\x19", Enter},
       "\x01\x0E\x19"},
      {"any: codes 7, 11, 12 ignored", FieldAny, 10, "", {"\x07", "\x0B", "\x0C", "q", Enter}, "q"},
      {"any: trailing blanks of the initial value stay", FieldAny, 10, "A  ", {Enter}, "A  "},
      {"text: trailing blanks of the initial value go", FieldText, 10, "A  ", {Enter}, "A"},
      {"esc empties", FieldText, 10, "ABC", {"x", Esc}, ""},
      {"right click empties", FieldText, 10, "ABC", {std::string(1, RightClick)}, ""},
  };
  for (const Case &c : cases) {
    FieldValue = c.initial;
    // The keys of a case must include one that ends the field, otherwise the prompt throws when
    // the queue is empty.
    pushKeys(c.keys);
    promptField("Prompt: ", c.type, c.maxLength);
    EXPECT_EQ(FieldValue, c.value) << c.name;
    // The key that ended the field stays in KeyBuffer, so a caller can tell Enter from Esc or a
    // right click. The last entry of keys must not be empty: size() - 1 would wrap round and
    // substr would throw.
    EXPECT_EQ(input.KeyBuffer, c.keys.back().substr(c.keys.back().size() - 1)) << c.name;
    EXPECT_EQ(windows.currentLevel, -1) << c.name;
  }
}

// Up, Down, Tab and Shift+Tab neither end a single prompt nor put anything into it; only "x"
// arrives.
TEST_F(FieldTest, UpAndDownStayInAOneLineWindow) {
  FieldValue = "";
  pushKeys({Up, Down, "\t", extendedKey(15), "x", Up, Enter});
  promptField("P ", FieldText, 5);
  EXPECT_EQ(FieldValue, "x");
  EXPECT_EQ(input.KeyBuffer, Enter);
}

TEST_F(FieldTest, ClickLeavesTheField) {
  FieldValue = "AB";
  headlessPushLeftClick(12, 30);
  promptField("P ", FieldText, 5);
  EXPECT_EQ(FieldValue, "AB");
  EXPECT_EQ(input.KeyBuffer, std::string(1, LeftClick));
}

TEST_F(FieldTest, PromptWindowAndFieldCells) {
  std::string before = screenDump();
  FieldValue = "OLD";
  pushKeys({"n", "e"});
  // The queue runs out after "ne", which leaves the prompt on the screen as it looks while waiting
  // for the next key.
  EXPECT_THROW(promptField("Name: ", FieldText, 8), HeadlessInputExhausted);
  // Level 0: column 19, line 9, width 6 + 8 + 1.
  WindowLevel &w = topWindow();
  EXPECT_EQ(w.col, 19);
  EXPECT_EQ(w.row, 9);
  EXPECT_EQ(w.width, 15);
  EXPECT_EQ(screenText(9, 19, 15), "Name: ne_      ");
  EXPECT_EQ(w.helpTopic, "#INPUT");
  EXPECT_EQ(videoAttr(8, 18), attributeOf(windowBack, windowFore));
  EXPECT_EQ(videoAttr(8, 24), attributeOf(windowBack, fieldFore));
  EXPECT_EQ(videoCursorLine(), 8); // the cursor stands on the end mark
  // In 1-based columns: window at 19, 6 for the label, 2 typed characters, so the end mark is at
  // 27, which is 26 counted from 0.
  EXPECT_EQ(videoCursorCol(), 26);
  closeWindow();
  // Closing the window puts back the cells it covered, in characters and colours.
  EXPECT_EQ(screenDump(), before);
}

// The width is label + field + 1, and a prompt that is too wide moves left to 77 - width: 40 + 30
// + 1 = 71 gives column 6. For the 90-character label that would be 77 - 101, below zero, so the
// column is held at 2. Over a window at column 20, row 5, the prompt starts 6 columns and 3 rows
// further on.
TEST_F(FieldTest, PromptPlacement) {
  struct Case {
    const char *name;
    int levelBelow; // -1: none
    std::string prompt;
    int maxLength;
    int col, row;
  } cases[] = {
      {"level 0", -1, "File: ", 30, 19, 9},
      {"level 0 moved left", -1, std::string(40, 'p'), 30, 77 - 71, 9},
      {"over a window", 0, "P: ", 10, 26, 8},
      {"over a window, moved left", 0, std::string(50, 'p'), 10, 77 - 61, 8},
      {"wider than the screen stays on it", -1, std::string(90, 'p'), 10, 2, 9},
  };
  for (const Case &c : cases) {
    // The throw of the previous case left its prompt open, and the next one would be placed as if
    // over a window.
    windows = WindowStack();
    if (c.levelBelow == 0) {
      windows.currentLevel = 0;
      topWindow() = WindowLevel{.col = 20, .row = 5, .width = 10, .height = 3};
    }
    FieldValue.clear();
    EXPECT_THROW(promptField(c.prompt, FieldText, c.maxLength), HeadlessInputExhausted);
    EXPECT_EQ(topWindow().col, c.col) << c.name;
    EXPECT_EQ(topWindow().row, c.row) << c.name;
  }
}

class FormTest : public FieldTest {};

// Enter in field 1 goes on to field 2, and in field 2 it ends the form. Going back starts field 1
// afresh with its typed value: "Bob" replaces "Ann", while End first makes "Ann" into "Anne". Esc
// empties the field it is pressed in, and from field 1 also the second.
TEST_F(FormTest, MovesBetweenTheFields) {
  struct Case {
    const char *name;
    std::string value1, value2;
    std::vector<std::string> keys;
    std::string result1, result2;
  } cases[] = {
      {"enter, enter", "", "", {"Ann", Enter, "12", Enter}, "Ann", "12"},
      {"down moves to field 2", "", "", {"Ann", Down, "12", Enter}, "Ann", "12"},
      {"up in field 1 stays", "", "", {"A", Up, "n", Enter, Enter}, "An", ""},
      {"down in field 2 stays", "", "", {Enter, "1", Down, "2", Enter}, "", "12"},
      {"up from field 2 edits field 1 again",
       "",
       "",
       {"Ann", Enter, "12", Up, "Bob", Enter, Enter},
       "Bob",
       "12"},
      {"back in field 1 the typed value is the start",
       "",
       "",
       {"Ann", Enter, Up, End, "e", Enter, Enter},
       "Anne",
       ""},
      {"initial values kept", "Old", "AB", {Enter, Enter}, "Old", "AB"},
      {"esc in field 1 empties both", "Old", "AB", {"x", Esc}, "", ""},
      {"esc in field 2 empties only field 2", "Old", "AB", {Enter, "F", Esc}, "Old", ""},
      {"right click in field 1", "Old", "AB", {std::string(1, RightClick)}, "", ""},
      {"the field types apply", "", "", {"a", "b", Enter, "1g", "f", Enter}, "ab", "1F"},
      // Tab and Shift+Tab move as Down and Up do.
      {"tab moves to field 2", "", "", {"Ann", "\t", "12", Enter}, "Ann", "12"},
      {"tab in field 2 stays", "", "", {Enter, "1", "\t", "2", Enter}, "", "12"},
      {"shift+tab from field 2 edits field 1 again",
       "",
       "",
       {"Ann", "\t", "12", extendedKey(15), "Bob", Enter, Enter},
       "Bob",
       "12"},
  };
  for (const Case &c : cases) {
    // The form writes its results into the strings it is given, so it gets copies of the case's
    // values.
    std::string v1 = c.value1, v2 = c.value2;
    pushKeys(c.keys);
    // Both field types travel in one number, the first in the low four bits and the second shifted
    // up by 4; << binds tighter than |.
    twoFieldForm("Name: ", v1, "Addr: ", v2, FieldText | FieldAddress << 4, 20);
    EXPECT_EQ(v1, c.result1) << c.name;
    EXPECT_EQ(v2, c.result2) << c.name;
    EXPECT_EQ(windows.currentLevel, -1) << c.name;
  }
}

TEST_F(FormTest, ClickInFieldOneMovesToFieldTwo) {
  std::string v1 = "A", v2 = "7";
  headlessPushText("B");
  headlessPushLeftClick(9, 30);
  EXPECT_THROW(twoFieldForm("N ", v1, "A ", v2, FieldText | FieldDigits << 4, 10),
               HeadlessInputExhausted);
  // The first value is already stored when the form moves on. FieldValue now holds field 2, which
  // is still being edited.
  EXPECT_EQ(v1, "B");
  EXPECT_EQ(FieldValue, "7");
  EXPECT_EQ(videoCursorLine(), 9); // waiting in field 2, on the form's second line
  EXPECT_EQ(videoCursorCol(), 21); // the end mark behind "7" (1-based column 22)

  // A click in field 2 ends the form.
  windows = WindowStack();
  v1 = "A";
  // Enter keeps "A" in field 1, then "5" replaces the old second value. The click that follows
  // lies outside the form and ends it all the same.
  headlessPushText("\r5");
  headlessPushLeftClick(2, 2);
  twoFieldForm("N ", v1, "A ", v2, FieldText | FieldDigits << 4, 10);
  EXPECT_EQ(v2, "5");
  EXPECT_EQ(input.KeyBuffer, std::string(1, LeftClick));
}

TEST_F(FormTest, LayoutAndPlacement) {
  std::string v1 = "Ann", v2 = "0123";
  EXPECT_THROW(twoFieldForm("Name: ", v1, "Ad: ", v2, FieldText | FieldAddress << 4, 20),
               HeadlessInputExhausted);
  WindowLevel &w = topWindow();
  EXPECT_EQ(w.col, 19);
  EXPECT_EQ(w.row, 9);
  EXPECT_EQ(w.width, 27);
  EXPECT_EQ(w.height, 2);
  // Only the field being edited shows the end mark "_"; the waiting second field is drawn without
  // it.
  EXPECT_EQ(screenText(9, 19, 11), "Name: Ann_ ");
  EXPECT_EQ(screenText(10, 19, 9), "Ad: 0123 ");
  EXPECT_EQ(videoAttr(9, 18), attributeOf(windowBack, windowFore));
  EXPECT_EQ(videoAttr(9, 22), attributeOf(windowBack, fieldFore));
  // The second label is shorter: the rest of its line keeps the new window's black cells.
  EXPECT_EQ(videoAttr(9, 18 + 4 + 21), 0);

  // Like the prompt, but the limit is 79 instead of 77: 40 + 20 + 1 = 61 gives column 18. Over a
  // window the form starts 2 rows down, not 3.
  struct Case {
    const char *name;
    bool overWindow;
    int labelLength;
    int col, row;
  } cases[] = {
      {"over a window", true, 6, 26, 7},
      {"moved left to column 79", false, 40, 79 - 61, 9},
      {"over a window, moved left", true, 50, 79 - 71, 7},
  };
  for (const Case &c : cases) {
    windows = WindowStack();
    if (c.overWindow) {
      windows.currentLevel = 0;
      topWindow() = WindowLevel{.col = 20, .row = 5, .width = 10, .height = 3};
    }
    std::string a, b;
    EXPECT_THROW(twoFieldForm(std::string(size_t(c.labelLength), 'l'), a, "B", b, 0, 20),
                 HeadlessInputExhausted);
    EXPECT_EQ(topWindow().col, c.col) << c.name;
    EXPECT_EQ(topWindow().row, c.row) << c.name;
  }
}

TEST_F(FormTest, LongerSecondLabelStaysInsideTheFrame) {
  std::string v1, v2 = "XYZ";
  EXPECT_THROW(twoFieldForm("N: ", v1, "Longer label: ", v2, 0, 5), HeadlessInputExhausted);
  WindowLevel &w = topWindow();
  // The longer label sets the width, whichever line it is on. Counted from "N: " the window would
  // be 3 + 5 + 1 = 9 wide, and the second line would run over the right frame.
  EXPECT_EQ(w.width, 14 + 5 + 1);
  EXPECT_EQ(screenText(10, w.col, 20), "Longer label: XYZ   ");
  EXPECT_EQ(screenText(10, w.col + w.width, 1), "\xB3"); // the right frame is intact
}

} // namespace
