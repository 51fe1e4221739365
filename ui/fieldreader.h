#pragma once
// Reads a text file field by field, the way the message file and TZR.RUN are
// written: blanks before a field are skipped; a field that begins with a double
// quote runs to the next one (an unbalanced quote to the end of the line), any
// other field to the next comma or the end of its line; a field that ends at a
// comma leaves the rest of its line for the next field; an empty line is an
// empty field.
#include <string>

struct FieldReader {
  int handle;
  std::string line;
  size_t pos = std::string::npos; // where the next field starts; npos: a new line

  // The next field; false at the end of the file.
  bool next(std::string &field);
  // The next whole line, dropping what is left of the current one; false at the end.
  bool nextLine(std::string &whole);
};
