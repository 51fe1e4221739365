#pragma once
// The host printer. The printer ports LPT1-LPT3 and PRN (with or without a
// colon or an extension) collect the printout, and closing hands it to the
// command $CORVANEL_PRINT (default "lp") run through /bin/sh with the printout
// on its standard input: the text converted from code page 437 to UTF-8, every
// glyph below 20h included, and only the printout's own control bytes (line
// ends, form feed) and the tabs of the text as they are. Any other name is a
// file in the DOS view that receives the code page 437 bytes unchanged.
// Failures throw ProgramError: 68 when the print command cannot be started,
// 25 when it fails (printerTakeCommandMessage then tells what it said), the
// DOS view's codes for a file.
#include <string>

// True for LPT1-LPT3 and PRN.
bool printerIsPort(const std::string &device);
// Starts a printout on the device; a printout left open by an error is dropped.
void printerOpen(const std::string &device);
// Text of the printout: on a port each byte as its glyph, a tab as a tab.
void printerWrite(const std::string &text);
// The printout's own control bytes (CR, LF, form feed), never converted.
void printerControl(const std::string &bytes);
// Ends the printout: closes the file, or runs the print command and waits for
// it, asking `stopAsked` meanwhile: when that says yes, the command (and what
// it started) is killed and the printout dropped without an error.
void printerClose(bool (*stopAsked)());
// The first line that the print command wrote to its error output when it
// failed (UTF-8, blanks around it removed), once: it is forgotten then, and at
// the next printout. Empty when it said nothing or did not fail.
std::string printerTakeCommandMessage();
