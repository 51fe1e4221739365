// Corvanel: a full-screen mail program for the packet-radio data network.
#include <cstdio>
#include <new>
#include <stdexcept>
#include <string>
#include <vector>

#include "frame/errors.h"
#include "frame/paths.h"
#include "frame/startup.h"
#include "platform/error.h"
#include "platform/input.h"
#include "platform/video.h"

namespace {

const char *usageText =
    "Usage: corvanel [file] [/B] [/C] [/M] [/O] [/T]\n"
    "  file  a text to open, or to start when it does not exist: a DOS name\n"
    "        (LETTER, C:\\MAIL\\X.TXT) or a host path (./brief.txt, ~/letters/a.txt);\n"
    "        a mask such as *.TXT opens the file selector\n"
    "  /B    batch: one transfer at start-up, then end\n"
    "  /C    do not require the modem's CTS and DCD lines\n"
    "  /M    monochrome colours\n"
    "  /O    stay on line and keep receiving until Esc, then end\n"
    "  /T    append every byte received from the modem to TZR.RXD\n"
    "Environment:\n"
    "  TZR               profile name (1-4 characters) or a VEXA gateway directory\n"
    "  CORVANEL_HOME     drive C: (default ~/.local/share/corvanel)\n"
    "  CORVANEL_DRIVE_D  drive D: (default $HOME); CORVANEL_DRIVE_<letter> likewise\n"
    "  CORVANEL_COM1..4  serial devices of COM1-COM4 (default /dev/ttyS0-3), or\n"
    "                    rfc2217://HOST:PORT\n"
    "  CORVANEL_PRINT    print command for LPT1-LPT3 and PRN (default lp)\n"
    "  CORVANEL_RESOURCES  folder of the message and help files\n"
    "  COMSPEC, SHELL    command interpreter for external programs\n"
    "  LANG, LC_ALL, LC_MESSAGES  German texts when they start with \"de\"\n"
    "Without a terminal, /B and /O report on standard error and end with 0 (done),\n"
    "1 (modem check failed), 2 (link broken, items queued), 3 (file error) or\n"
    "4 (start-up refused, terminal gone); see corvanel(1).\n";

// Runs one phase; a trapped error goes to the handler, which either lets the
// program go on or ends it by throwing ProgramEnd. An error inside the handler
// itself ends the program.
template <class Phase> void guarded(Phase phase) {
  int code;
  try {
    phase();
    return;
  } catch (const ProgramError &e) {
    code = e.code;
  } catch (const std::bad_alloc &) {
    code = 7;
  } catch (const std::out_of_range &) {
    code = 9; // an index outside an array: the fatal end with message 78
  }
  try {
    onRuntimeError(code);
  } catch (const ProgramError &) {
    terminate();
  }
}

} // namespace

int main(int argc, char **argv) {
  std::vector<std::string> args(argv + 1, argv + argc);
  if (args.size() == 1 && (args[0] == "-h" || args[0] == "--help")) {
    std::fputs(usageText, stdout);
    return 0;
  }
  if (args.size() == 1 && args[0] == "--version") {
    std::printf("%s %s\n", productName.c_str(), versionText.c_str());
    return 0;
  }
  // 1. The screen: an unattended run that nobody watches (from cron, a
  // service, with redirected output) runs on the headless screen and
  // reports to standard error what its boxes show.
  bool unattended = unattendedTail(splitArguments(args).tail);
  bool screen = !unattended || videoConsoleIsTerminal();
  if (!videoStart(!screen) && !(unattended && videoStart(true))) {
    // A refused start-up, not the failed modem check that 1 stands for.
    std::fputs("corvanel: needs a terminal\n", stderr);
    return 4;
  }
  if (unattended)
    hostStartUnattended();
  else
    hostCatchEndSignals(); // a closed terminal or SIGTERM ends through quitOnRequest
  try {
    // 2. Start-up; an error before it is done ends the program after its box.
    guarded([&] {
      runFlags.reportLines = unattended && (videoHeadless() || !videoStderrIsTerminal());
      startProgram(args);
    });
    // 3. The main-loop entry, also the resume point after every trapped error.
    for (;;) guarded([] { mainLoopEntry(); });
  } catch (const ProgramEnd &) {
  }
  videoStop();
  if (unattended) return unattendedExitStatus();
  hostEndBySignal();
  return 0;
}
