// Notice, error and yes/no boxes: one-line windows on the window stack.
#include "ui/boxes.h"

#include <cstdio>

#include "frame/config.h"
#include "frame/messages.h"
#include "frame/paths.h"
#include "platform/clock.h"
#include "platform/video.h"
#include "ui/colours.h"
#include "ui/help.h"
#include "ui/input.h"
#include "ui/screen.h"
#include "ui/strutil.h"

namespace {

// The widest text a one-line box can frame on an 80-column screen.
constexpr size_t widestBoxText = 78;

// Opens a one-line box for the text at the given line and writes the text,
// shortened in its middle to what fits between the frame.
void openTextBox(const std::string &text, int row, ColourRole fore) {
  std::string shown = cutInTheMiddle(text, widestBoxText);
  windows.currentLevel++;
  WindowLevel &w = topWindow();
  w.col = 41 - int(shown.size()) / 2;
  w.row = row;
  w.width = int(shown.size());
  w.height = 1;
  openWindowFrame();
  writeCells(shown, attributeOf(windowBack, fore), w.row - 1, w.col - 1);
}

// The label line of the buttons: message 75 with the side lines of both
// buttons drawn over its columns 1, 8, 11 and 18.
std::string buttonLabelLine() {
  std::string line = msg(75);
  line.resize(18, ' ');
  for (size_t column : {0, 7, 10, 17}) line[column] = '\xB3';
  return line;
}

// The cells inside a button on the label line, repainted in a colour pair.
void paintButton(int column, ColourRole back, ColourRole fore) {
  recolourCells(topWindow().row + 2, column, 6, attributeOf(back, fore));
}

} // namespace

void beep(int frequency) {
  (void)frequency; // a terminal has one bell; the PC's tones differ only in pitch
  if (config.soundOn) videoBell();
}

void showNotice(const std::string &text) {
  showNoticeAt(text, 12);
}

void showNoticeAt(const std::string &text, int line) {
  openTextBox(text, line, windowFore);
  videoFlush();
}

void showReportedNotice(const std::string &text) {
  reportLine(text);
  showNotice(text);
}

void reportLine(const std::string &text) {
  if (!runFlags.reportLines) return;
  HostDateTime t = hostNow();
  char stamp[32];
  std::snprintf(stamp, sizeof stamp, "%04d-%02d-%02d %02d:%02d:%02d ", t.year, t.month, t.day,
                t.hour, t.minute, t.second);
  // One write per line, so that lines of several programs never mix.
  std::string line = stamp + videoTextUtf8(text) + "\n";
  std::fwrite(line.data(), 1, line.size(), stderr);
  std::fflush(stderr);
}

void showNoticeFor(const std::string &text, int tenths) {
  showNotice(text);
  keyWithinTenths(tenths);
  closeWindow();
}

void showError(const std::string &text) {
  reportLine(text);
  openTextBox(text, 11, errorFore);
  beep(1500);
  beep(1200);
  if (runFlags.reportLines && videoHeadless()) {
    // No screen: the line just reported is all anyone sees of the box.
  } else if (runFlags.batchMode) {
    videoFlush();
    waitTenths(20);
  } else {
    discardKeys();
    waitKey();
  }
  closeWindow();
}

bool askYesNo(const std::string &question, bool yesFocused) {
  reportLine(question);
  if (config.soundOn && yesFocused) beep(1500);
  // A question wider than a list window is shortened in its middle (a long
  // path), so that the buttons under its middle stay inside the frame and
  // the question itself is read whole.
  std::string shown = cutInTheMiddle(question, size_t(listWidthMost));
  int len = int(shown.size());
  int pad = len > 18 ? (len - 18) / 2 : 0;
  std::string blanks(size_t(pad), ' ');
  ItemList[0] = len < 18 ? std::string(size_t((18 - len) / 2), ' ') + shown : shown;
  ItemList[1] = blanks + "\xDA\xC4\xC4\xC4\xC4\xC4\xC4\xBF  \xDA\xC4\xC4\xC4\xC4\xC4\xC4\xBF";
  ItemList[2] = blanks + buttonLabelLine();
  ItemList[3] = blanks + "\xC0\xC4\xC4\xC4\xC4\xC4\xC4\xD9  \xC0\xC4\xC4\xC4\xC4\xC4\xC4\xD9";
  ItemList[4].clear();
  raiseLevel(28, 8);
  openListWindow();
  WindowLevel &w = topWindow();
  w.helpTopic = "#BOX";
  int d = w.col + pad;
  bool yes = yesFocused;
  auto focusColumn = [&] { return yes ? d + 1 : d + 11; };
  for (;;) {
    paintButton(focusColumn(), highlightBack, highlightFore);
    waitKey();
    paintButton(focusColumn(), windowBack, windowFore);
    const std::string &k = input.KeyBuffer;
    if (isExtended(k)) {
      int s = scanCode(k);
      if (s == 59) {
        paintButton(focusColumn(), highlightBack, highlightFore);
        showHelp();
      } else if (s == 75) {
        yes = true;
      } else if (s == 77) {
        yes = false;
      }
      continue;
    }
    int c = keyByte(k);
    if (c >= 'a' && c <= 'z') c -= 32;
    bool answered = false;
    if (c == 9) {
      yes = !yes;
    } else if (c == 'J' || c == 'Y') {
      yes = answered = true;
    } else if (c == 'N') {
      yes = false;
      answered = true;
    } else if (c == 13) {
      answered = true;
    } else if (c == 27 || c == RightClick) {
      closeWindow();
      boxAnswer = {false, true};
      return false;
    } else if (c == LeftClick && input.mouseRow == 0 && input.mouseCol > 70) {
      paintButton(focusColumn(), highlightBack, highlightFore);
      showHelp();
    } else if (c == LeftClick) {
      int line = input.mouseRow + 1, col = input.mouseCol + 1;
      if (line >= w.row + 1 && line <= w.row + 3) {
        if (col >= d && col <= d + 7)
          yes = answered = true;
        else if (col >= d + 10 && col <= d + 17) {
          yes = false;
          answered = true;
        }
      }
    }
    if (answered) break;
  }
  paintButton(focusColumn(), highlightBack, highlightFore);
  waitTenths(3);
  closeWindow();
  boxAnswer = {yes, false};
  return yes;
}
