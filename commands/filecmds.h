#pragma once
// Menu 1 and its print menu: new, load, insert, save, delete, print and quit;
// the offer to save changes; reading text files into the buffer and writing
// the buffer to a file; printer output with margin and form feed.
#include <string>

#include "ui/strutil.h"

void fileMenu(); // the handler of menu 1
// Clears the text after the save offer (unsaved changes go to TZR.BAK; when
// that cannot be written, only if the user says so).
void newText();
// Lets the user pick a file and loads it as the new text (also F2).
void loadText();
// Reads a picked file into the text at the cursor line; the lines below move down.
void insertTextFile();
// Saves the text under a name the user confirms (message 17 for an empty text).
void saveText();
// Deletes a picked file after a question; the text is not touched.
void deleteFile();
// The print menu, one level above menu 1.
void printMenu();
// Ends the program after the save offer (unsaved changes go to TZR.BAK, as
// for New), writing the settings when they changed; when they cannot be
// written it asks whether to end without them.
void quitProgram();
// Ends the program without a question, when it was asked to end (its terminal
// closed, SIGTERM): a text with unsaved changes goes to TZR.BAK, the settings
// are written when they changed and can be.
void quitOnRequest();
// Saves the settings when the program ends (filled in at start-up: the own
// files of a gateway directory noted, TZR.CFG written); throws when they
// cannot be written.
inline void (*saveSettingsHook)() = nullptr;

// Offers to save a changed text. False when the calling command must do
// nothing further (the user declined to overwrite a file).
bool offerToSaveChanges();
// Eight characters from the own address and the clock: the last two hex digits,
// a month letter (A-L), the day, an hour letter (A-X) and the minutes.
std::string proposeFileName();
enum class SaveResult { Saved, NotSaved, Abandoned };
// Asks for a name and writes the text in the form of its file: trailing blanks
// dropped, UTF-8 or else the ANSI set when it is on, tab compression when it
// is on, CR LF line ends unless the file had LF; lines left unchanged since a
// UTF-8 file was loaded with their original bytes. NotSaved when the name was
// left empty, Abandoned when the user declined to overwrite.
SaveResult saveTextAs(const std::string &prompt);
// Reads the opened file (handle) into the text before line firstLine, so that
// the lines from there on follow the read ones; converts (from UTF-8 when the
// file is UTF-8, else from the ANSI set when it is on), expands tabs and wraps
// each line, stops at 998 lines, closes the file. A file read into an empty
// text gives the text its form. Characters the editor's set lacks become a
// substitute, with message 120 once. Above 996 lines it shows message 142 and
// empties the file name, and so it does with message 121 for the text's own
// file when that mixes UTF-8 with other bytes and the ANSI set is on.
void readTextFile(int handle, const std::string &path, int firstLine);
// The kind of an opened file, from its first bytes; it is read again from its
// start (after a UTF-8 byte order mark) afterwards.
TextFileKind kindOfFile(int handle);
// A line of a file of that kind in the editor's set, as loading converts it:
// from UTF-8, or from the ANSI set when `ansi` (inAnsiSet of the file).
// Returns the characters replaced by a substitute.
int convertFileLine(std::string &line, const TextFileKind &kind, bool ansi);
// True when the editor reads and writes the file `name` in the ANSI set: while
// that is on, except for the files the program itself reads in the PC set,
// the address book and the programs list, so that their umlauts survive an edit.
bool inAnsiSet(const std::string &name);
// A piece of the text as the file of that name gets it from a save, but
// without trimming or tabs: in UTF-8 for a text loaded from UTF-8, else in
// the ANSI set when inAnsiSet, else unchanged.
std::string textInFileSet(std::string text, const std::string &fileName);
// Opens the file and loads it as the new text (start-up and the mail reader use
// it); a text with unsaved changes is kept in TZR.BAK first, as for New.
void loadTextFile(const std::string &path);

// Print menu items 1, 2 and 4 (item 3 is printNumberList in numberlist.h).
void printText();
void printFile();
void printLog();
// Opens printerDevice, starts the page and shows the notice title + message 72.
void openPrinter(const std::string &title);
// One printed line: the margin, the line, CR LF.
void printLine(const std::string &line);
// Ends the page (form feed or an empty line), closes the device and the notice.
void closePrinter();
