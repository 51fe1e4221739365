#pragma once
// A fixture for the driver and the modem exchange: a scripted port in place
// of the devices, the virtual clock, and a small modem that answers the
// commands it is sent from a table (tests/support/modemscript.h).
#include <gtest/gtest.h>
#include <string>

#include "frame/config.h"
#include "frame/messages.h"
#include "frame/paths.h"
#include "link/modem.h"
#include "link/serial.h"
#include "platform/clock.h"
#include "platform/serialhost.h"
#include "tests/support/modemscript.h"
#include "tests/support/screenfix.h"
#include "ui/strutil.h"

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
