#pragma once
// The error handler of the whole run and the program's two ways to end.
#include <string>

// Builds the error box for the code and cleans up (see errors.cpp). Returns
// true when the program goes on at the main-loop entry.
bool onRuntimeError(int code);
// The text of the error box for a code, message 91 not yet appended.
std::string errorTextFor(int code);
// terminate() throws ProgramEnd, which main() turns into the exit (code 0)
// after the terminal is restored; tests catch it.
struct ProgramEnd {};
[[noreturn]] void terminate();
[[noreturn]] void failAndTerminate(const std::string &text);
// Hooks filled by the program: close the serial port, empty the send list.
inline void (*closeSerialHook)() = nullptr;
inline void (*clearSendListHook)() = nullptr;
