// Menu 5: the values shown in the menu, each item's dialog and effect, the
// configuration marked for writing, the character-set conversion and the
// colour chooser.
#include "commands/settings.h"

#include <string>
#include <vector>

#include "frame/configfile.h"
#include "tests/commands/cmdsfix.h"

namespace {

// Drives menu 5 with queued keys and reads the outcome from shared globals: config, configDirty,
// ItemList and the window stack. runItem passes through the whole menu; other tests call one
// dialog function directly and then set by hand the state it needs, such as the position of level
// 0.
class SettingsTest : public CommandTest {
protected:
  // Chooses item k of menu 5 as a user would, then the keys of its dialog.
  static void runItem(int k, const Keys &dialog) {
    raiseMenuLevel();
    // The cursor starts on the first item, so item k takes k - 1 Downs: item 10 is nine Downs and
    // Enter. The dialog's keys must follow in the same queue, because settingsMenu reads them
    // before it returns.
    queue(times(k - 1, key::down) + key::enter + dialog);
    settingsMenu();
  }
  // Item texts count from 1 while ItemList counts from 0, so ItemList[0] is compared with
  // itemText(4, 1). List 4 holds the texts of menu 5.
  static const std::string &itemText(int list, int item) {
    return messages.menuTable[size_t(list)][size_t(item)];
  }
};

TEST_F(SettingsTest, MenuShowsTheValues) {
  config.comPort = 2;
  config.ansiCharset = true;
  config.searchIgnoresCase = false;
  config.printMargin = 7;
  // textRows leaves out the menu bar line, so 42 is shown as 43.
  config.textRows = 42;
  raiseMenuLevel();
  buildSettingsMenu();
  EXPECT_EQ(ItemList[0], itemText(4, 1) + "2");
  // \xFB is the mark for a setting that is on, a hyphen the mark for one that is off.
  EXPECT_EQ(ItemList[1], itemText(4, 2) + " \xFB");
  EXPECT_EQ(ItemList[2], itemText(4, 3) + " -");
  EXPECT_EQ(ItemList[6], itemText(4, 7) + "   7");
  EXPECT_EQ(ItemList[7], itemText(4, 8));
  EXPECT_EQ(ItemList[8], itemText(4, 9));
  EXPECT_EQ(ItemList[9], itemText(4, 10) + " 43");
  // The entry after the tenth item must be empty, so that no text of a longer list follows the
  // menu.
  EXPECT_EQ(ItemList[10], "");
}

// Items 2 to 6 flip their flag at once and have no dialog. The others open one, and Esc there
// leaves the values alone but still sets configDirty.
TEST_F(SettingsTest, EveryItemMarksTheConfigurationEvenWhenLeftWithEsc) {
  struct Case {
    int item;
    Keys dialog;
    void (*change)(ConfigRecord &); // what the item must have changed
  };
  const Case cases[] = {
      {1, key::esc, [](ConfigRecord &) {}},
      {2, {}, [](ConfigRecord &c) { c.ansiCharset = !c.ansiCharset; }},
      {3, {}, [](ConfigRecord &c) { c.searchIgnoresCase = !c.searchIgnoresCase; }},
      {4, {}, [](ConfigRecord &c) { c.tabsOnSave = !c.tabsOnSave; }},
      {5, {}, [](ConfigRecord &c) { c.soundOn = !c.soundOn; }},
      {6, {}, [](ConfigRecord &c) { c.formFeedAfterPrint = !c.formFeedAfterPrint; }},
      {7, key::esc, [](ConfigRecord &) {}},
      {8, key::esc, [](ConfigRecord &) {}},
      {9, key::esc, [](ConfigRecord &) {}},
      {10, key::esc, [](ConfigRecord &) {}},
  };
  for (const Case &c : cases) {
    config = ConfigRecord();
    configDirty = false;
    ConfigRecord want = config;
    // The change is applied to a copy of the defaults. Comparing whole built records then also
    // catches an item that alters a second field.
    c.change(want);
    runItem(c.item, c.dialog);
    EXPECT_TRUE(configDirty) << "item " << c.item;
    EXPECT_EQ(windows.currentLevel, -1) << "item " << c.item;
    // buildConfigRecord takes no argument and works on the global config, so the result must be
    // kept before config is overwritten with the expected values.
    std::string got = buildConfigRecord();
    config = want;
    EXPECT_EQ(got, buildConfigRecord()) << "item " << c.item;
  }
}

// Unlike Esc in an item's dialog, Esc in the menu itself must leave configDirty unset.
TEST_F(SettingsTest, EscInTheMenuChangesAndMarksNothing) {
  std::string before = buildConfigRecord();
  raiseMenuLevel();
  queue(key::esc);
  settingsMenu();
  EXPECT_FALSE(configDirty);
  EXPECT_EQ(buildConfigRecord(), before);
}

TEST_F(SettingsTest, MenuShowsTheNewValueAfterAnItem) {
  config.soundOn = true;
  raiseMenuLevel();
  queue(times(4, key::down) + key::enter);
  settingsMenu();
  // The window is closed again, but its list was rebuilt with the new mark.
  EXPECT_EQ(ItemList[4], itemText(4, 5) + " -");
}

TEST_F(SettingsTest, ComPortList) {
  config.comPort = 3;
  // No menu is open here, so the position of level 0 is set by hand before the list is opened.
  windows.level[0].row = 5;
  windows.level[0].col = 10;
  // The function is broken off where it waits for a key, so its window is still open and topWindow
  // can be examined.
  std::string screen = screenWhenWaiting(chooseComPort);
  EXPECT_EQ(topWindow().helpTopic, "#COM");
  // The first line, the one with the dashes, is port 0; the cursor index therefore equals the port
  // number, and Home with Enter stores 0.
  EXPECT_EQ(topWindow().cursor, 3);
  for (const char *item : {" \xC4\xC4", "COM1", "COM4"})
    EXPECT_NE(screen.find(item), std::string::npos) << item;

  struct Case {
    Keys keys;
    int port;
  };
  for (const Case &c :
       {Case{key::home + key::enter, 0}, Case{key::up + key::enter, 2}, Case{key::esc, 3}}) {
    // Starts from an empty stack, since the call broken off above left its window open.
    windows = WindowStack();
    config.comPort = 3;
    queue(c.keys);
    chooseComPort();
    EXPECT_EQ(config.comPort, c.port);
  }
}

// A port beyond COM4 can only come from a TZR.CFG written elsewhere: the list
// opens on its last line, with its own items only, and the Setup line names it.
TEST_F(SettingsTest, APortBeyondTheListFromTheRecord) {
  // ItemList is shared by the lists. Filling twelve entries, more than the port list has, makes a
  // leftover entry visible if the list shows too many lines.
  for (int i = 0; i < 12; i++) ItemList[size_t(i)] = "STALE" + std::to_string(i);
  config.comPort = 9;
  windows.level[0].row = 5;
  windows.level[0].col = 10;
  std::string screen = screenWhenWaiting(chooseComPort);
  EXPECT_EQ(screen.find("STALE"), std::string::npos) << screen;
  EXPECT_NE(screen.find("COM4"), std::string::npos);
  windows = WindowStack();
  config.comPort = 9;
  // The list opens on COM4 for port 9, so one Up and Enter store 3, not 8.
  queue(key::up + key::enter);
  chooseComPort();
  EXPECT_EQ(config.comPort, 3);

  // The menu line prints the stored number as it is and does not limit it to 4.
  config.comPort = 200;
  raiseMenuLevel();
  buildSettingsMenu();
  EXPECT_EQ(ItemList[0], itemText(4, 1) + "200");
}

TEST_F(SettingsTest, CharacterSetConversion) {
  // Going to ANSI recodes nothing in the buffer: \x84 keeps its PC code, while \xCD and \xE0 each
  // become one blank. The line stays five characters long, so columns do not shift.
  const std::string boxUmlautGreek = "\xCD\x84 \xE0x"; // double line, a-umlaut, alpha
  struct Case {
    const char *name;
    bool ansiBefore;
    Keys answer;
    std::string after;
    bool ansiAfter;
  };
  // Both y and j count as yes. Declining or Esc must leave the text and the flag as they were, and
  // the way back to the PC set changes the flag alone.
  const Case cases[] = {
      {"to ANSI: what it cannot hold becomes a blank", false, typed("y"), " \x84  x", true},
      {"to ANSI declined", false, typed("n"), boxUmlautGreek, false},
      {"to ANSI cancelled", false, key::esc, boxUmlautGreek, false},
      {"back to the PC set: the text stays", true, typed("j"), boxUmlautGreek, false},
  };
  for (const Case &c : cases) {
    config.ansiCharset = c.ansiBefore;
    setText({boxUmlautGreek});
    queue(c.answer);
    toggleCharacterSet();
    EXPECT_EQ(textLines(), std::vector<std::string>{c.after}) << c.name;
    EXPECT_EQ(config.ansiCharset, c.ansiAfter) << c.name;
  }
  // The question names the set about to be chosen.
  config.ansiCharset = false;
  // A text is needed for this check, because an empty one switches without a question.
  setText({"x"});
  std::string screen = screenWhenWaiting(toggleCharacterSet);
  EXPECT_NE(screen.find(msg(97) + "ANSI" + msg(98)), std::string::npos) << screen;
  config.ansiCharset = true;
  screen = screenWhenWaiting(toggleCharacterSet);
  EXPECT_NE(screen.find(msg(97) + "PC (IBM)" + msg(98)), std::string::npos) << screen;
}

TEST_F(SettingsTest, CharacterSetOfAnEmptyTextSwitchesWithoutAsking) {
  config.ansiCharset = false;
  setText({});
  toggleCharacterSet(); // a question would wait for a key that is not there
  EXPECT_TRUE(config.ansiCharset);
}

TEST_F(SettingsTest, PrintMarginAndPrinterDevice) {
  struct Case {
    const char *name;
    Keys keys;
    int margin;
  };
  // The first typed digit replaces the offered value, so 0 gives 0; after End it is appended, so 5
  // becomes 50. A third digit is refused: 123 gives 12. Home empties the field, and Enter on an
  // empty field keeps 5.
  const Case cases[] = {
      {"0 is accepted", typed("0") + key::enter, 0},
      {"two digits at most", typed("123") + key::enter, 12},
      {"an emptied field keeps the margin", key::home + key::enter, 5},
      {"Esc keeps it", typed("9") + key::esc, 5},
      {"the old value is offered", key::end + typed("0") + key::enter, 50},
  };
  for (const Case &c : cases) {
    config.printMargin = 5;
    queue(c.keys);
    editPrintMargin();
    EXPECT_EQ(config.printMargin, c.margin) << c.name;
  }
  // The name is stored in capitals, and an emptied field keeps the earlier device.
  queue(typed("prn") + key::enter);
  editPrinterDevice();
  EXPECT_EQ(config.printerDevice, "PRN");
  queue(key::home + key::enter);
  editPrinterDevice();
  EXPECT_EQ(config.printerDevice, "PRN");
}

// Gives the chooser a fixed place on level 0 and learns its window from a trial run, so that tests
// can compute sample cells and click positions instead of fixing screen columns.
class ColourTest : public SettingsTest {
protected:
  void SetUp() override {
    SettingsTest::SetUp();
    windows.level[0].col = 5;
    windows.level[0].row = 4;
  }
  // The chooser's window, learnt by letting it wait once.
  static WindowLevel chooserWindow() {
    screenWhenWaiting(chooseColours);
    WindowLevel w = windows.level[0];
    // The trial run ends while the chooser waits, so its level is still open and has to be dropped
    // by hand.
    windows.currentLevel = -1;
    return w;
  }
};

TEST_F(ColourTest, KeysChooseAndStoreColours) {
  struct Case {
    const char *name;
    Keys keys;
    int role, colour;
  };
  // Role 0 starts at 1, so eleven Rights reach 12; a background keeps only three bits, and 12 - 8
  // = 4 is stored. Role 1 starts at 7: five Rights give 12, twenty stop at 15. Enter stores
  // without closing, hence the Esc after it.
  const Case cases[] = {
      {"12 for a background role is stored as 4", times(11, key::right) + key::enter + key::esc, 0,
       4},
      {"a foreground role keeps 12", key::down + times(5, key::right) + key::enter + key::esc, 1,
       12},
      {"no colour beyond 15", key::down + times(20, key::right) + key::enter + key::esc, 1, 15},
      {"End reaches the last role", key::end + key::right + key::enter + key::esc, 9, 1},
      {"moving without Enter stores nothing", key::down + key::right + key::esc, 1, 7},
  };
  for (const Case &c : cases) {
    ColourTable = defaultColours;
    windows.currentLevel = -1;
    queue(c.keys);
    chooseColours();
    EXPECT_EQ(ColourTable[size_t(c.role)], c.colour) << c.name;
    EXPECT_EQ(windows.currentLevel, -1) << c.name;
  }
}

TEST_F(ColourTest, SamplesShowStoredAndCurrentColours) {
  WindowLevel w = chooserWindow();
  // Sixteen columns for the role name, then sixteen samples of three cells each: at least 64.
  EXPECT_GE(w.width, 16 + 3 * 16);
  // Window positions count from 1 and video cells from 0, hence the - 1. The sample of colour 1
  // starts 16 + 3 = 19 cells from the window's left edge.
  auto cell = [&](int role, int colour, int i) {
    return std::pair<int, int>{videoChar(w.row - 1 + role, w.col - 1 + 16 + 3 * colour + i),
                               videoAttr(w.row - 1 + role, w.col - 1 + 16 + 3 * colour + i)};
  };
  // Role 0 stores 1: its sample has the half block, on light grey, blinking as
  // the current one.
  EXPECT_EQ(cell(0, 1, 0), (std::pair<int, int>{219, 1 + 112}));
  // 112 is light grey (7) in the background bits and 128 the blink bit, so the middle cell has
  // attribute 1 + 112 + 128 = 241.
  EXPECT_EQ(cell(0, 1, 1), (std::pair<int, int>{223, 1 + 112 + 128}));
  EXPECT_EQ(cell(0, 1, 2), (std::pair<int, int>{8, 1 + 112}));
  EXPECT_EQ(cell(0, 2, 1), (std::pair<int, int>{219, 2}));
  EXPECT_EQ(cell(1, 7, 1), (std::pair<int, int>{223, 7})) << "stored, not current";
  // The current role's name area is shown inverted.
  uint8_t normal = attributeOf(windowBack, windowFore);
  // The xor with 0x77 flips the three colour bits of foreground and background but leaves the
  // intensity and blink bits alone.
  EXPECT_EQ(videoAttr(w.row - 1, w.col - 1), normal ^ 0x77);
  EXPECT_EQ(videoAttr(w.row - 1, w.col - 1 + 15), normal);
  EXPECT_EQ(videoAttr(w.row, w.col - 1), normal);
}

TEST_F(ColourTest, Clicks) {
  WindowLevel w = chooserWindow();
  auto sample = [&](int role, int colour) {
    // The + 1 aims at the middle of the three cells of a sample.
    headlessPushLeftClick(w.row - 1 + role, w.col - 1 + 16 + 3 * colour + 1);
  };
  // A sample stores its colour at once.
  ColourTable = defaultColours;
  sample(3, 9);
  queue(key::esc);
  chooseColours();
  EXPECT_EQ(ColourTable[3], 9);

  // The name area makes the role current: Enter then stores its colour moved by one.
  ColourTable = defaultColours;
  headlessPushLeftClick(w.row - 1 + 5, w.col - 1 + 2);
  queue(key::right + key::enter + key::esc);
  chooseColours();
  EXPECT_EQ(ColourTable[5], 1);

  // The gap before the samples, the frame and beyond the samples close the chooser.
  for (int col0 : {w.col - 1 + 15, w.col - 2, w.col - 1 + 16 + 48}) {
    ColourTable = defaultColours;
    windows.currentLevel = -1;
    headlessPushLeftClick(w.row - 1 + 2, col0);
    chooseColours();
    EXPECT_EQ(windows.currentLevel, -1) << col0;
    EXPECT_EQ(ColourTable, defaultColours) << col0;
  }
}

TEST_F(ColourTest, NewColoursTakeEffectAtOnce) {
  ColourTable = defaultColours;
  queue(key::down + key::down + key::right + key::enter + key::esc); // menu background 2 -> 3
  chooseColours();
  EXPECT_EQ(ColourTable[barBack], 3);
  EXPECT_EQ(videoAttr(0, 1), attributeOf(barBack, barFore)) << "the menu bar is drawn anew";
}

TEST_F(SettingsTest, ScreenLinesSwitchTheDisplay) {
  setText({"a", "b"});
  // The list opens on the current line count, and two Downs from there reach the entry for 43
  // lines.
  runItem(10, times(2, key::down) + key::enter); // 43 lines
  EXPECT_EQ(videoLines(), 43);
  EXPECT_EQ(config.textRows, 42);
  EXPECT_TRUE(configDirty);
  // Bits 2 and 4 ask for the text and the status fields, since both must be drawn for the new
  // height.
  EXPECT_EQ(textBuffer.redrawFlags & 6, 6);
  EXPECT_EQ(ItemList[9], itemText(4, 10) + " 43");
}

} // namespace
