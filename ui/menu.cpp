// The menu bar's pull-down menus and the one selection loop of every pick list
// and scroll-only viewer.
#include "ui/menu.h"

#include <algorithm>

#include "frame/messages.h"
#include "ui/colours.h"
#include "ui/help.h"
#include "ui/input.h"
#include "ui/screen.h"
#include "ui/strutil.h"

namespace {

// Paints the highlighted interior line of the topmost window in the given colours.
void paintCursorLine(ColourRole back, ColourRole fore) {
  WindowLevel &w = topWindow();
  if (w.cursor >= 0 && w.cursor < w.height)
    recolourCells(w.row + w.cursor, w.col, w.width, attributeOf(back, fore));
}

// Scrolls so that the item at cursor, when below the window, is on its last line.
void scrollCursorIntoView() {
  WindowLevel &w = topWindow();
  // A position from stored data may lie past the list's end: its last line.
  w.cursor = std::clamp(w.cursor, 0, std::max(0, w.count - 1));
  if (w.height > 0 && w.cursor >= w.height) {
    w.top = w.cursor - w.height + 1;
    w.cursor = w.height - 1;
  }
}

// Moves the highlight to the item of a hot letter. Returns true when the letter
// belongs to exactly one item (it is then chosen at once), false when it is no
// hot letter or is shared.
bool takeHotLetter(int key) {
  WindowLevel &w = topWindow();
  if (key >= 'a' && key <= 'z') key -= 32;
  size_t p = w.hotKeys.find(char(key));
  if (p == std::string::npos) return false;
  int oldTop = w.top;
  w.cursor = int(p);
  w.top = 0;
  scrollCursorIntoView();
  if (w.top != oldTop) drawList();
  return w.hotKeys.find(char(key), p + 1) == std::string::npos;
}

// The cursor keys of the table; true when the key was one of them.
bool takeMoveKey(int scan, bool highlightMode) {
  WindowLevel &w = topWindow();
  switch (scan) {
  case 71: listHome(); return true;
  case 73: listPageUp(); return true;
  case 79: listEnd(); return true;
  case 81: listPageDown(); return true;
  case 72:
    if (highlightMode && w.cursor > 0)
      w.cursor--;
    else if (w.top > 0) {
      w.top--;
      drawList();
    } else
      listEnd();
    return true;
  case 80:
    if (highlightMode && w.cursor < w.height - 1)
      w.cursor++;
    else if (w.top + w.height < w.count) {
      w.top++;
      drawList();
    } else
      listHome();
    return true;
  }
  return false;
}

enum class ClickResult { Continue, Cancel, Choose };

// A left click in a list: help at the right end of the bar, paging on the frame
// lines, a choice on an interior line, cancel anywhere else.
ClickResult takeClick(bool highlightMode) {
  WindowLevel &w = topWindow();
  int r = input.mouseRow, c = input.mouseCol;
  if (c > 69 && r < 2) {
    if (highlightMode) paintCursorLine(highlightBack, highlightFore);
    showHelp();
    return ClickResult::Continue;
  }
  if (c < w.col - 2 || c > w.col + w.width) return ClickResult::Cancel;
  int top = w.row - 2, bottom = w.row + w.height - 1; // 0-based frame lines
  if (r == top)
    listPageUp();
  else if (r == bottom)
    listPageDown();
  else if (r > top && r < bottom) {
    w.cursor = r - top - 1;
    return ClickResult::Choose;
  } else
    return ClickResult::Cancel;
  return ClickResult::Continue;
}

// Opens the list window over ItemList and runs the selection loop.
int selectionLoop(bool highlightMode) {
  openListWindow();
  WindowLevel &w = topWindow();
  int oldTop = w.top;
  scrollCursorIntoView();
  if (w.top != oldTop) drawList();
  for (;;) {
    if (highlightMode) paintCursorLine(highlightBack, highlightFore);
    waitKey(true);
    const std::string k = input.KeyBuffer;
    int c = keyByte(k);
    if (c == 27 || c == RightClick) return 0;
    paintCursorLine(windowBack, windowFore);
    bool choose = false;
    if (c == 13) {
      choose = true;
    } else if (c == LeftClick && input.mousePresent) {
      ClickResult r = takeClick(highlightMode);
      if (r == ClickResult::Cancel) return 0;
      choose = r == ClickResult::Choose;
    } else if (c >= 0) {
      choose = takeHotLetter(c);
    } else {
      int s = scanCode(k);
      if (s == 59) {
        if (highlightMode) paintCursorLine(highlightBack, highlightFore);
        showHelp();
      } else if (!takeMoveKey(s, highlightMode) && !takeWheelKey(s) && windows.currentLevel == 0 &&
                 ((s >= 60 && s <= 68) || s == 75 || s == 77)) {
        MenuExitKey = k;
        return 0;
      }
    }
    if (choose) { // the chosen line shows briefly, in a viewer too
      paintCursorLine(highlightBack, highlightFore);
      waitTenths(2);
      return w.top + w.cursor + 1;
    }
  }
}

// The stand-in of a menu whose commands have not been filled in: the menu
// opens and walks like the real one, and a choice does nothing.
void plainMenu(int k) {
  if (k <= 5)
    prepareMenu(k - 1);
  else {
    ItemList[0].clear();
    topWindow().helpTopic = "#PROG";
  }
  topWindow().cursor = 0;
  pickFromList();
  closeWindow();
}

} // namespace

