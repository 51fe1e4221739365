// The window stack on the headless screen: frames, saved cells, list placement.
#include "tests/support/screenfix.h"

#include "frame/paths.h"
#include "platform/error.h"

namespace {

class WindowStackTest : public ScreenTest {};

// The cleared entry after the last item ends the list, since openListWindow gets no count. Without
// it a shorter list would run on into the items of a longer one filled before.
void fillList(int n) {
  for (int i = 0; i < n; i++) ItemList[size_t(i)] = "Item " + std::to_string(i + 1);
  ItemList[size_t(n)].clear();
}

// Opens a level-0 list window at the given place.
void openListAt(int col, int row) {
  windows.currentLevel++;
  topWindow().col = col;
  topWindow().row = row;
  openListWindow();
}

TEST_F(WindowStackTest, NestedWindowsRestoreTheScreenExactly) {
  writeCells("editor text under the windows", 0x17, 5, 3);
  std::string before = screenDump();
  fillList(5);
  openListAt(10, 4);
  // The bar changes cells after the list was drawn, so it returns only if closing the next window
  // puts back saved cells.
  recolourCells(4, 10, 6, attributeOf(highlightBack, highlightFore)); // a highlight bar
  std::string withOne = screenDump();
  // ItemList is shared by the windows and now holds other items, so the first window could not be
  // redrawn from it.
  fillList(3);
  windows.currentLevel++;
  openListWindow();
  fillList(2);
  windows.currentLevel++;
  openListWindow();
  EXPECT_EQ(windows.currentLevel, 2);
  closeWindow();
  closeWindow();
  EXPECT_EQ(screenDump(), withOne);
  closeWindow();
  EXPECT_EQ(screenDump(), before);
  EXPECT_EQ(windows.currentLevel, -1);
}

TEST_F(WindowStackTest, FrameAndInterior) {
  windows.currentLevel = 0;
  // Column and row name the first interior cell, counted from 1. The frame lies one cell outside:
  // rows 4 to 7 and columns 9 to 14 here.
  topWindow() = WindowLevel{.col = 10, .row = 5, .width = 4, .height = 2};
  openWindowFrame();
  EXPECT_EQ(screenText(4, 9, 6), "\xD5\xCD\xCD\xCD\xCD\xB8");
  EXPECT_EQ(screenText(5, 9, 1), "\xB3");
  EXPECT_EQ(screenText(5, 14, 1), "\xB3");
  EXPECT_EQ(screenText(7, 9, 6), "\xD4\xCD\xCD\xCD\xCD\xBE");
  // videoChar and videoAttr count from 0 while screenText counts from 1, so (4, 9) is the interior
  // cell at row 5, column 10.
  EXPECT_EQ(videoChar(4, 9), 0); // the interior is black until written
  EXPECT_EQ(videoAttr(4, 9), 0);
  EXPECT_EQ(videoAttr(3, 8), attributeOf(windowBack, windowFore));
}

TEST_F(WindowStackTest, ListPlacementAndClamping) {
  struct Case {
    int col, row, items, itemWidth;
    int wantCol, wantRow;
  } cases[] = {
      {10, 4, 3, 6, 10, 4},   // fits
      {70, 4, 3, 10, 67, 4},  // right frame would pass column 77
      {10, 20, 8, 6, 10, 16}, // bottom frame at line 24 at the lowest
      {2, 3, 2, 200, 2, 3},   // lines wider than the screen are cut to 75
  };
  for (const Case &c : cases) {
    // A fresh stack lets openListAt's increment land on level 0 for each case.
    windows = WindowStack();
    for (int i = 0; i < c.items; i++)
      ItemList[size_t(i)] = std::string(size_t(c.itemWidth), 'a' + char(i));
    ItemList[size_t(c.items)].clear();
    openListAt(c.col, c.row);
    EXPECT_EQ(topWindow().col, c.wantCol) << c.col << "," << c.row;
    EXPECT_EQ(topWindow().row, c.wantRow) << c.col << "," << c.row;
    // Hot keys run from A, one for each item: three items give "ABC".
    EXPECT_EQ(topWindow().hotKeys, std::string("ABCDEFGH").substr(0, size_t(c.items)));
    EXPECT_EQ(topWindow().width, std::min(c.itemWidth, 75));
    closeWindow();
  }
}

TEST_F(WindowStackTest, ChainedWindowOverlapsTheOneBelow) {
  fillList(5);
  openListAt(10, 4); // width 6, height 5
  fillList(2);
  windows.currentLevel++;
  openListWindow();
  // No place is set for the second window. It starts at column 12, row 8, the last row of the list
  // below.
  EXPECT_EQ(topWindow().col, 10 + 6 - 4);
  EXPECT_EQ(topWindow().row, 4 + 5 - 1);
}

TEST_F(WindowStackTest, ScrollMarks) {
  fillList(20);
  openListAt(10, 3);
  // The longest item is 7 characters wide in both lists, so this column, 13, also fits the second
  // window.
  int markCol = 10 + topWindow().width / 2;
  EXPECT_EQ(readCell(2, markCol), 0xCD);
  EXPECT_EQ(readCell(23, markCol), 0xCD);
  closeWindow();
  fillList(21);
  openListAt(10, 3);
  EXPECT_EQ(readCell(2, markCol), 0xCD);
  EXPECT_EQ(readCell(23, markCol), 0x19);
  // With the first item scrolled off, items 2 to 21 fill the 20 rows. The mark moves from the
  // bottom frame to the top one.
  topWindow().top = 1;
  drawList();
  EXPECT_EQ(readCell(2, markCol), 0x18);
  EXPECT_EQ(readCell(23, markCol), 0xCD);
  EXPECT_EQ(screenText(3, 10, 7), "Item 2 ");
}

TEST_F(WindowStackTest, EmptyListIsATwoByTwoFrame) {
  openListAt(30, 10);
  EXPECT_EQ(topWindow().count, 0);
  EXPECT_EQ(screenText(9, 29, 2), "\xD5\xB8");
  EXPECT_EQ(screenText(10, 29, 2), "\xD4\xBE");
}

TEST_F(WindowStackTest, MonochromeColours) {
  ColourTable = defaultColours;
  bool saved = runFlags.monochrome;
  runFlags.monochrome = true;
  applyMonoColours();
  EXPECT_EQ(ColourTable, (std::array<uint8_t, 10>{0, 7, 7, 0, 7, 0, 0, 7, 0, 0}));
  // A failed EXPECT does not leave the test, so the flag is put back either way.
  runFlags.monochrome = saved;
}

TEST_F(WindowStackTest, CursorOutputRunsOnAndIllegalModesAreRefused) {
  setColour(14, 4);
  setCursor(3, 78);
  putText("abcd");
  EXPECT_EQ(screenText(3, 78, 3), "abc");
  EXPECT_EQ(screenText(4, 1, 1), "d");
  // The attribute is background times 16 plus foreground: 4 * 16 + 14 = 4Eh.
  EXPECT_EQ(videoAttr(3, 0), 0x4E);
  putLine("x");
  putText("y");
  EXPECT_EQ(screenText(5, 1, 1), "y");
  putLine("");
  putLine(""); // an empty line from column 1 still moves down
  // The 80 characters fill row 7 and already carry the cursor to row 8. The line end must not add
  // a second move, so "z" lands on row 8.
  putLine(std::string(80, 'w'));
  putText("z");
  EXPECT_EQ(screenText(8, 1, 1), "z");
  EXPECT_THROW(setScreenLines(26), ProgramError);
}

} // namespace
