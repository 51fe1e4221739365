#pragma once
// The simulator's sockets and loop: each modem's RFC 2217 port on 127.0.0.1
// (one program at a time) and optional pseudo-terminal, the control port,
// the log, and one blocking poll that also waits for the network's timers.
#include <cstdio>
#include <string>
#include <vector>

#include "tools/netsim/comport.h"
#include "tools/netsim/network.h"

// One direction of a paced line: bytes cross it one byte time (10 bits at
// the line's baud rate) after another.
struct PacedWire {
  std::string bytes; // waiting to cross
  double freeAt = 0; // when the byte now on the wire has crossed
};

struct StationLine {
  int listenFd = -1;
  int port = 0; // the bound port
  int clientFd = -1;
  ComPortServer telnet;
  std::string toClient;  // encoded bytes waiting for the socket
  uint8_t lastState = 0; // modem state last notified
  int ptyMaster = -1, ptySlave = -1;
  int ptyClosed = -1; // inotify: a program closed the pseudo-terminal
  std::string ptyLink;
  PacedWire toModem, toProgram; // with `pace`
};

struct ControlClient {
  int fd = -1;
  std::string input, output;
};

struct Simulator {
  Network net;
  std::vector<StationLine> lines; // one per station, same order
  int controlFd = -1;
  int controlPort = 0;
  std::vector<ControlClient> controls;
  int wakePipe[2] = {-1, -1};
  FILE *logFile = nullptr;
  bool ownLogFile = false;
  bool stopping = false;
};

// Binds every port, creates the pseudo-terminals and opens the log. False
// with a message in `error`.
bool startSimulator(Simulator &sim, const SimOptions &options, std::string &error);
// The lines "station ADDRESS rfc2217://127.0.0.1:PORT [pty PATH]",
// "control 127.0.0.1:PORT" and "ready".
std::string simulatorReadyText(const Simulator &sim);
// Waits for and handles one round of events (at most maxWaitMs; -1: until
// something happens). False once the simulator is stopping.
bool runSimulatorOnce(Simulator &sim, int maxWaitMs);
// Makes a running loop return (safe from a signal handler or another thread).
void wakeSimulator(Simulator &sim);
// Closes every descriptor and removes the pseudo-terminal links.
void stopSimulator(Simulator &sim);
// A control command line; returns the answer lines.
std::string simulatorControl(Simulator &sim, const std::string &line);
