#pragma once
// The address book TZR.LST: one "name,number" line per correspondent; a
// missing file is an empty book, created with the first entry. It is read
// afresh and sorted each time it is shown; an entry is held as a display line,
// the name padded to 20 columns followed by the number. New entries are
// appended to the file; after an edit or a deletion the file is written anew:
// the lines the program did not change as they were, and the lines beyond the
// first 100, which the book does not hold, behind them.
#include <string>
#include <vector>

constexpr int numberListWidth = 20;  // the name column, and both form fields
constexpr int numberListLimit = 100; // file lines the book reads

struct NumberList {
  std::vector<std::string> entries;   // sorted display lines
  std::vector<std::string> fileLines; // each entry's line of the file; empty once changed
  int linesRead = 0;                  // file lines read (empty ones hold no entry)
};

// One entry of the book; position 0 when nothing was chosen, and a position
// past the last entry (the empty book's only line) with empty name and number.
struct NumberListEntry {
  int position = 0;
  std::string name, number;
};

// Reads the first 100 lines of TZR.LST as display lines and sorts them. A
// missing file is an empty book.
NumberList loadNumberList();
// The display line of a file line in the PC set: the name (up to its first
// comma) cut to its 20 columns, the fields behind it, without the blanks and
// tabs after that comma, laid out in the columns that follow.
std::string numberListDisplayLine(const std::string &fileLine);
// Name (the first 20 columns) and number (the rest), without trailing blanks.
NumberListEntry splitDisplayLine(const std::string &line);
// Appends "name,number" to TZR.LST, creating the file; a last line without its
// line end gets one first.
void appendNumberListEntry(const std::string &name, const std::string &number);
// Writes TZR.LST anew (or creates it) from the book: each entry's file line,
// or name and number for a changed entry, followed by the file's lines beyond
// the 100th.
void saveNumberList(const NumberList &book);

// Menu 4 item 3: the book with its actions new, edit and delete, until Esc.
void openNumberList();
// Shows the book one window level up for a choice; the caller closes the window.
NumberListEntry chooseFromNumberList();
// Print menu item 3.
void printNumberList();
