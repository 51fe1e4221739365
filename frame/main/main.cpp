// Corvanel: a full-screen mail program for the packet-radio data network.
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
  if (args.size() == 1 && (args[0] == "-h" || args[0] == "--help")) return printUsage();
  if (args.size() == 1 && args[0] == "--version") return printVersion();
  // 1. The screen: an unattended run that nobody watches (from cron, a
  // service, with redirected output) runs on the headless screen and
  // reports to standard error what its boxes show.
  bool unattended = unattendedTail(splitArguments(args).tail);
  bool screen = !unattended || videoConsoleIsTerminal();
  if (!videoStart(!screen) && !(unattended && videoStart(true))) {
    // A refused start-up, not the failed modem check that 1 stands for.
    printNoTerminal(videoRefusedTerminalType());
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
