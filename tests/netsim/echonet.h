#pragma once
// The simulator with the own station on COM1 and the echo station, for whole
// transfer runs: the settings of a batch run at home in C:\, the network run
// on a thread of its own, and its end.
#include <cstdlib>
#include <string>
#include <thread>

#include <gtest/gtest.h>

#include "frame/config.h"
#include "frame/paths.h"
#include "link/modem.h"
#include "platform/clock.h"
#include "platform/dosfs.h"
#include "tools/netsim/simulator.h"

inline const std::string own = "0A0B0C12AB34CD", echoStation = "0D0E0F56CD78EF";

inline bool exists(const std::string &name) {
  DosSearch search;
  DosEntry entry;
  return dosFindFirst(name, 0, search, entry);
}

struct EchoNetwork {
  Simulator sim;
  std::thread loop;
};

// A batch run of the own station on COM1 at real time: no questions, error
// boxes close by themselves.
inline void setUpOwnStation() {
  hostClockSetVirtual(false);
  config = ConfigRecord{};
  config.comPort = 1;
  config.ownAddress = own;
  runFlags = RunFlags{};
  runFlags.batchMode = true;
  modem = ModemExchange{};
  paths.programDir = "C:\\";
  paths.jobFile = "C:\\TZR.JOB";
  paths.logFile = "C:\\TZR.LOG";
}

// Starts the simulator with the own station's modem keys and the echo
// station, logging to `log`, and points COM1 at the own station's line.
inline testing::AssertionResult startEchoNetwork(EchoNetwork &net, const std::string &modemKeys,
                                                 const std::string &log) {
  SimOptions options;
  std::string error;
  if (!parseSimArgs({"--modem", modemKeys, "--echo", echoStation, "--log", log}, options, error) ||
      !startSimulator(net.sim, options, error))
    return testing::AssertionFailure() << error;
  setenv("CORVANEL_COM1", ("rfc2217://127.0.0.1:" + std::to_string(net.sim.lines[0].port)).c_str(),
         1);
  net.loop = std::thread([&net] {
    while (runSimulatorOnce(net.sim, -1)) {
    }
  });
  return testing::AssertionSuccess();
}

inline void stopEchoNetwork(EchoNetwork &net) {
  wakeSimulator(net.sim);
  if (net.loop.joinable()) net.loop.join();
  stopSimulator(net.sim);
  hostClockSetVirtual(true);
}
