#pragma once
// Menu 2 (edit) and menu 3 (block): searching, replacing, jumping to a line,
// the table of special characters, and marking, deleting, copying, moving and
// writing out the block of the editor's text (editor/textbuffer.h).
#include <string>

// The last search text and replacement, kept for the program's run.
struct SearchState {
  std::string searchText;
  std::string replaceText;
};
inline SearchState searchState;

// Menu 2's handler: highlight on item 5 for an empty text, else on item 1.
void editMenu();
// Menu 3's handler: highlight on item 3 while a complete block is marked, else on item 1.
void blockMenu();

// Asks for a text (message 29) and searches for it from the cursor on, the
// cursor's own column included (F3 goes on after it).
void findText();
// Searches for searchText after the cursor; message 30 when it is not found (F3).
void searchAgain();
// Replaces every occurrence in the text, with a counter in a notice.
void replaceAll();
// Asks for a line number (message 34) and shows that line.
void goToLine();
// The table of special characters (F4); a chosen one is typed into the text.
void chooseSpecialCharacter();
// The rows of the table for the current character set, in ItemList order.
void buildSpecialCharacterRows();

// Runs block item n (1 to 5) with the check for a complete block (message 35)
// and the after-work: marks removed unless the item keeps them, modified on,
// every row redrawn (F5 to F8 and menu 3).
void blockCommand(int n);
// Sets the start or the end mark at the cursor, or removes a complete block.
// Returns whether the marks are to stay.
bool markBlock();
// Removes the block's text.
void deleteBlock();
// Inserts a copy of the block at the cursor; returns whether it copied.
bool copyBlock();
// Copies the block to the cursor and deletes it at its old place.
void moveBlock();
// Writes the block to a file (TEMP.TXT proposed); returns whether the marks are to stay.
bool writeBlock();
