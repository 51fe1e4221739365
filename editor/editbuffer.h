#pragma once
// Operations on the text buffer (editor/textbuffer.h) and its display: the
// line primitives, wrapping, cursor normalisation with scrolling, and drawing
// the menu bar, status, text rows and scroll bar.
#include <string>

// Empties the text: no name, the default file form, no block, not modified,
// cursor at the start.
void clearText();
// Called after every change of the text: unmarks a block, sets `modified`.
void markEdited();
// Splits the cursor line at the cursor column; the rest becomes the next line.
void insertLineAfterCursor();
// Removes line k; nothing when k is not a line of the text.
void deleteLine(int k);
// Breaks line k (and what breaks off it) until no line is 80 characters or
// longer; with 997 lines or more the line is cut to 79 characters instead.
void wrapLine(int k);
// wrapLine(k), the block marks (when `marks`) and a cursor on line k moving
// with their text: the cursor in front of its character (where a copy
// begins) when `cursorInFront`, else behind it (where typing goes on).
void wrapLineKeeping(int k, bool marks, bool cursorInFront);
// Whether wrapLine can break `line` in a text of `count` lines without cutting it.
bool wrapFits(const std::string &line, int count);
// Brings the cursor into the text and the window (scrolling as needed), then
// draws the thumb and the position and places the cursor.
void normaliseCursor();
// Shows the hardware cursor at the text cursor, and the mouse pointer.
void placeCursor();
// Draws the menu bar, the help mark and the scroll bar; asks for a full redraw.
void drawFrame();
// Does the redraws redrawFlags asks for and clears it.
void drawStatus();
// Draws text row r (0-based in the window) with the block highlight.
void drawTextRow(int r);
// Shows the menu-bar letters of menus 1 to 6 highlighted (Alt held) or plain.
void highlightMenuLetters(bool on);
