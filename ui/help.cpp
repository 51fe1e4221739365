// The help viewer: finds the topmost window's section in the help file and
// shows it in a scrollable window. While it is shown over another window that
// window's item list waits in memory, so that nothing is left on disk.
#include "ui/help.h"

#include <algorithm>
#include <vector>

#include "frame/messages.h"
#include "frame/paths.h"
#include "platform/dosfs.h"
#include "ui/boxes.h"
#include "ui/colours.h"
#include "ui/input.h"
#include "ui/menu.h"
#include "ui/screen.h"
#include "ui/strutil.h"

namespace {

constexpr int maxHelpLines = 99;

// Reads the section named by the topic; empty when the file lacks the header
// word, the section or its text.
std::vector<std::string> readSection(const std::string &topic) {
  std::vector<std::string> lines;
  lastFileName = paths.helpFile;
  int h = dosOpen(paths.helpFile, DosMode::Read);
  std::string line;
  bool header = dosReadLine(h, line);
  upperCaseInPlace(line);
  if (!header || line.find("TARVONIK") == std::string::npos) {
    dosClose(h);
    return lines;
  }
  showNotice(msg(14));
  bool found = false;
  while (!found && dosReadLine(h, line)) found = line == topic;
  while (found && int(lines.size()) < maxHelpLines && dosReadLine(h, line) &&
         (line.empty() || line[0] != '#')) {
    // An empty item would end the list, so a blank text line shows as one
    // blank; a line too wide for a window is cut to fit.
    lines.push_back(line.empty() ? " " : expandTabs(line).substr(0, maxHelpWidth));
  }
  dosClose(h);
  closeWindow();
  return lines;
}

// Message 93 right-aligned in the top frame line, within the frame's width.
void writeHelpTitle() {
  WindowLevel &w = topWindow();
  std::string title = msg(93).substr(0, size_t(w.width));
  writeCells(title, attributeOf(windowBack, windowFore), w.row - 2,
             w.col + w.width - int(title.size()) - 1);
}

// The view loop: scroll keys, the wheel and frame clicks scroll, anything else
// closes.
void viewHelp() {
  for (;;) {
    waitKey(true);
    WindowLevel &w = topWindow();
    int c = keyByte(input.KeyBuffer);
    bool onTop = input.mouseRow == w.row - 2, onBottom = input.mouseRow == w.row + w.height - 1;
    if (c == LeftClick && input.mousePresent && (onTop || onBottom)) {
      if (onTop)
        listPageUp();
      else
        listPageDown();
    } else if (c >= 0) {
      return;
    } else if (!takeWheelKey(scanCode(input.KeyBuffer))) {
      switch (scanCode(input.KeyBuffer)) {
      case 71: listHome(); break;
      case 72:
      case 73: listPageUp(); break;
      case 79: listEnd(); break;
      case 80:
      case 81: listPageDown(); break;
      }
    }
  }
}

} // namespace

void showHelp() {
  std::string topic = windows.currentLevel < 0 ? "#MAIN" : topWindow().helpTopic;
  if (topic.empty()) return;
  std::vector<std::string> lines = readSection(topic);
  if (lines.empty()) return;
  const auto itemsBelow = ItemList;
  std::copy(lines.begin(), lines.end(), ItemList.begin());
  ItemList[lines.size()].clear();
  raiseLevel(35, (screenLines() - 1 - std::min(int(lines.size()), 20)) / 2 + 4);
  openListWindow();
  writeHelpTitle();
  viewHelp();
  ItemList = itemsBelow;
  closeWindow();
}
