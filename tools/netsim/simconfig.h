#pragma once
// The simulator's configuration: the stations (simulated modems and scripted
// echo stations) with their ports and fault options, from the command line or
// a small configuration file.
#include <string>
#include <vector>

struct StationSetup {
  std::string address;       // 14 hex digits, upper case
  bool echo = false;         // scripted echo station: no line, sends every file back
  bool gateway = false;      // scripted gateway station: no line, serves gatewayDir
  std::string gatewayDir;    // the shared directory (VEXA.JOB, VEXA.LOG, mail)
  std::string driveRoot;     // root of the DOS drive that holds it (default: its parent)
  double pollEvery = 1;      // seconds between two looks at the job file
  int port = -1;             // RFC 2217 port on 127.0.0.1 (0: any free, -1: none)
  std::string ptyLink;       // path of a link to a pseudo-terminal (empty: none)
  int signal = 96;           // answer to S44?
  bool identityByI8 = false; // an older model: ERROR to I7, the identity to I8
  bool configured = false;   // S50 answers RM from the start
  bool ctsOff = false;       // CTS held off
  bool mute = false;         // reads commands but never answers
  // Faults.
  long dropCarrierAfter = 0; // carrier lost after this many bytes sent on line (0: never)
  double dropCarrierAt = 0;  // carrier lost this many seconds after CONNECT (0: never)
  double carrierBack = 3;    // seconds until a lost carrier returns
  long ctsOffAfter = 0;      // CTS held off after this many bytes sent on line (0: never)
  double ctsOffFor = 12;     // seconds CTS then stays off
  int dropPacket = 0;        // the n-th packet delivered to this station is lost
  long corruptByte = 0;      // the n-th packet byte delivered has a bit flipped
  int delayMs = 0;           // every delivery to this station comes this much later
  double noiseEvery = 0;     // seconds between bursts of line noise while on line
  bool noiseBetween = false; // a burst of line noise before every packet delivered
  bool verboseNoCarrier =
      true;          // NO CARRIER framed as CR LF NO CARRIER CR LF, else NO CARRIER CR LF
  bool pace = false; // bytes cross the line at its baud rate, both ways
};

struct SimOptions {
  std::vector<StationSetup> stations;
  int controlPort = -1; // control port on 127.0.0.1 (0: any free, -1: none)
  std::string logFile;  // empty: standard error
  unsigned seed = 1;    // line noise
  bool help = false;
};

// Parses the command line (without the program name). False with a message
// in `error` for a bad option, value or address.
bool parseSimArgs(const std::vector<std::string> &args, SimOptions &options, std::string &error);
// Reads a configuration file: lines "modem STATION", "echo ADDRESS",
// "gateway GATEWAY", "control PORT", "log FILE", "seed N"; "#" starts a comment.
bool readSimConfig(const std::string &path, SimOptions &options, std::string &error);
// Parses "ADDRESS[,key=value...]" (commas or blanks between the parts).
bool parseStationSetup(const std::string &text, StationSetup &setup, std::string &error);
// Parses "ADDRESS,dir=PATH[,drive=PATH][,poll=S]" (commas between the parts,
// so that a path may hold blanks).
bool parseGatewaySetup(const std::string &text, StationSetup &setup, std::string &error);
// The --help text.
std::string simUsage();
