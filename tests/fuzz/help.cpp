// The help file: a section shown for the main screen or over a window, and
// paged with keys.
#include "ui/help.h"
#include "tests/fuzz/fuzzfix.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  fuzzReset();
  FuzzInput in{data, size};
  uint8_t choices = in.byte();
  in.queueKeys();
  writeDosFile(paths.helpFile, in.rest());
  fuzzRun([&] {
    if (choices & 1) {
      ItemList[0] = "an item";
      ItemList[1].clear();
      raiseLevel(10, 5);
      topWindow().helpTopic = "#PROT";
      openListWindow();
    }
    showHelp();
    FUZZ_CHECK(!(choices & 1) || (windows.currentLevel == 0 && ItemList[0] == "an item"));
  });
  return 0;
}
