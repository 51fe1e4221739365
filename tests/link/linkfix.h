#pragma once
// A fixture for the driver and the modem exchange: a scripted port in place
// of the devices, the virtual clock, and a small modem that answers the
// commands it is sent from a table.
#include <gtest/gtest.h>
#include <map>
#include <string>
#include <vector>

#include "frame/config.h"
#include "frame/messages.h"
#include "frame/paths.h"
#include "link/modem.h"
#include "link/serial.h"
#include "platform/clock.h"
#include "platform/serialhost.h"
#include "tests/support/screenfix.h"
#include "ui/strutil.h"

// Answers each command line ("ATI7", or "" for a lone CR) from a table; a
// line without an entry gets no answer. Several answers to one command are
// given in turn, the last one again after that.
struct ScriptedModem {
  std::map<std::string, std::vector<std::string>> answers;
  std::vector<std::string> commands; // every line received
  std::string line;
  // Runs for every command line before its answer is queued.
  std::function<void(const std::string &)> onCommand;

  void attach(ScriptedPort &port) {
    port.onWrite = [this](ScriptedPort &p) { take(p); };
  }
  void take(ScriptedPort &p) {
    char b = p.written.back();
    if (b != '\r') {
      line += b;
      return;
    }
    std::string command = line;
    line.clear();
    commands.push_back(command);
    if (onCommand) onCommand(command);
    auto it = answers.find(command);
    if (it == answers.end() || it->second.empty()) return;
    p.incoming += it->second.front();
    if (it->second.size() > 1) it->second.erase(it->second.begin());
  }
};

class LinkTest : public ScreenTest {
protected:
  ScriptedPort port;
  ScriptedModem modemScript;

  void SetUp() override {
    ScreenTest::SetUp();
    hostClockSetVirtual(true);
    hostSerialUseScripted(&port);
    modemScript.attach(port);
    serialDriver = SerialDriver{};
    modem = ModemExchange{};
    config = ConfigRecord{};
    config.comPort = 1;
    config.ownAddress = "0A0B0C12AB34CD";
    config.userName = "Erika Muster";
    runFlags = RunFlags{};
    paths.workDir = "C:\\TEXTE\\";
    for (int k : {2, 3, 51, 55, 56, 57, 59, 95, 111})
      messages.texts[size_t(k)] = "<" + std::to_string(k) + ">";
  }
  void TearDown() override {
    closeSerialPort();
    hostSerialUseScripted(nullptr);
    headlessClearInput();
  }

  // Seconds of the virtual clock that a call takes.
  template <typename F> double secondsTaken(F f) {
    double start = secondsOfDay();
    f();
    return secondsSince(start);
  }
};

// Ticks passed since `start` on the wrapping counter.
inline int ticksSince(uint16_t start) {
  return uint16_t(tickCount() - start);
}
