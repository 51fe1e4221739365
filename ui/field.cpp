// The one-line input field, edited at its end, and the prompt and two-field
// forms built on it.
#include "ui/field.h"

#include <algorithm>

#include "frame/paths.h"
#include "platform/video.h"
#include "ui/colours.h"
#include "ui/help.h"
#include "ui/input.h"
#include "ui/screen.h"
#include "ui/strutil.h"

namespace {

// Writes text at a 1-based position in the field colour.
void writeField(const std::string &text, int line, int column) {
  writeCells(text, attributeOf(windowBack, fieldFore), line - 1, column - 1);
}

// Writes text at a 1-based position in the window colour.
void writeLabel(const std::string &text, int line, int column) {
  writeCells(text, attributeOf(windowBack, windowFore), line - 1, column - 1);
}

bool isHexDigit(unsigned char c) {
  return (c >= '0' && c <= '9') || (c >= 'A' && c <= 'F');
}

// Up leaves the field only below the window's first interior line, Down only
// above its last one.
bool canLeaveUp(int line) {
  return windows.currentLevel >= 0 && line > topWindow().row;
}
bool canLeaveDown(int line) {
  return windows.currentLevel >= 0 && line < topWindow().row + topWindow().height - 1;
}

enum class Step { Stay, Leave, Cancel, Help };

// One edit of FieldValue from the value it holds, on the given line and start
// column. Returns Help, with FieldValue back at its starting value, when F1 or
// the help click asked for the help viewer.
Step editOnce(int type, int maxLength, int line, int startCol) {
  std::string &value = FieldValue;
  if (int(value.size()) > maxLength) value.resize(size_t(maxLength));
  const std::string start = value;
  const std::string blankField(size_t(maxLength + 1), ' ');
  writeField(blankField, line, startCol);
  writeField(value, line, startCol);
  if (windows.currentLevel >= 0) topWindow().helpTopic = "#INPUT";
  bool untouched = true;
  Step step = Step::Stay;
  std::string exitKey;
  while (step == Step::Stay) {
    int col = startCol + int(value.size());
    writeField("_", line, col);
    setCursor(line, col);
    waitKey();
    exitKey = input.KeyBuffer;
    int c = keyByte(exitKey), scan = scanCode(exitKey);
    if ((c >= 1 && c <= 6) || (c >= 14 && c <= 25) || c >= 32) {
      unsigned char key = (unsigned char)c;
      if (!fieldAccepts(type, value, key)) continue; // refused: still untouched
      if (untouched) {
        writeField(blankField, line, startCol);
        value.clear();
      }
      if (int(value.size()) < maxLength) {
        writeField(std::string(1, char(key)), line, startCol + int(value.size()));
        value.push_back(char(key));
      }
    } else if (c == 8 || scan == 75) {
      if (!value.empty()) {
        value.pop_back();
        writeField(" ", line, col);
      }
    } else if (c == LeftClick) {
      step = input.mouseRow == 0 && input.mouseCol > 70 ? Step::Help : Step::Leave;
    } else if (c == 13) {
      step = Step::Leave;
    } else if (c == 27 || c == RightClick) {
      step = Step::Cancel;
    } else if (scan == 59) {
      step = Step::Help;
    } else if (scan == 71) {
      writeField(blankField, line, startCol);
      value.clear();
    } else if ((scan == 72 || scan == 15) && canLeaveUp(line)) { // Up, Shift+Tab
      exitKey = "H";
      step = Step::Leave;
    } else if ((scan == 80 || c == 9) && canLeaveDown(line)) { // Down, Tab
      exitKey = "P";
      step = Step::Leave;
    } else if ((scan == 77 || scan == 79) && value.size() < start.size()) {
      // Take back the next character (Right) or the rest (End) of the starting value.
      std::string more = start.substr(value.size(), scan == 77 ? 1 : std::string::npos);
      writeField(more, line, col);
      value += more;
    }
    untouched = false;
  }
  if (step == Step::Help) {
    value = start;
    return step;
  }
  writeField(" ", line, startCol + int(value.size()));
  if (step == Step::Cancel) value.clear();
  if (type != FieldAny) value = trimRight(value);
  input.KeyBuffer = exitKey;
  return step;
}

// Raises the stack by one window of the given interior size, placed at the
// level-0 position or offset from the window below, and kept on the screen.
void openFormWindow(int width, int height, int rowOffset, int rightLimit) {
  int level = ++windows.currentLevel;
  WindowLevel &w = topWindow();
  if (level > 0) {
    w.col = windows.level[size_t(level - 1)].col + 6;
    w.row = windows.level[size_t(level - 1)].row + rowOffset;
  } else {
    w.col = 19;
    w.row = 9;
  }
  w.width = width;
  w.height = height;
  if (w.col + w.width > rightLimit) w.col = rightLimit - w.width;
  w.col = std::max(w.col, 2); // wider than the screen: keep the left frame on it
  openWindowFrame();
}

} // namespace

bool fieldAccepts(int type, const std::string &value, unsigned char &key) {
  if (type == FieldAny) return true;
  if (key < 32 || (key == ' ' && value.empty())) return false;
  if (type == FieldFileName || type == FieldAddress) {
    std::string s(1, char(key));
    upperCaseInPlace(s);
    key = (unsigned char)s[0];
  }
  bool invalid = invalidNameChars.find(char(key)) != std::string::npos;
  switch (type) {
  case FieldFileName: return key == '*' || key == '?' || !invalid;
  case FieldDigits: return key >= '0' && key <= '9';
  case FieldAddress:
    if (value.find('>') != std::string::npos) return key <= 'Z' && !invalid;
    if (value.size() == 14) return key == '>';
    return value.size() < 14 && isHexDigit(key);
  default: return true;
  }
}

void editField(int type, int maxLength) {
  int line = videoCursorLine() + 1, startCol = videoCursorCol() + 1;
  while (editOnce(type, maxLength, line, startCol) == Step::Help) {
    showHelp();
    setCursor(line, startCol);
  }
}

void promptField(const std::string &prompt, int type, int maxLength) {
  openFormWindow(int(prompt.size()) + maxLength + 1, 1, 3, 77);
  WindowLevel &w = topWindow();
  writeLabel(prompt, w.row, w.col);
  setCursor(w.row, w.col + int(prompt.size()));
  editField(type, maxLength);
  closeWindow();
}

void twoFieldForm(const std::string &label1, std::string &value1, const std::string &label2,
                  std::string &value2, int types, int maxLength) {
  // The window is as wide as the longer label needs, so field 2 never runs
  // over the frame.
  int labelWidth = int(std::max(label1.size(), label2.size()));
  openFormWindow(labelWidth + maxLength + 1, 2, 2, 79);
  WindowLevel &w = topWindow();
  int col2 = w.col + int(label2.size());
  writeLabel(label2, w.row + 1, w.col);
  std::string shown = value2.substr(0, size_t(maxLength));
  writeField(shown + std::string(size_t(maxLength + 1) - shown.size(), ' '), w.row + 1, col2);
  for (;;) {
    writeLabel(label1, w.row, w.col);
    setCursor(w.row, w.col + int(label1.size()));
    FieldValue = value1;
    editField(types & 15, maxLength);
    value1 = FieldValue;
    int c = keyByte(input.KeyBuffer);
    if (c == 'H') continue;
    if (c == 27 || c == RightClick) {
      value2.clear();
      break;
    }
    setCursor(w.row + 1, col2);
    FieldValue = value2;
    editField(types / 16, maxLength);
    value2 = FieldValue;
    if (keyByte(input.KeyBuffer) != 'H') break;
  }
  closeWindow();
}
