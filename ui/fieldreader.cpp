/*
 * Splits lines into comma-separated fields, keeping the line and position between calls.
 */
#include "ui/fieldreader.h"

#include "platform/dosfs.h"

bool FieldReader::next(std::string &field) {
  constexpr size_t npos = std::string::npos;
  if (pos == npos) {
    if (!dosReadLine(handle, line)) return false;
    pos = 0;
  }
  size_t p = line.find_first_not_of(' ', pos), end = npos;
  field.clear();
  if (p != npos && line[p] == '"') {
    size_t close = line.find('"', p + 1);
    field = line.substr(p + 1, close == npos ? npos : close - p - 1);
    // Searching from the closing quote keeps commas inside the quotes and drops text behind them.
    if (close != npos) end = line.find(',', close);
  } else if (p != npos) {
    end = line.find(',', p);
    field = line.substr(p, end == npos ? npos : end - p);
  }
  // After a final comma pos equals the line's length, so "A," yields "A", then an empty field.
  pos = end == npos ? npos : end + 1;
  return true;
}

bool FieldReader::nextLine(std::string &whole) {
  pos = std::string::npos;
  return dosReadLine(handle, whole);
}
