// A text file as it may be found, loaded into the editor (code page 437 or
// the ANSI set) and then inserted a second time at some line. The text
// buffer keeps its limits: at most 999 lines of at most 79 characters, and
// nothing in the lines above the last one. The screen is drawn from it.
#include "commands/filecmds.h"
#include "tests/fuzz/fuzzfix.h"

namespace {

void checkTextBuffer() {
  const TextBuffer &b = textBuffer;
  FUZZ_CHECK(b.lineCount >= 0 && b.lineCount <= maxLines);
  for (int i = 0; i < int(b.lines.size()); i++) {
    FUZZ_CHECK(b.lines[size_t(i)].size() <= 79);
    FUZZ_CHECK(i < b.lineCount || b.lines[size_t(i)].empty());
  }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  fuzzReset();
  FuzzInput in{data, size};
  uint8_t choices = in.byte();
  config.ansiCharset = choices & 1;
  const std::string name = "C:\\LETTER.TXT";
  writeDosFile(name, in.rest());
  headlessPushKey("\r"); // closes the notice of a text too long, once per load
  headlessPushKey("\r");
  fuzzRun([&] {
    loadTextFile(name);
    checkTextBuffer();
    drawFrame();
    if (choices & 2) {
      readTextFile(dosOpen(name, DosMode::Read), name, (choices >> 2) % (textBuffer.lineCount + 1));
      checkTextBuffer();
      drawFrame();
    }
  });
  return 0;
}
