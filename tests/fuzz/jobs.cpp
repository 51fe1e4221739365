// The job file as it may be found: a transfer run against a modem that
// answers as it should sends every pending line and marks it, and ends with
// no pending line left, so that the file is gone or too short to be read.
#include "link/transfer.h"
#include "tests/fuzz/fuzzfix.h"
#include "tests/support/modemscript.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  fuzzReset();
  FuzzInput in{data, size};
  config.comPort = 1;
  runFlags.batchMode = true;
  dosMakeDir("C:\\OUT");
  writeDosFile("C:\\OUT\\A.TXT", "a letter\r\n");
  writeDosFile("C:\\B.TXT", std::string(600, '\x03'));
  writeDosFile(paths.jobFile, in.rest());
  static ScriptedPort port;
  static ScriptedModem modemScript;
  port = ScriptedPort{};
  modemScript = ScriptedModem{};
  modemScript.answers = {{"ATI7", {"\r\n12AB34CD\r\nOK\r\n"}},
                         {"ATS50?", {"\r\nRM\r\nOK\r\n"}},
                         {"ATO", {"\r\nCONNECT\r\n"}}};
  modemScript.attach(port);
  hostSerialUseScripted(&port);
  bool ended = false;
  fuzzRun([&] {
    runTransfer();
    ended = true;
  });
  if (ended) {
    DosSearch search;
    DosEntry entry;
    FUZZ_CHECK(!dosFindFirst(paths.jobFile, 0, search, entry) || entry.size <= 10);
  }
  return 0;
}
