// AT command exchange with the radio modem, the modem check, the hang-up and
// the modem information box.
#include "link/modem.h"

#include <algorithm>
#include <utility>

#include "frame/config.h"
#include "frame/messages.h"
#include "frame/paths.h"
#include "link/serial.h"
#include "platform/clock.h"
#include "platform/input.h"
#include "ui/colours.h"
#include "ui/input.h"
#include "ui/screen.h"
#include "ui/strutil.h"

namespace {

// A modem line longer than this is cut (an endless line without CR cannot
// grow without bound while the exchange waits).
constexpr size_t longestLine = 255;
constexpr int barWidth = 24;

// Takes one answer byte: CR ends a non-empty line (the first ten are kept
// and classified), bytes from 32 on are text, others are ignored. Returns
// the result a final line gives, else resultNone.
ModemResult takeAnswerByte(int b, std::string &line) {
  ModemResult result = resultNone;
  if (b == 13) {
    if (modem.responseCount < 10 && !line.empty()) {
      if (line == "OK")
        result = resultOk;
      else if (line == "ERROR")
        result = resultError;
      else if (line == "CONNECT")
        result = resultConnect;
      else if (line == "NO CARRIER")
        result = resultNoCarrier;
      modem.responseLines[size_t(modem.responseCount++)] = line;
    }
    line.clear();
  } else if (b >= 32 && line.size() < longestLine) {
    line += char(b);
  }
  return result;
}

// The numeric value at the start of a line (blanks, sign, digits, a
// fraction), 0 when there is none.
double lineValue(const std::string &line) {
  size_t i = line.find_first_not_of(' ');
  if (i == std::string::npos) return 0;
  double sign = 1;
  if (line[i] == '-' || line[i] == '+') sign = line[i++] == '-' ? -1 : 1;
  double value = 0, scale = 0;
  for (; i < line.size(); i++) {
    char c = line[i];
    if (c == '.' && scale == 0)
      scale = 1;
    else if (c >= '0' && c <= '9') {
      if (scale > 0)
        value += (c - '0') * (scale /= 10);
      else
        value = std::min(value * 10 + (c - '0'), 1e9);
    } else
      break;
  }
  return sign * value;
}

// The signal bar: value / 8 full blocks, at most 24, then light blocks.
std::string signalBar(long value) {
  long blocks = std::clamp(value / 8, 0L, long(barWidth));
  return std::string(size_t(blocks), '\xDB') + std::string(size_t(barWidth - blocks), '\xB0');
}

// Writes text on interior line `line` (1-based) of the top window from
// interior column `column`, cut at the window's right edge.
void writeInWindow(const std::string &text, int line, int column) {
  const WindowLevel &w = topWindow();
  int room = std::max(0, w.width - column + 1);
  writeCells(text.substr(0, size_t(room)), attributeOf(windowBack, windowFore), w.row + line - 2,
             w.col + column - 2);
}

// Opens the information lines of ItemList as a list window one level up.
void openInfoWindow() {
  raiseLevel(20, 8);
  topWindow().helpTopic = messages.menuTable[3][0];
  openListWindow();
}

// The fifth line's bar text for the answer to "S44?".
std::string barText(ModemResult result) {
  if (result != resultOk) {
    std::string text = msg(51).substr(0, barWidth);
    return text + std::string(size_t(barWidth) - text.size(), ' ');
  }
  double value = 0;
  for (int i = 0; i < modem.responseCount && value <= 0; i++)
    value = lineValue(modem.responseLines[size_t(i)]);
  return signalBar(long(std::max(value, 0.0) + 0.5)); // rounded
}

// The check's message when nothing at all answered on the port.
std::string noAnswerText() {
  return msg(111) + std::to_string(config.comPort);
}

// The check's message when the device refused the opening: another program
// holds it (170), or this user may not use it (178).
std::string refusalText(SerialRefusal refusal) {
  return msg(refusal == SerialRefusal::busy ? 170 : 178) + std::to_string(config.comPort);
}

// The check's message when the port cannot be opened.
std::string openFailureText() {
  SerialRefusal refusal = serialPortRefusal();
  return refusal == SerialRefusal::none ? msg(95) : refusalText(refusal);
}

} // namespace

