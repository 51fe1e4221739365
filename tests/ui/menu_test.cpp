// Pick lists and the menu bar on the headless screen: keys, hot letters,
// scrolling, clicks, and walking between the pull-down menus.
#include "tests/support/screenfix.h"
#include "tests/ui/keyscript.h"

#include <vector>

#include "frame/messages.h"
#include "ui/menu.h"

namespace {

const uint8_t highlightAttr = 0x07; // default highlightFore on highlightBack
const uint8_t windowAttr = 0x70;    // default windowFore on windowBack

class MenuTest : public ScreenTest {
protected:
  void SetUp() override {
    ScreenTest::SetUp();
    MenuExitKey.clear();
    for (auto &h : menuHandlers) h = nullptr;
    messages = MessageTable();
  }
};

// ItemList = the given items; a list window at level 0 placed at column 10, line 3.
void prepareList(const std::vector<std::string> &items, int cursor = 0) {
  for (size_t i = 0; i < items.size(); i++) ItemList[i] = items[i];
  ItemList[items.size()].clear();
  windows.currentLevel++;
  topWindow().col = 10;
  topWindow().row = 3;
  topWindow().cursor = cursor;
}

// n items "Item 01", "Item 02", ... (all share the hot letter I).
std::vector<std::string> numberedItems(int n) {
  std::vector<std::string> items;
  for (int i = 1; i <= n; i++) items.push_back((i < 10 ? "Item 0" : "Item ") + std::to_string(i));
  return items;
}

TEST_F(MenuTest, KeysChooseItems) {
  struct Case {
    const char *name;
    int items;
    int cursor;
    std::vector<std::string> keys;
    int result;
  } cases[] = {
      {"enter on the first item", 5, 0, {"\r"}, 1},
      {"initial cursor", 5, 3, {"\r"}, 4},
      {"up on the first item wraps to the last", 5, 0, {Up, "\r"}, 5},
      {"down on the last item wraps to the first", 5, 4, {Down, "\r"}, 1},
      {"end then home", 5, 2, {End, Home, "\r"}, 1},
      {"pgdn without scrolling goes to the end", 5, 0, {PgDn, "\r"}, 5},
      {"pgup without scrolling goes home", 5, 3, {PgUp, "\r"}, 1},
      {"down past the window scrolls", 25, 19, {Down, "\r"}, 21},
      {"up above the window scrolls back", 25, 19, {Down, Up, Up, "\r"}, 19},
      {"pgdn at 21 items goes to the end", 21, 0, {PgDn, "\r"}, 21},
      {"pgdn keeps the cursor line", 50, 3, {PgDn, "\r"}, 23},
      {"pgup after the end keeps the last line", 50, 3, {PgDn, PgDn, PgUp, "\r"}, 31},
      {"pgup near the top goes home", 50, 3, {PgDn, Down, PgUp, "\r"}, 1},
      {"esc", 5, 2, {"\x1b"}, 0},
      {"right click", 5, 2, {std::string(1, RightClick)}, 0},
      {"other keys are ignored", 5, 0, {extendedKey(59 + 30), "\t", Down, "\r"}, 2},
      {"an empty list returns item 1", 0, 0, {"\r"}, 1},
      {"end on an empty list leaves no choice", 0, 0, {End, "\r"}, 0},
  };
  for (const Case &c : cases) {
    prepareList(numberedItems(c.items), c.cursor);
    pushKeys(c.keys);
    EXPECT_EQ(pickFromList(), c.result) << c.name;
    EXPECT_EQ(windows.currentLevel, 0) << c.name << ": the window stays open";
    closeWindow();
    EXPECT_TRUE(MenuExitKey.empty()) << c.name;
  }
}

TEST_F(MenuTest, TheWheelScrollsTheList) {
  struct Case {
    const char *name;
    int cursor;
    int turns; // down (+) or up (-), three items each
    int top, result;
  } cases[] = {
      {"the highlighted item stays while it is shown", 10, 1, 3, 11},
      {"an item scrolled off leaves the highlight on the top line", 5, 2, 6, 7},
      {"up at the start changes nothing", 5, -1, 0, 6},
      {"down stops at the end", 0, 20, 30, 31},
  };
  for (const Case &c : cases) {
    prepareList(numberedItems(50), c.cursor);
    for (int i = 0; i < (c.turns < 0 ? -c.turns : c.turns); i++) headlessPushWheel(c.turns > 0);
    headlessPushKey("\r");
    EXPECT_EQ(pickFromList(), c.result) << c.name;
    EXPECT_EQ(topWindow().top, c.top) << c.name;
    closeWindow();
  }
  // A viewer scrolls too.
  prepareList(numberedItems(50));
  headlessPushWheel(true);
  headlessPushKey("\x1b");
  viewList();
  EXPECT_EQ(topWindow().top, 3);
  EXPECT_EQ(screenText(3, 10, 7), "Item 04"); // on the first line of the window
  closeWindow();
}

TEST_F(MenuTest, HotLetters) {
  const std::vector<std::string> menu = {"Delete", "Edit", "dump", "Print"};
  struct Case {
    const char *name;
    std::vector<std::string> keys;
    int result;
  } cases[] = {
      {"a unique letter chooses at once", {"e"}, 2},
      {"a shared letter moves and waits", {"d", "\r"}, 1},
      {"the shared letter again stays on the first", {"d", Down, "d", "\r"}, 1},
      {"an upper-case letter", {"P"}, 4},
      {"no hot letter: neither moves nor closes", {Down, "K", "x", "\r"}, 2},
  };
  for (const Case &c : cases) {
    prepareList(menu);
    pushKeys(c.keys);
    EXPECT_EQ(pickFromList(), c.result) << c.name;
    closeWindow();
  }
}

TEST_F(MenuTest, SharedHotLetterScrollsBackToTheFirstItem) {
  std::vector<std::string> items = numberedItems(30);
  items[2] = "Zeta";  // item 3
  items[11] = "zero"; // item 12
  prepareList(items);
  pushKeys({End, "z", "\r"});
  EXPECT_EQ(pickFromList(), 3);
  EXPECT_EQ(topWindow().top, 0);
  EXPECT_EQ(screenText(3, 10, 7), "Item 01"); // redrawn from item 1
  closeWindow();
}

TEST_F(MenuTest, InitialCursorBelowTheWindowScrolls) {
  prepareList(numberedItems(40), 25);
  headlessPushKey("\x1b");
  EXPECT_EQ(pickFromList(), 0);
  WindowLevel &w = topWindow();
  EXPECT_EQ(w.top, 6);
  EXPECT_EQ(w.cursor, 19);
  EXPECT_EQ(screenText(3, 10, 7), "Item 07");
  EXPECT_EQ(screenText(22, 10, 7), "Item 26");
  // Esc leaves the highlight on the last line; the other lines are plain.
  EXPECT_EQ(videoAttr(21, 9), highlightAttr);
  EXPECT_EQ(videoAttr(20, 9), windowAttr);
  EXPECT_EQ(screenText(2, 13, 1), "\x18"); // scroll marks in the frame
  EXPECT_EQ(screenText(23, 13, 1), "\x19");
  closeWindow();
}

TEST_F(MenuTest, HighlightFollowsTheCursor) {
  prepareList({"One", "Two", "Three"});
  pushKeys({Down});
  EXPECT_THROW(pickFromList(), HeadlessInputExhausted); // stopped while it waits
  for (int col = 10; col < 15; col++) {
    EXPECT_EQ(videoAttr(2, col - 1), windowAttr) << col;
    EXPECT_EQ(videoAttr(3, col - 1), highlightAttr) << col;
  }
  EXPECT_EQ(screenText(4, 10, 5), "Two  ");
}

TEST_F(MenuTest, ViewListHasNoHighlight) {
  prepareList(numberedItems(30), 7);
  pushKeys({Down});
  EXPECT_THROW(viewList(), HeadlessInputExhausted);
  WindowLevel &w = topWindow();
  EXPECT_EQ(w.top, 1); // Down scrolls at once: there is no bar to move
  EXPECT_EQ(w.cursor, 0);
  for (int line = 3; line < 23; line++) EXPECT_EQ(videoAttr(line - 1, 9), windowAttr) << line;
}

TEST_F(MenuTest, ViewListShowsTheChosenLineBriefly) {
  // Enter, or a click on a line, shows that line highlighted as a pick list does.
  struct Case {
    const char *name;
    bool click;
    int line; // 1-based screen line that shows the highlight
  } cases[] = {{"enter", false, 3}, {"a click on the third line", true, 5}};
  for (const Case &c : cases) {
    prepareList(numberedItems(30));
    if (c.click)
      headlessPushLeftClick(c.line - 1, 12);
    else
      headlessPushKey("\r");
    viewList();
    EXPECT_EQ(videoAttr(c.line - 1, 9), highlightAttr) << c.name;
    windows = WindowStack();
  }
}

TEST_F(MenuTest, ViewListHelpLeavesNoHighlight) {
  // F1 and a click on the help corner: the viewer has no bar to show again.
  for (bool click : {false, true}) {
    prepareList(numberedItems(30));
    if (click)
      headlessPushLeftClick(0, 75);
    else
      headlessPushKey(F1);
    EXPECT_THROW(viewList(), HeadlessInputExhausted);
    EXPECT_EQ(videoAttr(2, 9), windowAttr) << click;
    windows = WindowStack();
  }
}

TEST_F(MenuTest, ExitKeysAtLevelZeroOnly) {
  for (const std::string &key : {F5, Left, Right, extendedKey(60), extendedKey(68)}) {
    prepareList({"One", "Two"});
    headlessPushKey(key);
    EXPECT_EQ(pickFromList(), 0);
    EXPECT_EQ(MenuExitKey, key);
    closeWindow();
    MenuExitKey.clear();
  }
  // In a sub-menu the same keys are ignored.
  prepareList({"Outer"});
  openListWindow();
  prepareList({"One", "Two"});
  pushKeys({F5, Left, Right, Down, "\r"});
  EXPECT_EQ(pickFromList(), 2);
  EXPECT_TRUE(MenuExitKey.empty());
}

TEST_F(MenuTest, Clicks) {
  // 50 items at column 10, line 3, width 7: frame lines 2 and 23 (0-based 1 and 22),
  // frame columns 9 and 17 (0-based 8 and 16).
  struct Case {
    const char *name;
    int row0, col0;
    int result;
    int top;
  } cases[] = {
      {"interior line chooses it", 6, 11, 5, 0},
      {"bottom frame pages down", 22, 12, -1, 19},
      {"two lines below the window closes", 24, 12, 0, 0},
      {"the left frame column counts", 6, 8, 5, 0},
      {"left of the frame closes", 6, 7, 0, 0},
      {"one column beyond the right frame still counts", 6, 17, 5, 0},
      {"two columns beyond closes", 6, 18, 0, 0},
      {"top frame at the top goes home", 1, 12, -1, 0},
  };
  for (const Case &c : cases) {
    prepareList(numberedItems(50));
    headlessPushLeftClick(c.row0, c.col0);
    if (c.result >= 0) {
      EXPECT_EQ(pickFromList(), c.result) << c.name;
    } else {
      EXPECT_THROW(pickFromList(), HeadlessInputExhausted) << c.name;
    }
    EXPECT_EQ(topWindow().top, c.top) << c.name;
    windows.currentLevel = 0;
    closeWindow();
  }
}

TEST_F(MenuTest, ClickIsAKeyWithoutAMouse) {
  input.mousePresent = false;
  prepareList({"One", "Two"});
  headlessPushKey(std::string(1, LeftClick)); // Ctrl+J: no click, no hot letter
  headlessPushKey("\r");
  EXPECT_EQ(pickFromList(), 1);
}

class MenuBarTest : public MenuTest {
protected:
  void SetUp() override {
    MenuTest::SetUp();
    messages.menuEndColumn = {3, 8, 13, 19, 27, 34, 41};
    for (size_t n = 0; n < 5; n++) {
      messages.menuTable[n][0] = "#MENU" + std::to_string(n + 1);
      messages.menuTable[n][1] = "First of list " + std::to_string(n);
      messages.menuTable[n][2] = "Second";
    }
  }
};

TEST_F(MenuBarTest, PlainMenusShowTheirListsAndWalk) {
  struct Case {
    int start;
    std::vector<std::string> keys;
    int showing; // the menu open when the keys ran out
    const char *topic;
  } cases[] = {
      {6, {Right}, 1, "#MENU1"},
      {1, {Left}, 6, "#PROG"},
      {2, {Right, Right, Left}, 3, "#MENU3"},
      {5, {Right}, 6, "#PROG"},
      {4, {Down, Left}, 3, "#MENU3"},
  };
  for (const Case &c : cases) {
    pushKeys(c.keys);
    EXPECT_THROW(runMenuBar(c.start), HeadlessInputExhausted);
    EXPECT_EQ(windows.currentLevel, 0) << c.start;
    EXPECT_EQ(topWindow().col, messages.menuEndColumn[size_t(c.showing - 1)] + 2) << c.start;
    EXPECT_EQ(topWindow().row, 3) << c.start;
    EXPECT_EQ(topWindow().helpTopic, c.topic) << c.start;
    EXPECT_TRUE(MenuExitKey.empty()) << c.start;
    windows = WindowStack();
  }
  // Menu 3 shows list 2; the window lies under its title, just below the bar.
  pushKeys({Down});
  EXPECT_THROW(runMenuBar(3), HeadlessInputExhausted);
  EXPECT_EQ(ItemList[0], "First of list 2");
  EXPECT_EQ(topWindow().count, 2);
  EXPECT_EQ(topWindow().cursor, 1);
  EXPECT_EQ(screenText(2, 14, 1), "\xD5");
  windows = WindowStack();
  // Menu 6 without its handler is an empty list; Esc ends the walk.
  pushKeys({Right, "\x1b"});
  runMenuBar(5);
  EXPECT_EQ(windows.currentLevel, -1);
  EXPECT_EQ(windows.level[0].count, 0);
}

std::vector<int> handled;
std::vector<int> handledColumns;

// A menu handler as the commands write them, recording which menu ran and where.
template <int K> void recordingHandler() {
  handled.push_back(K);
  handledColumns.push_back(topWindow().col);
  prepareMenu(0);
  topWindow().cursor = 0;
  pickFromList();
  closeWindow();
}

TEST_F(MenuBarTest, HandlersRunAndExitKeysReachTheCaller) {
  handled.clear();
  handledColumns.clear();
  menuHandlers[1] = recordingHandler<1>;
  menuHandlers[2] = recordingHandler<2>;
  menuHandlers[6] = recordingHandler<6>;
  pushKeys({Left, Right, Right, F5});
  runMenuBar(1);
  EXPECT_EQ(handled, (std::vector<int>{1, 6, 1, 2}));
  EXPECT_EQ(handledColumns, (std::vector<int>{5, 36, 5, 10}));
  EXPECT_EQ(MenuExitKey, F5); // handed back to the editor's loop
  EXPECT_EQ(windows.currentLevel, -1);
}

TEST_F(MenuBarTest, PrepareMenuCopiesUpToTheEnd) {
  auto &list = messages.menuTable[8];
  list[0] = "#PRINT";
  for (size_t i = 1; i <= 10; i++) list[i] = "Entry " + std::to_string(i);
  ItemList[10] = "leftover";
  windows.currentLevel = 0;
  prepareMenu(8);
  EXPECT_EQ(ItemList[9], "Entry 10");
  EXPECT_TRUE(ItemList[10].empty());
  EXPECT_EQ(topWindow().helpTopic, "#PRINT");
  list[3].clear();
  prepareMenu(8);
  EXPECT_EQ(ItemList[1], "Entry 2");
  EXPECT_TRUE(ItemList[2].empty());
}

} // namespace
