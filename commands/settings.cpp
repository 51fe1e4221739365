// Menu 5: each item changes one field of the configuration record or the colour
// table; the menu shows the values behind the item texts.
#include "commands/settings.h"

#include <string>

#include "editor/editbuffer.h"
#include "editor/textbuffer.h"
#include "frame/config.h"
#include "frame/messages.h"
#include "platform/video.h"
#include "ui/boxes.h"
#include "ui/colours.h"
#include "ui/field.h"
#include "ui/help.h"
#include "ui/input.h"
#include "ui/menu.h"
#include "ui/screen.h"
#include "ui/strutil.h"

namespace {

constexpr size_t sampleEnd = 16 + 3 * 16; // the name area, a blank column, 16 samples

// Appends a value to a menu item; a missing item stays missing.
void appendTo(int item, const std::string &value) {
  if (!ItemList[size_t(item)].empty()) ItemList[size_t(item)] += value;
}

// Runs menu item k; false when the item asks to skip the after-work.
bool runSettingsItem(int k) {
  switch (k) {
  case 1: chooseComPort(); break;
  case 2: toggleCharacterSet(); break;
  case 3: config.searchIgnoresCase = !config.searchIgnoresCase; break;
  case 4: config.tabsOnSave = !config.tabsOnSave; break;
  case 5: config.soundOn = !config.soundOn; break;
  case 6: config.formFeedAfterPrint = !config.formFeedAfterPrint; break;
  case 7: editPrintMargin(); break;
  case 8: editPrinterDevice(); break;
  case 9: chooseColours(); break;
  case 10: return chooseScreenLines();
  }
  return true;
}

// The name area of a role in the colour chooser: its first 15 columns, shown
// with foreground and background exclusive-ORed with 7; a second call undoes it.
void toggleRoleHighlight(const WindowLevel &w, int role) {
  uint8_t attr = videoAttr(w.row + role - 1, w.col - 1);
  recolourCells(w.row + role, w.col, 15, attr ^ 0x77);
}

// The samples of every role: colour e of role d stands 16 + 3e columns into
// line d; the stored colour has the half block, the current sample blinks.
void drawColourSamples(const WindowLevel &w, int role, int colour) {
  for (int d = 0; d < 10; d++)
    for (int e = 0; e < 16; e++) {
      uint8_t attr = uint8_t(e == 0 || e == 1 || e == 8 ? e + 112 : e);
      const char cells[3] = {char(219), char(ColourTable[size_t(d)] == e ? 223 : 219), char(8)};
      for (int i = 0; i < 3; i++) {
        uint8_t a = i == 1 && d == role && e == colour ? uint8_t(attr + 128) : attr;
        writeCells(std::string(1, cells[i]), a, w.row + d - 1, w.col - 1 + 16 + 3 * e + i);
      }
    }
}

bool isBackgroundRole(int role) {
  return role == mainBack || role == barBack || role == windowBack || role == highlightBack;
}

} // namespace

void settingsMenu() {
  buildSettingsMenu();
  topWindow().cursor = 0;
  int k = pickFromList();
  if (k >= 1 && runSettingsItem(k)) {
    configDirty = true;
    buildSettingsMenu();
    drawList();
    WindowLevel &w = topWindow();
    recolourCells(w.row + w.cursor, w.col, w.width, attributeOf(highlightBack, highlightFore));
    waitTenths(5);
  }
  closeWindow();
}

void buildSettingsMenu() {
  prepareMenu(4);
  appendTo(0, std::to_string(config.comPort));
  const bool flags[5] = {config.ansiCharset, config.searchIgnoresCase, config.tabsOnSave,
                         config.soundOn, config.formFeedAfterPrint};
  for (int i = 0; i < 5; i++) appendTo(1 + i, onOffMark(flags[i]));
  std::string margin = std::to_string(config.printMargin);
  appendTo(6, std::string(4 - std::min<size_t>(4, margin.size()), ' ') + margin);
  appendTo(9, " " + std::to_string(config.textRows + 1));
}

