// Start-up, in the order the program has always taken it, and the main-loop entry.
#include "frame/startup.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>

#include "commands/filecmds.h"
#include "editor/editbuffer.h"
#include "editor/keyloop.h"
#include "editor/textbuffer.h"
#include "frame/config.h"
#include "frame/configfile.h"
#include "frame/errors.h"
#include "frame/messages.h"
#include "frame/paths.h"
#include "frame/resources.h"
#include "frame/wiring.h"
#include "link/transfer.h"
#include "mailstore/mailproc.h"
#include "mailstore/outcome.h"
#include "platform/clock.h"
#include "platform/dosfs.h"
#include "platform/error.h"
#include "platform/video.h"
#include "ui/boxes.h"
#include "ui/dirsvc.h"
#include "ui/field.h"
#include "ui/filesel.h"
#include "ui/input.h"
#include "ui/screen.h"
#include "ui/strutil.h"

namespace {

constexpr size_t npos = std::string::npos;

std::string upper(std::string s) {
  upperCaseInPlace(s);
  return s;
}

// The command tail without leading blanks, upper-cased.
std::string cleanTail(const std::string &tail) {
  return upper(tail.substr(std::min(tail.size(), tail.find_first_not_of(' '))));
}

// The name of the message and help files in the locale's language, without
// the extension.
std::string languageStem() {
  return hostCountryCode() == 49 ? "TZR-D" : "TZR-E";
}

// Steps 1 to 8: defaults, program directory, display, language, messages, year.
void startBasics() {
  config = ConfigRecord();
  paths = Paths();
  runFlags = RunFlags{.reportLines = runFlags.reportLines}; // main decides where lines go
  configDirty = false;
  newestFileSeen = 0;
  paths.programDir = upper(programDirectory());
  detectVideo();
  refitScreenLines(); // 24 lines on a terminal of 24 rows
  windows.currentLevel = -1;
  videoHoldLines(false);
  paths.workDir = paths.programDir;
  paths.logFile = paths.programDir + "TZR.LOG";
  paths.jobFile = paths.programDir + "TZR.JOB";
  paths.idsFile = paths.programDir + "TZR.IDS";
  std::string stem = languageStem();
  paths.messageFile = paths.programDir + stem + ".MSG";
  paths.helpFile = paths.programDir + stem + ".HLP";
  if (!loadResourceFile()) {
    fileErrorSeen = true;
    failAndTerminate("Error in " + paths.messageFile);
  }
  if (!msg(161).empty()) videoSetEnlargeText(msg(161)); // a message file without it keeps English
  std::string date = hostDosDate();
  if (date.substr(date.size() - 4) < "1993") failAndTerminate(msg(1));
}

// True when the text is one or more options ("/B", "/b/m"). Letters other
// than the program's count only where they are to be reported as unknown.
bool isOptionGroup(const std::string &s, bool anyLetter) {
  if (s.empty() || s[0] != '/') return false;
  for (size_t i = 0; i < s.size(); i += 2) {
    if (s[i] != '/') return false;
    if (!anyLetter && (i + 1 == s.size() || std::string("BCMOTbcmot").find(s[i + 1]) == npos))
      return false;
  }
  return true;
}

// Stops start-up with the name and message k; a name too long for the box
// keeps its end, where the file is.
[[noreturn]] void failNaming(const std::string &name, int k) {
  size_t room = 78 - std::min<size_t>(msg(k).size(), 60);
  failAndTerminate((name.size() <= room ? name : "..." + name.substr(name.size() - room + 3)) +
                   msg(k));
}

// Stops start-up with a message naming the file (or its directory) for the
// errors of a name that cannot be opened (a file error for an unattended run's
// status); any other error goes on up.
[[noreturn]] void failNamingFile(const ProgramError &e, const std::string &name,
                                 const std::string &directory) {
  if (e.code == 75 || e.code == 70 || e.code == 76) fileErrorSeen = true;
  if (e.code == 75) failNaming(name, 127);
  if (e.code == 70) failNaming(name, 128);
  if (e.code == 76) failNaming(directory, 129);
  throw e;
}

// The DOS name of a host file named on the command line.
std::string hostFileName(const std::string &path) {
  lastFileName = path;
  try {
    return dosNameOfHostFile(path, fileNameWidth);
  } catch (const ProgramError &e) {
    size_t cut = path.rfind('/');
    failNamingFile(e, path, cut == npos ? "." : path.substr(0, cut + 1));
  }
}

// Step 22: the text named on the command line, or the selector for a mask. A
// file that does not exist yet is an empty text under its name.
void openCommandLineText(std::string name, const std::string &hostFile) {
  if (!hostFile.empty()) {
    name = hostFileName(hostFile);
  } else {
    if (name.empty()) return;
    if (name.find('.') == npos) name += "." + config.defaultExtension;
  }
  if (name.find_first_of("*?") != npos) {
    name = selectFile(msg(15), name);
    if (name.empty()) return;
  }
  lastFileName = name;
  try {
    dosHostPath(name, true);
  } catch (const ProgramError &e) {
    size_t cut = name.find_last_of("\\:");
    failNamingFile(e, name, cut == npos ? name : name.substr(0, cut + 1));
  }
  if (directoryExists(name)) failNaming(name, 127);
  if (fileExists(name)) {
    loadTextFile(name);
    return;
  }
  clearText();
  textBuffer.currentFileName = name;
}

// Step 24: the user's name and own address on the very first start. A wrong
// entry gets message 12 and the form again with what was typed; Esc ends.
void askIdentity() {
  std::string name, typed, address;
  for (;;) {
    twoFieldForm(msg(10), name, msg(11), typed, FieldText | FieldAddress << 4, 20);
    int key = keyByte(input.KeyBuffer);
    if (key == 27 || key == RightClick) failAndTerminate(msg(12));
    cleanListField(name);
    address = hexDigitsOnly(typed);
    if (name.size() >= 3 && address.size() == 14) break;
    showError(msg(12));
  }
  config.userName = name;
  config.ownAddress = paths.profileName.empty() ? address : address + ">" + paths.profileName;
  configDirty = true;
}

// An unattended run writes mail into the home: without a writable one it
// stops before it takes anything from the network.
void checkHomeWritable() {
  if (dosDriveWritable('C')) return;
  fileErrorSeen = true;
  failAndTerminate(msg(139) + dosDriveRoot('C'));
}

} // namespace

