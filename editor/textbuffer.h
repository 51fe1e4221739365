#pragma once
// The text being edited: up to 999 lines of at most 79 characters (slot 999 and
// the slots above lineCount are empty), the cursor, the block marks and the
// redraw requests. One global record; editor/editbuffer.h has its operations.
#include <array>
#include <string>

constexpr int maxLines = 999;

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
  int thumbRow = 10;

  int cursorLine() const { return topLine + cursorRow; }
};

inline TextBuffer textBuffer;
