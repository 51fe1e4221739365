// The error handler of the whole run: one box in the user's language, the
// clean-up, and the decision to go on at the main-loop entry or to end.
#include "frame/errors.h"
#include <cstring>

#include "editor/textbuffer.h"
#include "frame/messages.h"
#include "frame/paths.h"
#include "link/modem.h"
#include "mailstore/mailbox.h"
#include "mailstore/outcome.h"
#include "platform/dosfs.h"
#include "platform/input.h"
#include "platform/printer.h"
#include "platform/video.h"
#include "ui/boxes.h"
#include "ui/colours.h"
#include "ui/dirsvc.h"
#include "ui/input.h"
#include "ui/screen.h"
#include "ui/strutil.h"

namespace {
const std::string missingMessageFile = "Message file missing (TZR-?.MSG)";

// The text behind the name of the file or device it concerns, when one is known.
std::string naming(const std::string &text) {
  return lastFileName.empty() ? text : lastFileName + ": " + text;
}

// Why a print command failed in its own words, when it gave some (lp: "No
// default destination", the shell: "lp: not found"), else `text`.
std::string printerTrouble(const std::string &text) {
  std::string said = printerTakeCommandMessage();
  if (said.empty()) return text;
  utf8ToIbm(said);
  return said;
}
// A host error that has no DOS code of its own (1000 + errno) is named by the
// host's own text, in parentheses: "Error number 1040 (Too many levels of
// symbolic links)".
std::string hostErrorText(int code) {
  if (code <= 1000) return "";
  return std::string(" (") + std::strerror(code - 1000) + ")";
}
// The fixed text of an error before the messages are there: the message
// file is missing, or it is there but ends before its messages do.
std::string withoutMessages() {
  return fileExists(paths.messageFile) ? "Error in " + paths.messageFile : missingMessageFile;
}
} // namespace

std::string errorTextFor(int code) {
  switch (code) {
  case 5:
  case 9: return msg(78);
  case 7:
  case 14: return msg(79);
  case 24:
  case 25:
  case 27: return naming(printerTrouble(msg(80)));
  case 53: return msg(50) + lastFileName + msg(81);
  case 61: return msg(82);
  case 62: return naming(msg(84));
  case 64: return msg(85) + lastFileName + msg(86);
  case 67: return msg(83);
  case 68: return naming(printerTrouble(msg(87)));
  case 75:
  case 76: return naming(msg(87));
  case 70: return naming(msg(88));
  case 71: return msg(89);
  default: return msg(90) + " " + std::to_string(code) + hostErrorText(code);
  }
}

bool onRuntimeError(int code) {
  fileErrorSeen = true;
  ItemList[0].clear();
  if (clearSendListHook) clearSendListHook();
  // The notices of the failed command (one-line boxes: "... is being saved")
  // close first, so that none of their frame stays beside or below the box;
  // the windows it ran from stay under it. The box needs a free level.
  while (windows.currentLevel >= 0 && topWindow().height == 1) closeWindow();
  if (windows.currentLevel > 2) closeWindow();
  std::string text = errorTextFor(code);
  if (msg(91).empty() || text.empty()) text = withoutMessages();
  if (code == 5 || code == 9) failAndTerminate(text);
  discardKeys();
  // Files first: one held under its lock must not keep another run on the
  // same home waiting while the box is read.
  dosCloseAll();
  forgetFilingClaims();
  // " - any key" is for a user at the screen; the lines of an unattended run
  // are read later.
  showError(runFlags.reportLines ? text : text + msg(91));
  if (closeSerialHook) closeSerialHook();
  textBuffer.redrawFlags = 6;
  if (!runFlags.startupDone) terminate();
  return true;
}

void terminate() {
  if (closeSerialHook) closeSerialHook();
  setColour(7, 0);
  clearScreen();
  showCursor(true);
  videoFlush();
  throw ProgramEnd{};
}

void failAndTerminate(const std::string &text) {
  // The program ends: the box stands alone, not over a notice that is open.
  while (windows.currentLevel >= 0) closeWindow();
  showError(text);
  terminate();
}

int unattendedExitStatus() {
  const TransferOutcome &o = transferOutcome;
  if (hostEndRequested() == EndRequest::TerminalGone) return exitCutShort;
  if (fileErrorSeen) return exitFileError;
  if (!runFlags.startupDone) return exitCutShort;
  if (!o.modemProblem.empty()) return exitModemCheck;
  // A run ended by a stop request (Esc) is no broken link.
  bool broken = o.closingResult >= 0 && o.closingResult != resultAborted;
  return broken && o.itemsPending ? exitLinkBroken : exitDone;
}
