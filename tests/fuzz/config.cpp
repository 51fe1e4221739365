// TZR.CFG as it may be found: read as at start-up, its screen size and
// colours put in force and the frame drawn. A record that parses is built
// again from the settings, and that record reads back to the same settings
// (the newest gateway file time as the newer of the one read and the newest
// seen in this run, which is none).
#include <algorithm>

#include "frame/configfile.h"
#include "tests/fuzz/fuzzfix.h"

namespace {

bool sameSettings(const ConfigRecord &a, const ConfigRecord &b) {
  return a.searchIgnoresCase == b.searchIgnoresCase &&
         a.formFeedAfterPrint == b.formFeedAfterPrint && a.tabsOnSave == b.tabsOnSave &&
         a.printMargin == b.printMargin && a.comPort == b.comPort && a.soundOn == b.soundOn &&
         a.ansiCharset == b.ansiCharset && a.printerDevice == b.printerDevice &&
         a.defaultExtension == b.defaultExtension && a.textDirectory == b.textDirectory &&
         a.textRows == b.textRows && a.reserved == b.reserved && a.userName == b.userName &&
         a.ownAddress == b.ownAddress && a.newestFileTime == b.newestFileTime;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  fuzzReset();
  std::string bytes(reinterpret_cast<const char *>(data), size);
  writeDosFile(paths.configFile, bytes);
  fuzzRun([&] {
    if (parseConfigRecord(bytes)) {
      ConfigRecord first = config;
      first.newestFileTime = std::max(first.newestFileTime, newestFileSeen);
      auto colours = ColourTable;
      std::string record = buildConfigRecord();
      FUZZ_CHECK(record.size() == 122 && parseConfigRecord(record));
      FUZZ_CHECK(sameSettings(first, config) && colours == ColourTable);
    }
    config = ConfigRecord();
    readConfig();
    if (config.textRows + 1 != screenLines()) setScreenLines(config.textRows + 1);
    applyMonoColours();
    drawFrame();
    drawStatus();
  });
  return 0;
}
