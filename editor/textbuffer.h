#pragma once
// The text being edited: up to 999 lines of at most 79 characters (slot 999 and
// the slots above lineCount are empty), the cursor, the block marks and the
// redraw requests. One global record; editor/editbuffer.h has its operations.
#include <array>
#include <map>
#include <string>

constexpr int maxLines = 999;

// How the file the text was loaded from is written back: in UTF-8 (else in the
// character set of the settings), with the UTF-8 byte order mark in front when
// it had one, and with LF line ends (else CR LF). For a
// UTF-8 file `original` holds, by their text, the file's bytes of the lines
// that converting the text back would not give (tabs, trailing blanks,
// characters shown by a substitute), so that lines left unchanged are saved
// exactly as they were. A new text has the default form.
struct TextFileForm {
  bool utf8 = false;
  bool bom = false;
  bool lfEnds = false;
  std::multimap<std::string, std::string> original;
  bool operator==(const TextFileForm &) const = default;
};

struct TextBuffer {
  std::array<std::string, 1000> lines;
  int lineCount = 0;
  int topLine = 0;
  int cursorRow = 0;
  int cursorCol = 0;
  bool insertMode = true;
  bool modified = false;
  int blockStartLine = -1, blockStartColumn = 0;
  int blockEndLine = -1, blockEndColumn = 0;
  int redrawFlags = 0; // 1 cursor row, 2 every text row, 4 name and insert mark
  bool swappedOut = false;
  std::string currentFileName;
  TextFileForm fileForm;
  int thumbRow = 10;

  int cursorLine() const { return topLine + cursorRow; }
};

inline TextBuffer textBuffer;
