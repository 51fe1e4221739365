#pragma once
// DOS directory services: the one shared search record with findFirst and
// findNext, the program directory, and the current drive and directory.
#include <cstdint>
#include <string>

#include "platform/dosfs.h"

// The fields of the 43-byte DOS search record that the program reads.
struct SearchRecordFields {
  uint8_t attribute = 0; // bit 4 (10h): directory
  uint16_t time = 0, date = 0;
  uint32_t size = 0;
  std::string name; // upper-case 8.3 name
};
inline SearchRecordFields SearchRecord;

// True when the search failed (nothing found), as DOS's carry flag; on success
// SearchRecord holds the entry found.
bool findFirst(const std::string &pattern, int attributes);
bool findNext();
// A search inside another search saves and restores the whole state.
struct SavedSearch {
  SearchRecordFields record;
  DosSearch search;
};
SavedSearch saveSearch();
void restoreSearch(const SavedSearch &saved);

// The program's directory, ending in "\" ("C:\" on the host).
std::string programDirectory();
// "X:\DIR" of the current drive.
std::string currentDirectory();
// Selects the drive of "X:..." first, then the directory. False when the
// drive or the directory cannot be entered (what could be selected stays so).
bool changeDirectory(const std::string &path);

// Existence tests: a normal file, and a directory. They use a search of their
// own, so SearchRecord and a running search stay as they are.
bool fileExists(const std::string &name);
bool directoryExists(const std::string &name);
