#pragma once
// The key loop: the program's only main loop, and the editing keys.
#include <string>

// Never returns; left through the quit command or the end of the program.
[[noreturn]] void runKeyLoop();
// One step of the loop for a key value (tests and the loop itself use it):
// the key's action, then normaliseCursor().
void handleKey(const std::string &key);
// The idle step: the redraws redrawFlags asks for, the cursor, the Alt letters.
void idleRedraw();

// Commands of other folders that the loop calls, filled in at start-up
// (nullptr: the command has not landed and the key does nothing).
struct EditorCommands {
  void (*quitProgram)() = nullptr;
  void (*loadText)() = nullptr;
  void (*searchAgain)() = nullptr;
  void (*chooseSpecialCharacter)() = nullptr;
  void (*blockCommand)(int n) = nullptr;
  bool (*markBlock)() = nullptr; // the right button: marking alone, without the dispatcher
  void (*sendFiles)() = nullptr;
  void (*restoreSwappedText)() = nullptr;
  void (*quitOnRequest)() = nullptr; // the run was asked to end: keep the text, end
};
inline EditorCommands editorCommands;

// The characters besides 32..126 that may be typed while the ANSI set is on.
extern const unsigned char specialChars[57];
