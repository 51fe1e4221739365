#pragma once
// Operations on the text buffer (editor/textbuffer.h) and its display: the
// line primitives, wrapping, cursor normalisation with scrolling, and drawing
// the menu bar, status, text rows and scroll bar.

void clearText();
void markEdited();
void insertLineAfterCursor();
void deleteLine(int k);
void wrapLine(int k);
void normaliseCursor();
void placeCursor();
void drawFrame();
void drawStatus();
void drawTextRow(int r);
void highlightMenuLetters(bool on);
