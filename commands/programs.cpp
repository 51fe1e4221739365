// Menu 6: the list of external programs from TZR.RUN and running one of them
// through the host's command interpreter (platform/process.h).
#include "commands/programs.h"

#include <algorithm>

#include "commands/filecmds.h"
#include "editor/editbuffer.h"
#include "editor/textbuffer.h"
#include "frame/config.h"
#include "frame/messages.h"
#include "frame/paths.h"
#include "platform/dosfs.h"
#include "platform/process.h"
#include "ui/boxes.h"
#include "ui/dirsvc.h"
#include "ui/fieldreader.h"
#include "ui/input.h"
#include "ui/menu.h"
#include "ui/screen.h"

namespace {

constexpr size_t npos = std::string::npos;

// A menu text as a list item: never empty (that would end the list), never
// wider than a window can show.
std::string menuItem(const std::string &text) {
  return text.empty() ? " " : text.substr(0, 75);
}

// The host path of the text's file split where its DOS name has the dot of its
// extension (among the last four characters); ext empty when it has none.
struct HostName {
  std::string whole, base, ext;
};

HostName hostNameOfText() {
  HostName h;
  const std::string &name = textBuffer.currentFileName;
  if (name.empty()) return h;
  h.whole = dosHostPathAsNamed(name); // also when its directory has gone meanwhile
  size_t dot = name.size() > 4 ? name.find('.', name.size() - 4) : npos;
  if (dot == npos) return h;
  size_t extLength = name.size() - dot - 1;
  if (extLength >= h.whole.size()) return h;
  h.base = h.whole.substr(0, h.whole.size() - extLength - 1);
  h.ext = h.whole.substr(h.whole.size() - extLength);
  return h;
}

// The commands of the starter TZR.RUN: an interactive shell, a listing of the
// text's directory (the home without a text name), and the text in the pager.
const char *const starterCommands[] = {"", "?ls -l \"$(dirname %1.%2)\"", "${PAGER:-more} %1.%2"};

// Writes the starter TZR.RUN; its menu texts are the three fields of message 134.
void writeStarterPrograms() {
  std::string texts = msg(134), bytes;
  size_t start = 0;
  for (const char *command : starterCommands) {
    size_t end = std::min(texts.find(',', start), texts.size());
    bytes += std::string(",") + command + "," + menuItem(texts.substr(start, end - start)) + "\r\n";
    start = std::min(end + 1, texts.size());
  }
  lastFileName = paths.programsFile;
  dosSaveFile(paths.programsFile, bytes); // whole or not at all: a full disk leaves no half list
}

} // namespace

std::vector<ProgramEntry> readProgramList() {
  lastFileName = paths.programsFile;
  FieldReader reader{dosOpen(paths.programsFile, DosMode::Read)};
  std::vector<ProgramEntry> list;
  while (int(list.size()) < maxProgramEntries) {
    ProgramEntry e;
    if (!reader.next(e.directory) || !reader.next(e.command) || !reader.next(e.menuText)) break;
    list.push_back(e);
  }
  dosClose(reader.handle);
  return list;
}

void programsMenu() {
  lastFileName = paths.programsFile;
  if (findFirst(paths.programsFile, 0)) {
    // The question replaces the pull-down, which opens after a Yes.
    WindowLevel pullDown = topWindow();
    windows.currentLevel--;
    if (!askYesNo(paths.programsFile + msg(131), true)) return;
    writeStarterPrograms();
    windows.currentLevel++;
    topWindow().row = pullDown.row;
    topWindow().col = pullDown.col;
  }
  std::vector<ProgramEntry> list = readProgramList();
  if (list.empty()) {
    windows.currentLevel--;
    showError(msg(101) + paths.programsFile);
    return;
  }
  for (size_t i = 0; i < list.size(); i++) ItemList[i] = menuItem(list[i].menuText);
  ItemList[list.size()].clear();
  topWindow().helpTopic = "#PROG";
  topWindow().cursor = 0;
  int k = pickFromList();
  closeWindow();
  if (k >= 1 && k <= int(list.size())) runProgram(list[size_t(k - 1)]);
}

std::string expandPlaceholders(const std::string &command) {
  if (command.find('%') == npos) return command;
  HostName name = hostNameOfText();
  std::string out;
  for (size_t i = 0; i < command.size(); i++) {
    if (command[i] != '%') {
      out += command[i];
      continue;
    }
    char c = i + 1 < command.size() ? command[++i] : '\0';
    if (c == '1' && !name.ext.empty()) out += hostShellQuote(name.base);
    if (c == '2' && !name.whole.empty())
      out += hostShellQuote(name.ext.empty() ? name.whole : name.ext);
    if (c == '3' && runFlags.monochrome) out += "/M";
    if (c == '?') out += std::to_string(hostFreeDataMemory());
  }
  return out;
}

void runProgram(const ProgramEntry &entry) {
  if (hostFreeProgramMemory() < 65536) {
    showError(msg(79));
    return;
  }
  if (entry.command.find('%') != npos && !offerToSaveChanges()) return;
  std::string command = expandPlaceholders(entry.command);
  bool wait = !command.empty() && command[0] == '?';
  if (wait) command.erase(0, 1);
  // A command meant for another directory must not run in this one.
  std::string saved = currentDirectory();
  if (!entry.directory.empty() && !changeDirectory(entry.directory)) {
    changeDirectory(saved);
    showError(entry.directory + msg(129));
    return;
  }
  setColour(7, 0);
  clearScreen();
  std::string hostDir = dosHostPath(currentDirectory());
  // A failed program's own message stays readable above its exit status; the
  // user of an interactive interpreter has seen it all.
  bool interactive = command.empty();
  auto pauseFor = [&](int status) -> std::string {
    if (status != 0 && !interactive) return msg(176) + std::to_string(status) + msg(91);
    return wait ? msg(91) : "";
  };
  hostRunCommand(command, hostDir, interactive ? msg(94) : "", pauseFor);
  changeDirectory(saved);
  initMouse();
  setScreenLines(25);
  setScreenLines(config.textRows + 1);
  drawFrame();
}
