#pragma once
// Start-up: defaults, directories and file names, language, message file,
// configuration, command tail, title notice, the text named on the command
// line, the first-start identity form and the start-up transfer step; and the
// main-loop entry where the program also resumes after a trapped error.
#include <string>
#include <vector>

// --help: prints the usage, the section #USAGE of the help file in the
// locale's language, as UTF-8. Returns the exit status: 0, or 3 (a file
// error) when the help file or its section is missing or the text cannot be
// written.
int printUsage();
// --version: prints the name and version; the exit status as printUsage's.
int printVersion();
// Says on standard error why the program has no screen: the terminal type
// that cannot be used (`refusedType`), or no terminal at all (nullptr); in
// the locale's language, from the message file of the resource folder.
void printNoTerminal(const char *refusedType);
// Runs every start-up step for the program's arguments.
void startProgram(const std::vector<std::string> &args);
// The main-loop entry: ends in batch mode, otherwise redraws and runs the key loop.
[[noreturn]] void mainLoopEntry();
// The start-up transfer step: a transfer run with a modem port; without one,
// the received gateway mail once gateway files have been seen. An unattended
// run with neither a port nor a gateway directory reports message 95 as its
// modem problem.
void startupTransfer();

// True when the tail's options hold /B or /O (main reads it before start-up
// to choose the screen).
bool unattendedTail(const std::string &tail);

// The arguments sorted out: the DOS command tail (the first name, then every
// option) and a host file. An argument holding a "/" or a blank that is no
// option ("/B", "/b/m") and no name with options after it ("LETTER/B") is a
// host file; of several file arguments the first counts.
struct CommandLine {
  std::string tail, hostFile;
};
CommandLine splitArguments(const std::vector<std::string> &args);
// The command tail's file part and options (sets the run flags). Returns the
// file part; an unknown option stops with message 9 and the character.
std::string parseCommandTail(const std::string &tail);
// Steps 9 to 13: TZR's profile or gateway directory and the file names.
void setWorkFiles(const std::string &tzr);
