#pragma once
// The address book TZR.LST: names and network numbers of correspondents.
#include <string>

// Loads and sorts the book into ItemList as display lines; returns the count.
int loadNumberList();
// Menu 4 item 3: the management loop (new, edit, delete).
void manageNumberList();
// Lets the user pick an entry; returns its number or empty. The caller closes the window.
std::string chooseFromNumberList();
// Print menu item 3.
void printNumberList();