void runMenuBar(int k) {
  for (;;) {
    windows.currentLevel++;
    topWindow().row = 3;
    topWindow().col = messages.menuEndColumn[size_t(k - 1)] + 2;
    if (menuHandlers[k])
      menuHandlers[k]();
    else
      plainMenu(k);
    if (scanCode(MenuExitKey) == 75)
      k = k == 1 ? 6 : k - 1;
    else if (scanCode(MenuExitKey) == 77)
      k = k == 6 ? 1 : k + 1;
    else
      return;
    MenuExitKey.clear();
  }
}

void prepareMenu(int n) {
  const auto &list = messages.menuTable[size_t(n)];
  size_t i = 1;
  for (; i < list.size() && !list[i].empty(); i++) ItemList[i - 1] = list[i];
  ItemList[i - 1].clear();
  topWindow().helpTopic = list[0];
}

int pickFromList() {
  return selectionLoop(true);
}

void viewList() {
  topWindow().cursor = 0;
  selectionLoop(false);
}

void listHome() {
  WindowLevel &w = topWindow();
  w.cursor = 0;
  w.top = 0;
  drawList();
}

void listEnd() {
  WindowLevel &w = topWindow();
  w.cursor = w.height - 1; // -1 in an empty list: Enter then chooses nothing
  w.top = w.count - w.height;
  if (w.top > 0) drawList();
}

void listPageUp() {
  WindowLevel &w = topWindow();
  if (w.count == w.height || w.top <= w.height - 1) return listHome();
  w.top -= w.height - 1;
  drawList();
}

void listPageDown() {
  WindowLevel &w = topWindow();
  if (w.count == w.height || w.top >= w.count - 2 * w.height + 1) return listEnd();
  w.top += w.height - 1;
  drawList();
}

void listScroll(int delta) {
  WindowLevel &w = topWindow();
  int top = std::clamp(w.top + delta, 0, std::max(0, w.count - w.height));
  if (top == w.top) return;
  int item = w.top + w.cursor;
  w.top = top;
  w.cursor = std::clamp(item - top, 0, std::max(0, w.height - 1));
  drawList();
}

bool takeWheelKey(int scan) {
  if (scan != WheelUp && scan != WheelDown) return false;
  listScroll(scan == WheelUp ? -WheelLines : WheelLines);
  return true;
}
