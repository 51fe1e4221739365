// The message and menu file: loaded, and when it loads, the screen frame
// and one pull-down menu drawn from it and used with keys.
#include "frame/resources.h"
#include "tests/fuzz/fuzzfix.h"
#include "ui/menu.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  fuzzReset();
  FuzzInput in{data, size};
  int menu = 1 + in.byte() % 6;
  in.queueKeys();
  writeDosFile(paths.messageFile, in.rest());
  fuzzRun([&] {
    if (!loadResourceFile()) return;
    drawFrame();
    drawStatus();
    runMenuBar(menu);
  });
  return 0;
}