void chooseComPort() {
  windows.currentLevel++;
  ItemList[0] = " \xC4\xC4";
  for (int i = 1; i <= 4; i++) ItemList[size_t(i)] = "COM" + std::to_string(i);
  ItemList[5].clear();
  topWindow().helpTopic = "#COM";
  topWindow().cursor = config.comPort;
  int k = pickFromList();
  closeWindow();
  if (k >= 1 && k <= 5) config.comPort = uint8_t(k - 1);
}

void toggleCharacterSet() {
  TextBuffer &b = textBuffer;
  if (b.lineCount != 0 &&
      !askYesNo(msg(97) + (config.ansiCharset ? "PC (IBM)" : "ANSI") + msg(98), false))
    return;
  if (!config.ansiCharset) {
    // Every character the ANSI set cannot hold becomes its substitute or a blank.
    for (int k = 0; k < b.lineCount; k++) {
      ibmToAnsi(b.lines[size_t(k)]);
      ansiToIbm(b.lines[size_t(k)]);
    }
    b.redrawFlags |= 2;
  }
  config.ansiCharset = !config.ansiCharset;
}

void editPrintMargin() {
  FieldValue = std::to_string(config.printMargin);
  promptField(msg(99), FieldDigits, 2);
  if (!FieldValue.empty()) config.printMargin = uint8_t(std::stoi(FieldValue));
}

void editPrinterDevice() {
  FieldValue = config.printerDevice;
  promptField(msg(100), FieldFileName, 12);
  if (!FieldValue.empty()) config.printerDevice = FieldValue;
}

void chooseColours() {
  windows.currentLevel++;
  prepareMenu(5);
  // The first line is widened to make room for the samples behind the names.
  ItemList[0].resize(std::max(ItemList[0].size(), sampleEnd), ' ');
  openListWindow();
  const WindowLevel &w = topWindow();
  int role = 0, colour = ColourTable[0];
  for (;;) {
    toggleRoleHighlight(w, role);
    if (isBackgroundRole(role)) ColourTable[size_t(role)] &= 7;
    drawColourSamples(w, role, colour);
    waitKey();
    toggleRoleHighlight(w, role);
    const std::string k = input.KeyBuffer;
    int c = keyByte(k), s = scanCode(k);
    int newRole = -1; // a role made current, with its stored colour
    if (s == 72) newRole = std::max(0, role - 1);
    if (s == 80) newRole = std::min(9, role + 1);
    if (s == 79) newRole = 9;
    if (s == 71) newRole = 0;
    if (s == 75) colour = std::max(0, colour - 1);
    if (s == 77) colour = std::min(15, colour + 1);
    if (s == 59) showHelp();
    if (c == 13) ColourTable[size_t(role)] = uint8_t(colour);
    if (c == 27 || c == RightClick) break;
    if (c == LeftClick && input.mousePresent) {
      int line = input.mouseRow + 1 - w.row, offset = input.mouseCol + 1 - w.col;
      if (input.mouseRow == 0 && input.mouseCol >= 61) {
        showHelp();
      } else if (line >= 0 && line < w.height) {
        if (offset >= 16 && offset < 16 + 3 * 16) {
          role = line;
          colour = (offset - 16) / 3;
          ColourTable[size_t(role)] = uint8_t(colour);
        } else if (offset >= 0 && offset < 15) {
          newRole = line;
        } else {
          break; // the frame, the gap before the samples or beyond them
        }
      }
    }
    if (newRole >= 0) {
      role = newRole;
      colour = ColourTable[size_t(role)];
    }
  }
  closeWindow();
  drawFrame();
}

bool chooseScreenLines() {
  windows.currentLevel++;
  prepareMenu(6);
  topWindow().cursor = 0;
  int k = pickFromList();
  closeWindow();
  if (k < 1 || k > 5) return true;
  int n = screenLineModes[size_t(k - 1)];
  if (!videoLinesAvailable(fittedScreenLines(n))) {
    showError(std::to_string(n) + msg(73));
    return false;
  }
  setScreenLines(n);
  config.textRows = uint8_t(n - 1);
  drawFrame();
  normaliseCursor();
  textBuffer.redrawFlags = 6;
  return true;
}
