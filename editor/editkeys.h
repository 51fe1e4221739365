#pragma once
// The editing keys of the key loop: typing, Enter, Backspace, Del, Tab,
// back-tab and word movement. Each works on the cursor line of textBuffer and
// sets the redraw bits it needs; the caller runs normaliseCursor() afterwards.

// Types character c at the cursor (insert or overwrite), breaking the line at
// column 79; dropped by the character-set filter, when the text is full, or
// when near the line limit the insertion would push a character off the line.
void typeCharacter(unsigned char c);
// Splits the line at the cursor; refused with 999 lines.
void enterKey();
// Removes the character left of the cursor, or joins the line to the one above
// (near the line limit not when the joined line would have to be cut).
void backspaceKey();
// Removes the character under the cursor, or joins the next line at the end
// (with the same exception).
void deleteKey();
// Moves to the next tab stop, inserting blanks inside a line.
void tabKey();
// Removes the blanks left of the cursor.
void backTabKey();
// Moves to the next (direction +1) or previous (-1) word.
void wordStep(int direction);
