// corvanel-netsim: a simulated packet-radio network with its modems.
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstring>

#include "tools/netsim/simulator.h"

namespace {
// A signal handler gets nothing but the signal number, so it reaches the simulator through this
// pointer, which stays null until the start has succeeded.
Simulator *running = nullptr;
void onSignal(int) {
  if (running) wakeSimulator(*running);
}
} // namespace

int main(int argc, char **argv) {
  // 1. Options.
  SimOptions options;
  std::string error;
  if (!parseSimArgs(std::vector<std::string>(argv + 1, argv + argc), options, error)) {
    std::fprintf(stderr, "corvanel-netsim: %s (see --help)\n", error.c_str());
    return 2;
  }
  if (options.help) {
    // fputs may only fill the buffer; the flush makes a failed write, such as one to a full disk,
    // show in the exit status.
    if (std::fputs(simUsage().c_str(), stdout) >= 0 && std::fflush(stdout) == 0) return 0;
    std::fprintf(stderr, "corvanel-netsim: cannot write the usage: %s\n", std::strerror(errno));
    return 1;
  }
  if (options.stations.empty()) {
    std::fprintf(stderr, "corvanel-netsim: no station given (see --help)\n");
    return 2;
  }
  // 2. Ports, pseudo-terminals and log.
  Simulator sim;
  if (!startSimulator(sim, options, error)) {
    std::fprintf(stderr, "corvanel-netsim: %s\n", error.c_str());
    stopSimulator(sim);
    return 1;
  }
  // 3. A signal ends the loop cleanly.
  running = &sim;
  std::signal(SIGINT, onSignal);
  std::signal(SIGTERM, onSignal);
  std::signal(SIGHUP, onSignal);
  // With SIGPIPE ignored, a write to a closed pipe returns an error instead of ending the process.
  std::signal(SIGPIPE, SIG_IGN);
  // 4. Tell where the stations are, then run.
  std::fputs(simulatorReadyText(sim).c_str(), stdout);
  // Output to a pipe is buffered, so unflushed text could stay unseen while the loop runs.
  std::fflush(stdout);
  while (runSimulatorOnce(sim, -1)) {
  }
  stopSimulator(sim);
  return 0;
}
