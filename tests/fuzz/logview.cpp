// The traffic log as it may be found: its lines laid out for the viewer,
// then the viewer itself, used with keys (and its offer to delete the log).
#include "mailstore/transmenu.h"
#include "tests/fuzz/fuzzfix.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  fuzzReset();
  FuzzInput in{data, size};
  in.queueKeys();
  writeDosFile(paths.logFile, in.rest());
  fuzzRun([&] {
    std::vector<std::string> lines = trafficLogLines();
    FUZZ_CHECK(!lines.empty() && lines.size() <= 100);
    for (const std::string &line : lines) FUZZ_CHECK(!line.empty());
    showTrafficLog();
  });
  return 0;
}
