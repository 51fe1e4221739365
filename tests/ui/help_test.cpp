// The help viewer: finding sections, placing and scrolling the window, and
// leaving the window below (its item list, a form's fields) as it was.
#include "tests/support/files.h"
#include "tests/support/screenfix.h"
#include "tests/ui/keyscript.h"

#include <fstream>
#include <sstream>
#include <vector>

#include "frame/messages.h"
#include "frame/paths.h"
#include "platform/error.h"
#include "ui/dirsvc.h"
#include "ui/field.h"
#include "ui/help.h"
#include "ui/menu.h"

namespace {

std::string fixture() {
  std::ifstream in(CORVANEL_FIXTURES "/ui/HELP.HLP", std::ios::binary);
  std::stringstream all;
  all << in.rdbuf();
  return all.str();
}

// A help file with a header line and one section of n numbered lines.
std::string helpWith(const std::string &header, const std::string &topic, int n) {
  std::string s = header + "\r\n" + topic + "\r\n";
  for (int i = 1; i <= n; i++) s += "Line " + std::to_string(i) + " of the section\r\n";
  return s;
}

class HelpTest : public ScreenTest {
protected:
  void SetUp() override {
    ScreenTest::SetUp();
    messages = MessageTable();
    messages.texts[14] = "Please wait";
    messages.texts[93] = " Help ";
    paths.workDir = "C:\\";
    paths.helpFile = "C:\\TEST.HLP";
    writeDosFile(paths.helpFile, fixture());
  }
};

// A list window at level 0 with the given items and help topic.
void openList(const std::vector<std::string> &items, const std::string &topic) {
  for (size_t i = 0; i < items.size(); i++) ItemList[i] = items[i];
  ItemList[items.size()].clear();
  windows.currentLevel = 0;
  topWindow().col = 10;
  topWindow().row = 5;
  topWindow().cursor = 0;
  topWindow().helpTopic = topic;
}

TEST_F(HelpTest, MainSectionWithNoWindowOpen) {
  std::string before = screenDump();
  EXPECT_THROW(showHelp(), HeadlessInputExhausted); // stopped while it is shown
  ASSERT_EQ(windows.currentLevel, 0);
  WindowLevel &w = topWindow();
  EXPECT_EQ(w.col, 35);
  EXPECT_EQ(w.row, (24 - 10) / 2 + 4);
  EXPECT_EQ(w.count, 10);
  EXPECT_EQ(w.width, 35); // the line with the tab, expanded
  EXPECT_EQ(ItemList[0], "Main help, line 1");
  EXPECT_EQ(ItemList[3], "Tab     stop after three characters");
  EXPECT_TRUE(ItemList[10].empty());
  EXPECT_EQ(screenText(11, 35, 17), "Main help, line 1");
  // Message 93 ends just left of the top right corner.
  EXPECT_EQ(screenText(10, 35 + 35 - 6, 7), " Help \xB8");
  EXPECT_FALSE(fileExists("C:\\TZR2.TMP")); // help writes no file

  windows = WindowStack();
  clearScreen();
  before = screenDump();
  headlessPushKey(Esc);
  showHelp();
  EXPECT_EQ(windows.currentLevel, -1);
  EXPECT_EQ(screenDump(), before);
}

TEST_F(HelpTest, LongSectionScrolls) {
  writeDosFile(paths.helpFile, helpWith("TARVONIK", "#MAIN", 50));
  struct Case {
    const char *name;
    std::vector<std::string> keys;
    int top;
  } cases[] = {
      {"opens at the top", {}, 0},
      {"pgdn moves by 19", {PgDn}, 19},
      {"down pages too", {Down}, 19},
      {"pgdn twice reaches the end", {PgDn, PgDn}, 30},
      {"end", {End}, 30},
      {"pgup from the end", {End, PgUp}, 11},
      {"up pages back", {PgDn, Up}, 0},
      {"home", {End, Home}, 0},
      {"f1 is ignored", {PgDn, F1}, 19},
      {"other extended keys are ignored", {PgDn, Right}, 19},
  };
  for (const Case &c : cases) {
    windows = WindowStack();
    pushKeys(c.keys);
    EXPECT_THROW(showHelp(), HeadlessInputExhausted) << c.name;
    EXPECT_EQ(topWindow().row, 4) << c.name; // raised to fit the screen
    EXPECT_EQ(topWindow().top, c.top) << c.name;
    std::string first = "Line " + std::to_string(c.top + 1);
    EXPECT_EQ(screenText(4, 35, int(first.size())), first) << c.name;
  }
  // Scroll marks at the top of the section, apart from the title at the right.
  windows = WindowStack();
  EXPECT_THROW(showHelp(), HeadlessInputExhausted);
  WindowLevel &w = topWindow();
  int markCol = w.col + w.width / 2;
  EXPECT_EQ(screenText(3, markCol, 1), "\xCD");
  EXPECT_EQ(screenText(24, markCol, 1), "\x19");
}

TEST_F(HelpTest, ClicksOnTheFramePage) {
  writeDosFile(paths.helpFile, helpWith("TARVONIK", "#MAIN", 50));
  // Frame lines 3 and 24 (0-based 2 and 23), in any column.
  struct Case {
    std::vector<std::string> keys;
    int row0, col0;
    int top;
  } cases[] = {
      {{}, 23, 40, 19},
      {{End}, 2, 70, 11},
      {{End}, 2, 5, 11},
  };
  for (const Case &c : cases) {
    windows = WindowStack();
    pushKeys(c.keys);
    headlessPushLeftClick(c.row0, c.col0);
    EXPECT_THROW(showHelp(), HeadlessInputExhausted);
    EXPECT_EQ(topWindow().top, c.top) << c.row0 << "," << c.col0;
  }
}

TEST_F(HelpTest, KeysThatClose) {
  writeDosFile(paths.helpFile, helpWith("TARVONIK", "#MAIN", 50));
  for (const std::string &key : {Esc, Enter, std::string("q"), std::string(1, RightClick)}) {
    headlessPushKey(key);
    showHelp();
    EXPECT_EQ(windows.currentLevel, -1);
  }
  headlessPushLeftClick(10, 40); // inside the window, not on the frame
  showHelp();
  EXPECT_EQ(windows.currentLevel, -1);
}

TEST_F(HelpTest, SectionLimits) {
  // Only the first 99 lines; a blank text line does not end the section.
  writeDosFile(paths.helpFile, helpWith("TARVONIK", "#MAIN", 120));
  EXPECT_THROW(showHelp(), HeadlessInputExhausted);
  EXPECT_EQ(topWindow().count, 99);
  EXPECT_EQ(ItemList[98], "Line 99 of the section");

  // An overlong line is cut so that the window stays on the screen.
  windows = WindowStack();
  writeDosFile(paths.helpFile, "TARVONIK\r\n#MAIN\r\n" + std::string(100, 'w') + "\r\n\tx\r\n");
  EXPECT_THROW(showHelp(), HeadlessInputExhausted);
  EXPECT_EQ(topWindow().width, 75);
  EXPECT_EQ(topWindow().col, 2);
  EXPECT_EQ(ItemList[1], "        x");

  writeDosFile(paths.helpFile, fixture());
  windows = WindowStack();
  openList({"One"}, "#BLANK");
  EXPECT_THROW(showHelp(), HeadlessInputExhausted);
  EXPECT_EQ(topWindow().count, 3);
  EXPECT_EQ(ItemList[1], " ");
  EXPECT_EQ(ItemList[2], "Second paragraph.");
}

TEST_F(HelpTest, NothingIsShown) {
  struct Case {
    const char *name;
    std::string file;  // empty: the fixture
    std::string topic; // "-": no window open
  } cases[] = {
      {"topic not found", "", "#NOPE"},
      {"empty section", "", "#EMPTY"},
      {"a header in lower case does not match", helpWith("TARVONIK", "#main", 3), "-"},
      {"a header with a blank after it does not match", helpWith("TARVONIK", "#MAIN ", 3), "-"},
      {"no header word", helpWith("Corvanel help", "#MAIN", 3), "-"},
      {"an empty file", "", "-"},
  };
  for (const Case &c : cases) {
    windows = WindowStack();
    writeDosFile(paths.helpFile, c.file.empty() && c.topic != "-" ? fixture() : c.file);
    if (c.topic != "-") openList({"Alpha", "Beta"}, c.topic);
    std::string before = screenDump();
    int level = windows.currentLevel;
    showHelp(); // returns at once: no key is needed
    EXPECT_EQ(windows.currentLevel, level) << c.name;
    EXPECT_EQ(screenDump(), before) << c.name;
    if (level == 0) {
      EXPECT_EQ(ItemList[0], "Alpha") << c.name;
      EXPECT_EQ(ItemList[1], "Beta") << c.name;
      EXPECT_TRUE(ItemList[2].empty()) << c.name;
    }
  }
}

TEST_F(HelpTest, MissingHelpFile) {
  paths.helpFile = "C:\\NOHELP.HLP";
  lastFileName.clear();
  try {
    showHelp();
    FAIL() << "no error raised";
  } catch (const ProgramError &e) {
    EXPECT_EQ(e.code, 53);
  }
  EXPECT_EQ(lastFileName, "C:\\NOHELP.HLP");
  // A window without a topic asks for nothing, so the missing file does not matter.
  openList({"One"}, "");
  showHelp();
  EXPECT_EQ(windows.currentLevel, 0);
}

TEST_F(HelpTest, OverAListTheItemsComeBack) {
  // The list's items wait in memory: no file is written that could be left
  // behind (and listed by the gateway's collect).
  struct Case {
    const char *name;
    std::vector<std::string> items;
  } cases[] = {
      {"three items", {"One", "Two", "Three"}},
      {"one item", {"One"}},
      {"an empty fourth item", {"A", "B", "C", "", "E"}},
  };
  for (const Case &c : cases) {
    windows = WindowStack();
    openList(c.items, "#LIST");
    headlessPushKey(F1);
    EXPECT_THROW(pickFromList(), HeadlessInputExhausted) << c.name;
    ASSERT_EQ(windows.currentLevel, 1) << c.name;
    EXPECT_FALSE(fileExists("C:\\TZR2.TMP")) << c.name;
    EXPECT_EQ(ItemList[0], "Pick lists: Up and Down move,") << c.name;
    // Placed over the lower right part of the list.
    const WindowLevel &list = windows.level[0];
    EXPECT_EQ(topWindow().col, list.col + list.width - 4) << c.name;
    EXPECT_EQ(topWindow().row, list.row + list.height - 1) << c.name;
  }

  // Closing help restores the list, its highlight and its items.
  windows = WindowStack();
  clearScreen();
  openList({"One", "Two", "Three"}, "#LIST");
  pushKeys({Down});
  EXPECT_THROW(pickFromList(), HeadlessInputExhausted);
  std::string before = screenDump();
  windows = WindowStack();
  clearScreen();
  openList({"One", "Two", "Three"}, "#LIST");
  pushKeys({Down, F1, Esc});
  EXPECT_THROW(pickFromList(), HeadlessInputExhausted);
  EXPECT_EQ(screenDump(), before);
  EXPECT_EQ(ItemList[2], "Three");
  EXPECT_TRUE(ItemList[3].empty());
  EXPECT_FALSE(fileExists("C:\\TZR2.TMP"));

  // Items behind an empty fourth one come back too, though help's longer
  // section overwrote them.
  windows = WindowStack();
  openList({"A", "B", "C", "", "E"}, "#MAIN");
  pushKeys({F1, Esc});
  EXPECT_THROW(pickFromList(), HeadlessInputExhausted);
  EXPECT_EQ(ItemList[4], "E");
  EXPECT_TRUE(ItemList[5].empty());

  // Help over the question that creates a new profile's directory, while the
  // work directory does not exist yet.
  paths.workDir = "C:\\NEWPROF\\";
  windows = WindowStack();
  openList({"One"}, "#LIST");
  headlessPushKey(F1);
  EXPECT_THROW(pickFromList(), HeadlessInputExhausted);
  EXPECT_EQ(windows.currentLevel, 1);
}

TEST_F(HelpTest, TheBarsRightEndAsksForHelp) {
  // In a list (right end of lines 1 and 2) and in a field (line 1 only).
  openList({"One", "Two"}, "#LIST");
  headlessPushLeftClick(1, 70);
  EXPECT_THROW(pickFromList(), HeadlessInputExhausted);
  EXPECT_EQ(windows.currentLevel, 1);
  EXPECT_EQ(ItemList[1], "Enter chooses.");

  windows = WindowStack();
  FieldValue = "";
  headlessPushLeftClick(0, 71);
  EXPECT_THROW(promptField("File: ", FieldText, 10), HeadlessInputExhausted);
  EXPECT_EQ(windows.currentLevel, 1);
  EXPECT_EQ(ItemList[0], "Fields: the first key replaces the value.");
}

TEST_F(HelpTest, FieldRestartsAfterHelpInAForm) {
  std::string v1 = "Ann", v2;
  pushKeys({"X", F1, Esc});
  EXPECT_THROW(twoFieldForm("Name: ", v1, "Addr: ", v2, FieldText | FieldText << 4, 10),
               HeadlessInputExhausted);
  EXPECT_EQ(windows.currentLevel, 0); // help is closed, the form waits in field 1
  EXPECT_EQ(screenText(9, 19, 17), "Name: Ann_       ");
  EXPECT_EQ(screenText(10, 19, 17), "Addr:            ");
  EXPECT_EQ(FieldValue, "Ann");

  windows = WindowStack();
  v1 = "Ann";
  pushKeys({"X", F1, Esc, "B", Enter, Enter});
  twoFieldForm("Name: ", v1, "Addr: ", v2, FieldText | FieldText << 4, 10);
  EXPECT_EQ(v1, "B"); // the restarted field still replaces on the first key
  EXPECT_EQ(v2, "");
}

} // namespace