void startupTransfer() {
  if (config.comPort > 0)
    runTransfer();
  else if (config.newestFileTime > 0)
    processReceivedMail();
  // /B or /O with neither a modem port nor a gateway directory reaches no
  // network: it says so and ends as a failed modem check, not as done.
  if (config.comPort == 0 && runFlags.batchMode && !paths.gatewayMode) {
    transferOutcome.modemProblem = msg(95);
    showError(msg(95));
  }
}

void setWorkFiles(const std::string &tzr) {
  paths.profileName = upper(tzr);
  std::string &p = paths.profileName;
  if (p.size() >= 3 && p[1] == ':' && p[2] == '\\' && p.find("VEXA") != std::string::npos) {
    paths.logFile = p + "\\VEXA.LOG";
    paths.jobFile = p + "\\VEXA.JOB";
    paths.workDir = p + "\\";
    paths.gatewayMode = true;
    // The gateway makes its directory; without it nothing could be kept.
    lastFileName = p;
    if (!directoryExists(p)) failNaming(p, 129);
    p.clear();
  }
  if (p.size() > 4) failAndTerminate(msg(110));
  if (!p.empty()) {
    if (p.find_first_of(invalidNameChars) != std::string::npos) failAndTerminate(msg(5));
    paths.workDir += p + "\\";
    lastFileName = paths.programDir + p;
    if (!directoryExists(lastFileName)) {
      if (!askYesNo(msg(6) + p + msg(7) + paths.workDir + msg(8), true)) terminate();
      lastFileName = paths.workDir.substr(0, paths.workDir.size() - 1);
      dosMakeDir(lastFileName);
    }
  }
  config.textDirectory = paths.workDir;
  bool sameDrive = paths.workDir.compare(0, 2, paths.programDir, 0, 2) == 0;
  std::string base = sameDrive ? paths.workDir : paths.programDir;
  paths.configFile = base + "TZR.CFG";
  paths.programsFile = base + "TZR.RUN";
  paths.numberListFile = base + "TZR.LST";
  paths.traceFile = base + "TZR.RXD";
}

bool unattendedTail(const std::string &rawTail) {
  std::string tail = cleanTail(rawTail);
  for (size_t at = tail.find('/'); at != std::string::npos; at = tail.find('/', at + 1))
    if (at + 1 < tail.size() && (tail[at + 1] == 'B' || tail[at + 1] == 'O')) return true;
  return false;
}

CommandLine splitArguments(const std::vector<std::string> &args) {
  CommandLine line;
  std::string dosName, options;
  bool named = false;
  for (const std::string &a : args) {
    size_t slash = a.find('/');
    std::string before = a.substr(0, slash);
    bool attached = slash != npos && slash > 0 && before != "." && before != ".." &&
                    before != "~" && isOptionGroup(a.substr(slash), false);
    if (isOptionGroup(a, true)) {
      options += " " + a;
    } else if (attached) {
      options += " " + a.substr(slash);
      if (!named) dosName = before, named = true;
    } else if (!named && (slash != npos || a.find(' ') != npos)) {
      line.hostFile = a, named = true;
    } else if (!named) {
      dosName = a, named = true;
    }
  }
  line.tail = dosName + options;
  return line;
}

