// A transfer run against a modem that answers every line it is sent with
// the next piece of the input (a byte for its length, then the bytes), with
// the lines CTS and DCD as a byte of the input says. The queue holds
// one item; what arrives is filed and written out. (Stay-online mode is
// left out: it ends only by a key, and so it would never end here.)
#include "link/transfer.h"
#include "tests/fuzz/fuzzfix.h"
#include "ui/strutil.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  fuzzReset();
  static FuzzInput in{nullptr, 0};
  in = FuzzInput{data, size};
  uint8_t choices = in.byte();
  config.comPort = 1;
  runFlags.batchMode = true;
  runFlags.ignoreModemLines = choices & 1;
  runFlags.traceReceived = choices & 2;
  writeDosFile("C:\\A.TXT", "a letter\r\n");
  writeDosFile(paths.jobFile, "0D0E0F56CD78EF,C:\\A.TXT\r\n");
  static ScriptedPort port;
  port = ScriptedPort{};
  port.status = uint8_t(choices & 0x90);
  port.onWrite = [](ScriptedPort &p) {
    if (p.written.back() == '\r') p.incoming += in.take(in.byte());
  };
  // Once the answers have run out, or after ten minutes, the user presses
  // Esc: a wait for a carrier that never comes ends only like that.
  static bool escPressed;
  static double start;
  escPressed = false;
  start = secondsOfDay();
  port.onStatus = [](ScriptedPort &) {
    if (escPressed || (in.size > 0 && secondsSince(start) < 600)) return;
    headlessPushKey("\x1b");
    escPressed = true;
  };
  hostSerialUseScripted(&port);
  fuzzRun([&] { runTransfer(); });
  return 0;
}
