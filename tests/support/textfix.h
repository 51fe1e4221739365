#pragma once
// Setting up the editor's text for a test and reading it back.
#include <string>
#include <vector>

#include "editor/editbuffer.h"
#include "editor/textbuffer.h"

// A text with the cursor on a line and column (scrolled into view), drawn.
inline void setText(const std::vector<std::string> &lines, int line = 0, int col = 0) {
  clearText();
  for (size_t i = 0; i < lines.size(); i++) textBuffer.lines[i] = lines[i];
  textBuffer.lineCount = int(lines.size());
  textBuffer.topLine = 0;
  textBuffer.cursorRow = line;
  textBuffer.cursorCol = col;
  normaliseCursor();
  drawStatus();
}

// The lines of the text.
inline std::vector<std::string> textLines() {
  return {textBuffer.lines.begin(), textBuffer.lines.begin() + textBuffer.lineCount};
}

// The block marks of the text.
struct Marks {
  int startLine, startCol, endLine, endCol;
  bool operator==(const Marks &) const = default;
};

inline Marks marks() {
  const TextBuffer &b = textBuffer;
  return {b.blockStartLine, b.blockStartColumn, b.blockEndLine, b.blockEndColumn};
}
