// Reception on line: after a byte of choices, the input is what the modem
// delivers (packets, noise, NO CARRIER). It is read and filed by sender, and
// then written out by the mail processing, in batch mode or interactively.
#include "link/incoming.h"
#include "tests/fuzz/fuzzfix.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  fuzzReset();
  FuzzInput in{data, size};
  uint8_t choices = in.byte();
  runFlags.traceReceived = choices & 1;
  runFlags.batchMode = !(choices & 2);
  if (choices & 4) writeDosFile(paths.idsFile, "56CD78EF\r\n");
  if (choices & 8) dosMakeDir("C:\\AB");
  if (!runFlags.batchMode) in.queueKeys();
  static ScriptedPort port;
  port = ScriptedPort{};
  port.incoming = in.rest();
  hostSerialUseScripted(&port);
  fuzzRun([&] {
    if (runFlags.traceReceived) traceHandle = dosOpen(paths.traceFile, DosMode::Append);
    FUZZ_CHECK(openSerialPort(1, 4800) != 0);
    auto bytesLeft = [] {
      return !port.incoming.empty() || serialDriver.ringHead != serialDriver.ringTail;
    };
    while (receiveIncoming() != linkLost && bytesLeft()) {
    }
    closeSerialPort();
    processReceivedMail();
  });
  traceHandle = 0;
  return 0;
}