ModemResult modemCommand(const std::string &command) {
  showMousePointer();
  while (receiveByteNow() >= 0) {
  }
  sendBytes("AT" + command + "\r", 36);
  waitTenths(3);
  double start = secondsOfDay();
  modem.responseCount = 0;
  modem.anyByte = false;
  for (std::string &l : modem.responseLines) l.clear();
  std::string line;
  ModemResult result = resultNone;
  for (;;) {
    int b;
    while (result == resultNone && (b = receiveByteNow()) >= 0) {
      modem.anyByte = true;
      result = takeAnswerByte(b, line);
    }
    if (stopKeyPolled()) result = resultAborted;
    if (result != resultNone) break;
    double left = modem.commandTimeout - secondsSince(start);
    if (left <= 0) break;
    hostWait(msCovering(left));
  }
  hideMousePointer();
  modem.stopped = result == resultAborted;
  return result;
}

std::string checkModem() {
  modem.stopped = false;
  if (openSerialPort(config.comPort, 4800) == 0) return openFailureText();
  if (!(readModemStatus() & ctsBit) && !runFlags.ignoreModemLines) {
    closeSerialPort();
    return msg(2);
  }
  std::string own = hexDigitsOnly(std::as_const(config.ownAddress));
  std::string ownIdentity = own.substr(own.size() > 8 ? own.size() - 8 : 0);
  for (int triesLeft = 2;;) {
    waitTenths(2);
    sendBytes("\r", 18);
    waitTenths(5);
    modem.commandTimeout = 1.0;
    ModemResult result = modemCommand("I7");
    ModemSetupList[0] = "S69=97";
    if (result == resultError) {
      result = modemCommand("I8");
      ModemSetupList[0] = "S69=11";
    }
    if (result == resultAborted) {
      closeSerialPort();
      return msg(64);
    }
    std::string message = msg(59);
    // Bytes without a line (the wrong speed, noise, a line cut short) are
    // an answer of sorts: the port is not silent.
    if (result == resultNone && !modem.anyByte) message = noAnswerText();
    if (result == resultOk) {
      std::string identity;
      for (int i = 0; i < modem.responseCount && identity.empty(); i++)
        if (modem.responseLines[size_t(i)].size() == 8) identity = modem.responseLines[size_t(i)];
      if (identity == ownIdentity) return "";
      message = msg(3);
    }
    if (--triesLeft == 0) {
      closeSerialPort();
      return message;
    }
    hangUp();
  }
}

void modemPause() {
  showMousePointer();
  waitTenths(12);
  hideMousePointer();
}

void hangUp() {
  uint8_t control = readModemControl();
  writeModemControl(uint8_t(control & ~dtrBit));
  modemPause();
  writeModemControl(control);
}

void showModemInfo() {
  ItemList[0] = msg(55) + config.userName;
  ItemList[1] = msg(56) + config.ownAddress;
  ItemList[2] = msg(57) + paths.workDir + "...";
  ItemList[3] = productName + " (DOS/PD) " + versionText;
  ItemList[4].clear();
  if (config.comPort == 0) {
    openInfoWindow();
    waitKey();
    closeWindow();
    return;
  }
  // The fifth line is as wide as the longest message the check can give, so
  // that a failure is shown whole inside the box.
  size_t width = std::max({9 + size_t(barWidth), noAnswerText().size(),
                           refusalText(SerialRefusal::busy).size(),
                           refusalText(SerialRefusal::denied).size()});
  for (int k : {2, 3, 59, 95}) width = std::max(width, msg(k).size());
  ItemList[4] = "Signal:  " + std::string(std::min<size_t>(width, 74) - 9, ' ');
  ItemList[5].clear();
  openInfoWindow();
  std::string failure = checkModem();
  if (modem.stopped) { // Esc: the box goes at once
    closeWindow();
    return;
  }
  if (!failure.empty()) {
    failure.resize(std::max(failure.size(), ItemList[4].size()), ' ');
    writeInWindow(failure, 5, 1);
    waitKey();
    closeWindow();
    return;
  }
  for (ModemResult result = resultNone; result != resultAborted;) {
    result = modemCommand("S44?");
    if (result != resultAborted) writeInWindow(barText(result), 5, 10);
  }
  closeSerialPort();
  closeWindow();
}
