// What the terminal sends (keys, escape sequences, mouse reports), in
// pieces of a size the first byte gives: every event is one byte, or 0 and a
// scan code.
#include "tests/fuzz/fuzzfix.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  fuzzStart();
  headlessClearInput();
  FuzzInput in{data, size};
  size_t piece = 1 + in.byte() % 16;
  while (in.size > 0) {
    hostTakeTerminalBytes(in.take(piece), in.size == 0);
    for (HostEvent ev; hostNextEvent(ev);) {
      if (ev.kind == HostEvent::Key)
        FUZZ_CHECK(ev.key.size() == 1 || (ev.key.size() == 2 && ev.key[0] == '\0'));
      FUZZ_CHECK(ev.row >= 0 && ev.col >= 0);
    }
  }
  return 0;
}
