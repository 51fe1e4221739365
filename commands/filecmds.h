#pragma once
// Menu 1: new, load, insert, save, delete, print and quit, the save offer, and
// reading text files into the buffer.
#include <string>

void menuFile();  // the handler of menu 1
void newText();
void loadText();
void insertTextFile();
void saveText();
void deleteFile();
void printMenu();
void quitProgram();
// False when the calling command must do nothing further (abandoned).
bool offerToSaveChanges();
std::string proposeFileName();
// Reads the opened file (handle) into the text from line firstLine on.
void readTextFile(int handle, const std::string& path, int firstLine);
// Opens the file and loads it as the new text (start-up and the mail reader use it).
void loadTextFile(const std::string& path);
void openPrinter(const std::string& title);
void printLine(const std::string& line);
void closePrinter();
