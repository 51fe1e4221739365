#pragma once
// The error handler of the whole run and the program's two ways to end.
#include <string>

// Builds the error box for the code and cleans up (see errors.cpp). Returns
// true when the program goes on at the main-loop entry.
bool onRuntimeError(int code);
// The text of the error box for a code, message 91 not yet appended. A
// failed print command's own words are used once (they belong to that error).
std::string errorTextFor(int code);
// terminate() throws ProgramEnd, which main() turns into the exit (code 0)
// after the terminal is restored; tests catch it.
struct ProgramEnd {};
[[noreturn]] void terminate();
[[noreturn]] void failAndTerminate(const std::string &text);

// Exit status of an unattended run (/B, /O); an interactive run ends with 0.
enum ExitStatus {
  exitDone = 0,       // the run did what it could
  exitModemCheck = 1, // the modem check failed
  exitLinkBroken = 2, // the link broke while items were still queued
  exitFileError = 3,  // an error the handler reported (a file, the disk, memory), a
                      // damaged message or settings file, a home that cannot be written
  exitCutShort = 4,   // start-up refused to go on (an unknown option, no identity yet,
                      // a profile not confirmed), or the terminal of the run went away
};
// Set with every error box of the handler and every stop for a damaged file.
inline bool fileErrorSeen = false;
// The status for what the run did (fileErrorSeen, start-up, the transfer outcome).
int unattendedExitStatus();

// Hooks filled by the program: close the serial port, empty the send list.
inline void (*closeSerialHook)() = nullptr;
inline void (*clearSendListHook)() = nullptr;
