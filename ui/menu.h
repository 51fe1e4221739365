#pragma once
// The menu bar's pull-down menus and the selection loop of every pick list:
// hot letters, cursor and page keys, mouse clicks, and the keys that close a
// top-level menu for the editor's loop (MenuExitKey).
#include <string>

// The key (Left, Right, F2-F10) that closed a top-level list without a choice;
// whoever acts on it clears it.
inline std::string MenuExitKey;

// Menu k's command handler (k = 1..6), filled in by the program at start-up:
// it prepares its list, picks, runs the chosen command and closes the window.
inline void (*menuHandlers[7])() = {};

// Opens pull-down menu k (1..6) under its title; Left and Right walk to the
// neighbouring menus (6 and 1 wrap). A menu without a handler shows its list.
void runMenuBar(int k);
// Copies list n of the menu table into ItemList and sets the level's help topic.
void prepareMenu(int n);
// Opens a list window over ItemList at the current level with the highlight on
// item cursor. 1-based item number, or 0 for no choice; the window stays open.
int pickFromList();
// The same loop without the highlight bar, for read-only lists.
void viewList();
// Scrolling of the topmost list window: first item, last item, a page up or
// down (one line of the previous page stays visible).
void listHome();
void listEnd();
void listPageUp();
void listPageDown();
// The wheel: scrolls by delta items; the highlight stays on its item while
// that is in the window.
void listScroll(int delta);
// listScroll for a wheel key value; false for any other key.
bool takeWheelKey(int scan);
