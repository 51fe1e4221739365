#pragma once
// Undo and redo of every change of the text. The key loop reports each key
// with recordEdit(); the text is compared with its copy from the step before,
// and the run of lines that differs becomes one step, with the cursor before
// and after it and, when it changed too, the file the text belongs to (New and
// Load). Typing keys in a row make one step, and so do deleting keys in a row.
// The steps are kept within a memory bound of many full texts; beyond it the
// oldest go first.

#include <cstddef>

// Moving: a key that only moves the cursor or the window; the text is not
// compared then.
enum class EditKind { Typing, Deleting, Moving, Other };

// Before a key of the kind `next`: compares the key that waits, unless the
// new one joins its run of typing or deleting, and takes the copy of the text
// when there is none yet (before the first key).
void prepareUndo(EditKind next = EditKind::Other);
// Reports what the last key changed, of the given kind; nothing happens while
// the text is swapped out. The text is compared with its copy at
// settleUndo() or at the next call here, so that the key loop can show the
// key's answer first; nothing may change the text before then.
void recordEdit(EditKind kind);
// True while a reported key waits to be compared.
bool undoKeyWaiting();
// Compares the key that waits, if any.
void settleUndo();
// Undoes the last step (again and again): the text, the cursor and the file
// as they were before it; the block marks go. False when there is none.
bool undoEdit();
// Redoes the step undone last. False when there is none.
bool redoEdit();
// Forgets every step; the next recordEdit() takes a new copy.
void clearUndo();
// Steps that can be undone, and the memory they take (tests).
int undoSteps();
size_t undoMemory();
// The bound of undoMemory().
constexpr size_t undoMemoryBound = size_t(8) << 20;
