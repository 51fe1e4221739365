#pragma once
// Shared by the fuzz targets. Once per process: a temporary Corvanel home as
// C: and D:, the headless screen, the virtual clock and the English message
// file. Before every input: the program's records as at start-up and an
// empty home. A run ends the ways the program itself answers bad input (an
// error code through the error handler, the program's end, or no more keys
// in the headless queue); anything else is a finding.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "editor/editbuffer.h"
#include "editor/textbuffer.h"
#include "frame/config.h"
#include "frame/errors.h"
#include "frame/messages.h"
#include "frame/paths.h"
#include "frame/resources.h"
#include "link/incoming.h"
#include "link/modem.h"
#include "link/serial.h"
#include "mailstore/mailproc.h"
#include "platform/clock.h"
#include "platform/dosfs.h"
#include "platform/error.h"
#include "platform/input.h"
#include "platform/serialhost.h"
#include "platform/video.h"
#include "tests/support/files.h"
#include "tests/support/screenreset.h"
#include "ui/colours.h"
#include "ui/input.h"
#include "ui/screen.h"

// Stops the run as a finding when a property of the program does not hold.
#define FUZZ_CHECK(condition)                                                                      \
  do {                                                                                             \
    if (!(condition)) {                                                                            \
      std::fprintf(stderr, "%s:%d: check failed: %s\n", __FILE__, __LINE__, #condition);           \
      std::abort();                                                                                \
    }                                                                                              \
  } while (0)

inline std::string fuzzHome;
inline MessageTable fuzzMessages; // the English messages, as loaded once

// The one start of the process.
inline void fuzzStart() {
  if (!fuzzHome.empty()) return;
  std::string tmpl = (std::filesystem::temp_directory_path() / "corvanel-fuzz-XXXXXX").string();
  if (!mkdtemp(tmpl.data())) std::abort();
  fuzzHome = std::filesystem::canonical(tmpl.c_str()).string();
  setenv("CORVANEL_HOME", fuzzHome.c_str(), 1);
  setenv("CORVANEL_DRIVE_D", fuzzHome.c_str(), 1);
  setenv("LANG", "C", 1);
  setenv("CORVANEL_PRINT", "cat >/dev/null", 1);
  std::atexit([] { std::filesystem::remove_all(fuzzHome); });
  videoStart(true);
  hostClockSetVirtual(true);
  paths.programDir = "C:\\";
  paths.messageFile = "C:\\TZR-E.MSG";
  if (!loadResourceFile()) std::abort();
  fuzzMessages = messages;
}

// Empties the home and sets the program's records as start-up leaves them:
// the files in C:\, no profile, an own address, no window, no keys.
inline void fuzzReset() {
  fuzzStart();
  dosCloseAll();
  hostSerialUseScripted(nullptr);
  for (const auto &entry : std::filesystem::directory_iterator(fuzzHome))
    std::filesystem::remove_all(entry.path());
  dosSetDrive('C');
  dosChangeDir("\\");
  messages = fuzzMessages;
  config = ConfigRecord();
  config.userName = "Erika Muster";
  config.ownAddress = "0A0B0C12AB34CD";
  config.textDirectory = "C:\\";
  configDirty = false;
  newestFileSeen = 0;
  paths = Paths();
  paths.programDir = paths.workDir = "C:\\";
  for (auto [field, name] : {std::pair{&paths.messageFile, "TZR-E.MSG"},
                             {&paths.helpFile, "TZR-E.HLP"},
                             {&paths.configFile, "TZR.CFG"},
                             {&paths.jobFile, "TZR.JOB"},
                             {&paths.logFile, "TZR.LOG"},
                             {&paths.idsFile, "TZR.IDS"},
                             {&paths.numberListFile, "TZR.LST"},
                             {&paths.programsFile, "TZR.RUN"},
                             {&paths.traceFile, "TZR.RXD"}})
    *field = "C:\\" + std::string(name);
  runFlags = RunFlags();
  runFlags.startupDone = true;
  lastFileName.clear();
  traceHandle = 0;
  mailProcessing = MailProcessing();
  serialDriver = SerialDriver{};
  modem = ModemExchange{};
  textBuffer = TextBuffer();
  hostClockSet({1993, 12, 31, 23, 59, 10});
  resetScreen();
}

// Runs one use of the program; its own ways out end the run quietly. An
// error code goes through the error handler, as in the program.
template <typename F> void fuzzRun(F use) {
  auto quietly = [](auto step) {
    try {
      step();
    } catch (const ProgramEnd &) {
    } catch (const HeadlessInputExhausted &) {
    }
  };
  try {
    quietly(use);
  } catch (const ProgramError &e) {
    quietly([&] { onRuntimeError(e.code); });
  }
  closeSerialPort();
  hostSerialUseScripted(nullptr);
  dosCloseAll();
}

// The input taken apart: single choices from the front, keys for the
// headless queue, and the rest.
struct FuzzInput {
  const uint8_t *data;
  size_t size;

  // The next byte, 0 when none is left.
  uint8_t byte() {
    if (size == 0) return 0;
    size--;
    return *data++;
  }
  std::string take(size_t n) {
    n = std::min(n, size);
    std::string s(reinterpret_cast<const char *>(data), n);
    data += n;
    size -= n;
    return s;
  }
  std::string rest() { return take(size); }

  // Queues up to 15 keys and clicks (a byte for the count, one per key, two
  // more for a click's cell).
  void queueKeys() {
    static const std::vector<std::string> keys = {"\x1b",
                                                  "\r",
                                                  "\t",
                                                  "\b",
                                                  "a",
                                                  "J",
                                                  "N",
                                                  "1",
                                                  extendedKey(71),
                                                  extendedKey(72),
                                                  extendedKey(73),
                                                  extendedKey(75),
                                                  extendedKey(77),
                                                  extendedKey(79),
                                                  extendedKey(80),
                                                  extendedKey(81),
                                                  extendedKey(83),
                                                  extendedKey(59),
                                                  extendedKey(15),
                                                  "\x1a"};
    for (int n = byte() % 16; n > 0; n--) {
      uint8_t k = byte();
      if (k % (keys.size() + 2) == keys.size()) {
        int row = byte() % 25, col = byte() % 80;
        headlessPushLeftClick(row, col);
      } else if (k % (keys.size() + 2) == keys.size() + 1) {
        headlessPushRightClick();
      } else {
        headlessPushKey(keys[k % (keys.size() + 2)]);
      }
    }
  }
};
