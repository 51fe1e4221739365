#pragma once
// Running an external program: a command line goes to the command interpreter
// ($COMSPEC if set, else $SHELL, else /bin/sh) with -c, or the interpreter is
// started alone for the user to work in. The terminal is handed over while it
// runs (videoSuspend/videoResume) and Corvanel waits for it to end. The free
// memory that DOS would report is a pair of host values that tests can set.
#include <functional>
#include <string>

// The command interpreter's path.
std::string hostCommandInterpreter();
// Runs `command` (empty: an interactive interpreter) in the host directory
// `hostDir` (the current one when it cannot be entered) and waits for it.
// `note`, when not empty, is shown in black on light grey on the cleared screen
// before the program starts; the text that `pauseFor` gives for the exit status,
// when not empty, is shown the same way at the bottom right (ending in column
// 79) after it ended, and a key is awaited. Both are code page 437 texts.
// When Corvanel is asked to end meanwhile (hostEndRequested), the program
// gets SIGHUP and no key is awaited. Returns the exit status (127 when the
// interpreter cannot be run, 128 + n after signal n); raises 7 (out of
// memory) when no process can be made.
int hostRunCommand(const std::string &command, const std::string &hostDir, const std::string &note,
                   const std::function<std::string(int status)> &pauseFor);
// Blocks until a key or a mouse click arrives on the terminal tty (the
// terminal reports clicks meanwhile), or until an end is requested, and
// swallows the rest of its bytes.
void hostWaitTerminalKey(int tty);
// The text quoted for the shell as one word, whatever it holds.
std::string hostShellQuote(const std::string &text);

// Bytes free for a program to be started, and for Corvanel's own data.
long hostFreeProgramMemory();
long hostFreeDataMemory();
void hostSetFreeMemory(long program, long data);
