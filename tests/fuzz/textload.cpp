// A text file as it may be found (code page 437, the ANSI set, UTF-8 with or
// without its mark, LF or CR LF, mixed), loaded into the editor, and then
// either inserted a second time at some line or saved under its own name and
// loaded again. The text buffer keeps its limits: at most 999 lines of at
// most 79 characters, and nothing in the lines above the last one. Saving
// and loading again gives the same text (up to trailing blanks), unless
// saving must convert it (the ANSI set, for a file that is no UTF-8) or the
// load took the text's name away. The screen is drawn from it.
#include "commands/filecmds.h"
#include "frame/messages.h"
#include "tests/fuzz/fuzzfix.h"
#include "ui/strutil.h"

namespace {

void checkTextBuffer() {
  const TextBuffer &b = textBuffer;
  FUZZ_CHECK(b.lineCount >= 0 && b.lineCount <= maxLines);
  for (int i = 0; i < int(b.lines.size()); i++) {
    FUZZ_CHECK(b.lines[size_t(i)].size() <= 79);
    FUZZ_CHECK(i < b.lineCount || b.lines[size_t(i)].empty());
  }
}

std::vector<std::string> textLines() {
  std::vector<std::string> lines;
  for (int i = 0; i < textBuffer.lineCount; i++)
    lines.push_back(trimRight(textBuffer.lines[size_t(i)]));
  return lines;
}

void saveAndLoadAgain(const std::string &name) {
  const TextBuffer &b = textBuffer;
  if (b.currentFileName != name || (config.ansiCharset && !b.fileForm.utf8)) return;
  std::vector<std::string> before = textLines();
  headlessPushKey("\r"); // the name proposed
  FUZZ_CHECK(saveTextAs(msg(18)) == SaveResult::Saved);
  loadTextFile(name);
  FUZZ_CHECK(textLines() == before);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  fuzzReset();
  FuzzInput in{data, size};
  uint8_t choices = in.byte();
  config.ansiCharset = choices & 1;
  runFlags.batchMode = true; // error boxes close by themselves
  const std::string name = "C:\\LETTER.TXT";
  writeDosFile(name, in.rest());
  fuzzRun([&] {
    loadTextFile(name);
    checkTextBuffer();
    drawFrame();
    if (choices & 2) {
      readTextFile(dosOpen(name, DosMode::Read), name, (choices >> 3) % (textBuffer.lineCount + 1));
      checkTextBuffer();
      drawFrame();
    } else if (choices & 4) {
      saveAndLoadAgain(name);
      checkTextBuffer();
    }
  });
  return 0;
}
