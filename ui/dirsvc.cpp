// DOS directory services over the host's DOS view.
#include "ui/dirsvc.h"

namespace {

// The search that findNext continues (the state behind SearchRecord).
DosSearch activeSearch;

// Turns the host's found flag into DOS's failure flag; a failed search leaves the previous entry
// in SearchRecord.
bool takeEntry(bool found, const DosEntry &e) {
  if (found) SearchRecord = {e.attribute, e.time, e.date, e.size, e.name};
  return !found;
}

} // namespace

bool findFirst(const std::string &pattern, int attributes) {
  DosEntry e;
  return takeEntry(dosFindFirst(pattern, attributes, activeSearch, e), e);
}

bool findNext() {
  DosEntry e;
  return takeEntry(dosFindNext(activeSearch, e), e);
}

SavedSearch saveSearch() {
  return {SearchRecord, activeSearch};
}

// Puts back both the entry and the search state, so the next findNext continues the outer search.
void restoreSearch(const SavedSearch &saved) {
  SearchRecord = saved.record;
  activeSearch = saved.search;
}

std::string programDirectory() {
  std::string path = dosProgramPath();
  // With no backslash, npos + 1 wraps to 0 and the result is empty; "C:\TZ\A.EXE" gives "C:\TZ\".
  return path.substr(0, path.rfind('\\') + 1);
}

std::string currentDirectory() {
  char drive = dosCurrentDrive();
  return std::string(1, drive) + ":" + dosCurrentDir(drive);
}

bool changeDirectory(const std::string &path) {
  bool driveSet = true;
  if (path.size() >= 2 && path[1] == ':') {
    int drive = (uint8_t(path[0]) - 1) & 31; // "A" and "a" are both drive 0
    driveSet = drive < 26 && dosSetDrive(char('A' + drive));
  }
  // The directory call stands first so that it runs even when the drive could not be selected.
  return dosChangeDir(path) && driveSet;
}

bool fileExists(const std::string &name) {
  DosSearch search;
  DosEntry e;
  return dosFindFirst(name, 0, search, e);
}

bool directoryExists(const std::string &name) {
  DosSearch search;
  DosEntry e;
  // Attribute 10h adds directories to the normal files found, so entries are skipped until one has
  // the directory bit.
  for (bool found = dosFindFirst(name, 0x10, search, e); found; found = dosFindNext(search, e))
    if (e.attribute & 0x10) return true;
  return false;
}