std::string parseCommandTail(const std::string &rawTail) {
  std::string tail = cleanTail(rawTail);
  size_t b = tail.find(' '), s = tail.find('/');
  size_t e; // 0-based end of the file part
  if (b == std::string::npos && s == std::string::npos)
    e = 59;
  else if (s != std::string::npos && (b == std::string::npos || s < b))
    e = s;
  else
    e = b;
  for (size_t at = s; at != std::string::npos; at = tail.find('/', at + 1)) {
    char option = at + 1 < tail.size() ? tail[at + 1] : '\0';
    switch (option) {
    case 'B': runFlags.batchMode = true; break;
    case 'C': runFlags.ignoreModemLines = true; break;
    case 'M': runFlags.monochrome = true; break;
    case 'O': runFlags.batchMode = runFlags.stayOnline = true; break;
    case 'T': runFlags.traceReceived = true; break;
    default: failAndTerminate(msg(9) + (option ? std::string(1, option) : std::string()));
    }
  }
  return tail.substr(0, e);
}

void startProgram(const std::vector<std::string> &args) {
  CommandLine line = splitArguments(args);
  wireCommands();
  startBasics();
  setWorkFiles(hostEnv("TZR"));
  clearText();
  showNotice(productName + " " + versionText);
  double shown = secondsOfDay();
  readConfig();
  // A saved number of lines that the terminal cannot show gives way to the
  // largest that it can, and the user is told once the screen is up. A number
  // that is no mode at all (a record another program wrote) gives way to the
  // nearest mode below it; a larger terminal would not help there.
  int savedLines = config.textRows + 1, modeLines = largestFittingMode(savedLines);
  config.textRows = uint8_t(modeLines - 1);
  refitScreenLines();
  std::string filePart = parseCommandTail(line.tail);
  if (runFlags.batchMode) checkHomeWritable();
  applyMonoColours();
  initMouse();
  double elapsed = secondsSince(shown);
  if (elapsed < 1.0) hostSleepMs(int((1.0 - elapsed) * 1000) + 1);
  closeWindow();
  openCommandLineText(filePart, line.hostFile);
  drawFrame();
  drawStatus();
  if (modeLines != savedLines && isScreenLineMode(savedLines))
    showError(std::to_string(savedLines) + msg(73));
  if (config.userName.empty()) askIdentity();
  runFlags.startupDone = true;
  startupTransfer();
}

void mainLoopEntry() {
  if (runFlags.batchMode) terminate();
  drawFrame();
  while (windows.currentLevel >= 0) closeWindow();
  runKeyLoop();
}

namespace {

// The next line of a file, without its line end; false at its end.
bool nextLine(std::FILE *file, std::string &line) {
  line.clear();
  int c;
  while ((c = std::fgetc(file)) != EOF && c != '\n') line += char(c);
  if (!line.empty() && line.back() == '\r') line.pop_back();
  return c != EOF || !line.empty();
}

// A resource file of the locale's language with the given extension, read
// from the resource folder itself: a program that has no home yet (--help, no
// screen) makes none.
std::FILE *openResource(const std::string &extension, std::string &path) {
  path = hostResourceDir() + "/" + languageStem() + extension;
  return std::fopen(path.c_str(), "rb");
}

// Puts the text on standard output. A text that did not get there (a full
// disk) is a file error, said on standard error, not a success.
int writeOutput(const std::string &text) {
  if (std::fputs(text.c_str(), stdout) >= 0 && std::fflush(stdout) == 0) return 0;
  std::fprintf(stderr, "corvanel: cannot write the output: %s\n", std::strerror(errno));
  return 3;
}

} // namespace

int printUsage() {
  std::string path, line, text;
  std::FILE *file = openResource(".HLP", path);
  bool found = false;
  while (file && nextLine(file, line)) {
    if (found && !line.empty() && line[0] == '#') break;
    if (found) text += videoTextUtf8(line) + "\n";
    found = found || line == "#USAGE";
  }
  if (file) std::fclose(file);
  if (text.empty()) {
    std::fprintf(stderr, "corvanel: no usage text in %s\n", path.c_str());
    return 3;
  }
  return writeOutput(text);
}

int printVersion() {
  return writeOutput(productName + " " + versionText + "\n");
}

void printNoTerminal(const char *refusedType) {
  int k = refusedType ? 174 : 175;
  std::string path, line, text = "needs a terminal"; // without its message file
  std::FILE *file = openResource(".MSG", path);
  for (int n = 1; file && n <= k && nextLine(file, line); n++)
    if (n == k && !line.empty()) text = videoTextUtf8(line);
  if (file) std::fclose(file);
  if (refusedType) text += "\"" + std::string(refusedType) + "\"";
  std::fprintf(stderr, "corvanel: %s\n", text.c_str());
}
