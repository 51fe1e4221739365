#pragma once
// Menu 6, external programs: the entries of TZR.RUN (directory, command line,
// menu text) and running one with the screen handed over. Placeholders in the
// command line: %1 the text's file name without its extension, %2 the
// extension, %3 "/M" on a monochrome display, %? the free data memory. The
// file names expand to host paths quoted for the shell, so that a name received
// from another station can never become a command of its own.
#include <string>
#include <vector>

struct ProgramEntry {
  std::string directory; // drive and directory to run in; empty: the current one
  std::string command;   // empty: an interactive command interpreter; "?" first: wait after it
  std::string menuText;
};

// At most this many entries are read from TZR.RUN.
constexpr int maxProgramEntries = 27;

// Menu 6's handler: reads TZR.RUN (message 101 when it holds no complete
// entry), shows the menu texts and runs the chosen entry. When the file is
// missing it offers to write a starter file (a shell, the files of the text's
// directory, the text in $PAGER) and goes on with it.
void programsMenu();
// The complete entries of paths.programsFile, at most maxProgramEntries.
std::vector<ProgramEntry> readProgramList();
// Runs an entry: memory check (message 79), save offer when the command names
// the text, the directory change and return, the screen handed over and rebuilt.
void runProgram(const ProgramEntry &entry);
// The command line with its placeholders expanded.
std::string expandPlaceholders(const std::string &command);
