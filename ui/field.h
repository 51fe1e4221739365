#pragma once
// The one-line input field and the two forms built on it. The field is edited
// at its end; the first accepted key replaces the initial value.
#include <string>

enum FieldType {
  FieldAny = 0,
  FieldFileName = 1,
  FieldDigits = 2,
  FieldAddress = 3,
  FieldText = 4
};

inline std::string FieldValue;

// Edits FieldValue at the cursor; the exit key is left in input.KeyBuffer
// (Enter, Esc, RightClick, LeftClick, or "H" for Up or Shift+Tab and "P" for
// Down or Tab).
void editField(int type, int maxLength);
// One-line window with the prompt and a field on FieldValue.
void promptField(const std::string &prompt, int type, int maxLength);
// Two labelled fields; types: field 1 in bits 0-3, field 2 in bits 4-7.
void twoFieldForm(const std::string &label1, std::string &value1, const std::string &label2,
                  std::string &value2, int types, int maxLength);
// True when the key passes the type's filter (after upper-casing for types 1 and 3).
bool fieldAccepts(int type, const std::string &value, unsigned char &key);
