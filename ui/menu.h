#pragma once
// The menu bar's pull-down menus and the selection loop of every pick list.
#include <string>

inline std::string MenuExitKey;

// Menu k's command handler (k = 1..6), filled in by the program at start-up:
// it prepares its list, picks, runs the chosen command and closes the window.
inline void (*menuHandlers[7])() = {};

void runMenuBar(int k);
// Copies list n of the menu table into ItemList and sets the level's help topic.
void prepareMenu(int n);
// 1-based item number, or 0 for no choice; the window stays open.
int pickFromList();
void viewList();
void listHome();
void listEnd();
void listPageUp();
void listPageDown();
