// TZR.RUN as it may be found: its entries read and each command line's
// placeholders expanded for a text name. Nothing is run.
#include "commands/programs.h"
#include "tests/fuzz/fuzzfix.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  fuzzReset();
  FuzzInput in{data, size};
  static const char *const names[] = {"", "C:\\LETTER.TXT", "C:\\NOTE", "D:\\SUB\\A.B", "C:\\X.TX"};
  uint8_t choices = in.byte();
  textBuffer.currentFileName = names[choices % 5];
  runFlags.monochrome = choices & 8;
  if (choices % 5 == 3) dosMakeDir("D:\\SUB");
  writeDosFile(paths.programsFile, in.rest());
  fuzzRun([&] {
    std::vector<ProgramEntry> list = readProgramList();
    FUZZ_CHECK(list.size() <= size_t(maxProgramEntries));
    for (const ProgramEntry &e : list) expandPlaceholders(e.command);
  });
  return 0;
}
