// Command line and configuration file of the simulator.
#include "tools/netsim/simconfig.h"

#include <cctype>
#include <cstdlib>
#include <fstream>
#include <sstream>

namespace {

// The whole text must be a number: strtol stops at the first foreign character, so "12x" leaves
// end on the x and fails. An overflowing number is clamped by strtol to the end of long and then
// meets the range check. value is written only on success, so a caller's default survives a bad
// text.
bool parseLong(const std::string &text, long low, long high, long &value) {
  if (text.empty()) return false;
  char *end = nullptr;
  long v = std::strtol(text.c_str(), &end, 10);
  if (*end != '\0' || v < low || v > high) return false;
  value = v;
  return true;
}

// The test !(v >= 0) also turns away "nan", which strtod accepts and which v < 0 would let
// through. The upper limit turns away "inf" in the same way.
bool parseSeconds(const std::string &text, double &value) {
  if (text.empty()) return false;
  char *end = nullptr;
  double v = std::strtod(text.c_str(), &end);
  if (*end != '\0' || !(v >= 0) || v > 1e6) return false;
  value = v;
  return true;
}

// The words are matched exactly, so "ON" or "true" fails and leaves value as it was.
bool parseSwitch(const std::string &text, bool &value) {
  if (text == "1" || text == "on" || text == "yes")
    value = true;
  else if (text == "0" || text == "off" || text == "no")
    value = false;
  else
    return false;
  return true;
}

// A network address: 14 hex digits, stored in upper case.
bool parseAddress(const std::string &text, std::string &address) {
  if (text.size() != 14) return false;
  // On a bad digit the digits before it stay in address, so a caller must drop the setup when this
  // returns false.
  address.clear();
  for (char c : text) {
    if (!std::isxdigit(static_cast<unsigned char>(c))) return false;
    // Upper case gives one stored form to an address typed in either case. The casts matter
    // because the ctype functions are undefined for a negative char.
    address += char(std::toupper(static_cast<unsigned char>(c)));
  }
  return true;
}

// One key=value of a station.
bool applyKey(const std::string &key, const std::string &value, StationSetup &s) {
  long n = 0;
  if (key == "port") {
    // 0 passes and asks for any free port. The -1 that means no port cannot be typed, it only
    // remains when the key is absent.
    if (!parseLong(value, 0, 65535, n)) return false;
    s.port = int(n);
  } else if (key == "pty") {
    if (value.empty()) return false;
    s.ptyLink = value;
  } else if (key == "signal") {
    if (!parseLong(value, 0, 255, n)) return false;
    s.signal = int(n);
  } else if (key == "identity-by-i8") {
    return parseSwitch(value, s.identityByI8);
  } else if (key == "configured") {
    return parseSwitch(value, s.configured);
  } else if (key == "cts") {
    bool on = true;
    if (!parseSwitch(value, on)) return false;
    // The key names the state of the line, the field its opposite: cts=off sets ctsOff to true.
    s.ctsOff = !on;
  } else if (key == "mute") {
    return parseSwitch(value, s.mute);
  } else if (key == "drop-carrier-after") {
    // The lower limit is 1 because 0 in this field means that the fault is switched off.
    if (!parseLong(value, 1, 1L << 30, n)) return false;
    s.dropCarrierAfter = n;
  } else if (key == "drop-carrier-at") {
    return parseSeconds(value, s.dropCarrierAt);
  } else if (key == "carrier-back") {
    return parseSeconds(value, s.carrierBack);
  } else if (key == "cts-off-after") {
    if (!parseLong(value, 1, 1L << 30, n)) return false;
    s.ctsOffAfter = n;
  } else if (key == "cts-off-for") {
    return parseSeconds(value, s.ctsOffFor);
  } else if (key == "drop-packet") {
    // The upper limit 1L << 30 is 1073741824, which still fits the int that holds this count.
    if (!parseLong(value, 1, 1L << 30, n)) return false;
    s.dropPacket = int(n);
  } else if (key == "corrupt-byte") {
    if (!parseLong(value, 1, 1L << 30, n)) return false;
    s.corruptByte = n;
  } else if (key == "delay") {
    // At most 600000 ms, which is ten minutes.
    if (!parseLong(value, 0, 600000, n)) return false;
    s.delayMs = int(n);
  } else if (key == "noise") {
    return parseSeconds(value, s.noiseEvery);
  } else if (key == "noise-between") {
    return parseSwitch(value, s.noiseBetween);
  } else if (key == "no-carrier") {
    // This key takes words of its own. A bare "no-carrier" arrives here as "1" and is refused.
    if (value != "verbose" && value != "short") return false;
    s.verboseNoCarrier = value == "verbose";
  } else if (key == "pace") {
    return parseSwitch(value, s.pace);
  } else {
    // An unknown key is an error, so that a mistyped fault option does not pass silently as a run
    // without the fault.
    return false;
  }
  return true;
}

// A run of separators counts as one, since empty parts are not stored: "0A0B0C12AB34CD, port=7001"
// gives two parts. A blank always splits, so a pty path given here cannot hold one.
std::vector<std::string> splitParts(const std::string &text) {
  std::vector<std::string> parts;
  std::string part;
  for (char c : text) {
    if (c == ',' || c == ' ' || c == '\t') {
      if (!part.empty()) parts.push_back(part);
      part.clear();
    } else {
      part += c;
    }
  }
  // The last part has no separator behind it that would have stored it.
  if (!part.empty()) parts.push_back(part);
  return parts;
}

// The whole text has to be the address, as an echo station takes no keys. The station joins the
// list only after it parsed, so a failure adds nothing.
bool addEcho(const std::string &text, SimOptions &options, std::string &error) {
  StationSetup s;
  s.echo = true;
  if (!parseAddress(text, s.address)) {
    error = "not a 14-digit hex address: " + text;
    return false;
  }
  options.stations.push_back(s);
  return true;
}

bool addGateway(const std::string &text, SimOptions &options, std::string &error) {
  StationSetup s;
  if (!parseGatewaySetup(text, s, error)) return false;
  options.stations.push_back(s);
  return true;
}

bool addModem(const std::string &text, SimOptions &options, std::string &error) {
  StationSetup s;
  if (!parseStationSetup(text, s, error)) return false;
  options.stations.push_back(s);
  return true;
}

// port keeps its old value when the text is bad.
bool setPort(const std::string &text, int &port, std::string &error) {
  long n = 0;
  if (!parseLong(text, 0, 65535, n)) {
    error = "bad port: " + text;
    return false;
  }
  port = int(n);
  return true;
}

// The limit 0x7FFFFFFF fits a long of 32 bits as well as the unsigned seed.
bool setSeed(const std::string &text, unsigned &seed, std::string &error) {
  long n = 0;
  if (!parseLong(text, 0, 0x7FFFFFFF, n)) {
    error = "bad seed: " + text;
    return false;
  }
  seed = unsigned(n);
  return true;
}

} // namespace

// Keys are applied from left to right, so a repeated key ends with its last value. After a failure
// setup holds the keys applied before the bad one.
bool parseStationSetup(const std::string &text, StationSetup &setup, std::string &error) {
  std::vector<std::string> parts = splitParts(text);
  if (parts.empty() || !parseAddress(parts[0], setup.address)) {
    error = "a modem needs a 14-digit hex address first: " + text;
    return false;
  }
  for (size_t i = 1; i < parts.size(); i++) {
    size_t eq = parts[i].find('=');
    std::string key = parts[i].substr(0, eq);
    // A bare key counts as "1", so "mute" means mute=1. Only the first "=" splits, so a value may
    // contain more of them.
    std::string value = eq == std::string::npos ? "1" : parts[i].substr(eq + 1);
    if (!applyKey(key, value, setup)) {
      error = "bad modem option: " + parts[i];
      return false;
    }
  }
  return true;
}

bool parseGatewaySetup(const std::string &text, StationSetup &setup, std::string &error) {
  setup.gateway = true;
  // The address may end at a comma or a blank, but the options after it are split at commas alone.
  size_t cut = text.find_first_of(", \t");
  if (!parseAddress(text.substr(0, cut), setup.address)) {
    error = "a gateway needs a 14-digit hex address first: " + text;
    return false;
  }
  // start stands on the separator before the next part. In "0A0B0C12AB34CD,dir=/srv/x y,poll=2" it
  // is 14, the next comma is at 27, and the part is the 12 characters "dir=/srv/x y". The second
  // round finds no comma, takes "poll=2" and ends the loop with npos.
  for (size_t start = cut; start != std::string::npos && start < text.size();) {
    size_t end = text.find(',', start + 1);
    // A length of npos takes the rest of the text. A trailing comma yields an empty part, which
    // fails below as a bad option. A blank after a comma becomes part of the key and fails too.
    std::string part = text.substr(start + 1, end == std::string::npos ? end : end - start - 1);
    start = end;
    size_t eq = part.find('=');
    std::string key = part.substr(0, eq),
                value = eq == std::string::npos ? "" : part.substr(eq + 1);
    // Unlike a modem key, a gateway key without a value is refused. poll must also be above zero,
    // although parseSeconds itself accepts 0.
    bool ok = !value.empty();
    if (key == "dir")
      setup.gatewayDir = value;
    else if (key == "drive")
      setup.driveRoot = value;
    else if (key == "poll")
      ok = ok && parseSeconds(value, setup.pollEvery) && setup.pollEvery > 0;
    else
      ok = false;
    if (!ok) {
      error = "bad gateway option: " + part;
      return false;
    }
  }
  if (setup.gatewayDir.empty()) {
    error = "a gateway needs dir=PATH: " + text;
    return false;
  }
  if (setup.driveRoot.empty()) {
    // Trailing slashes go first, or the parent of "/srv/dos/mail/" would come out as the directory
    // itself. The result is "/srv/dos" here, "." for a plain "mail" and "/" for "/mail".
    std::string dir = setup.gatewayDir;
    while (dir.size() > 1 && dir.back() == '/') dir.pop_back();
    size_t slash = dir.rfind('/');
    setup.driveRoot = slash == std::string::npos ? "." : slash == 0 ? "/" : dir.substr(0, slash);
  }
  return true;
}

// Options apply from left to right: stations add up, while a repeated port, log or seed replaces
// the earlier one. On failure options keeps what was already applied.
bool parseSimArgs(const std::vector<std::string> &args, SimOptions &options, std::string &error) {
  for (size_t i = 0; i < args.size(); i++) {
    const std::string &a = args[i];
    // Tested before the check for a value because it takes none. Parsing goes on, so a bad option
    // after it is still reported.
    if (a == "--help" || a == "-h") {
      options.help = true;
      continue;
    }
    if (i + 1 >= args.size()) {
      // rfind with position 0 is a test for the leading "--" only.
      error = a.rfind("--", 0) == 0 ? "missing value for " + a : "unknown argument: " + a;
      return false;
    }
    const std::string &v = args[++i];
    // --config applies its file at its place in the line: after "--config F --seed 5" the seed is
    // 5 whatever F says.
    bool ok = true;
    if (a == "--modem")
      ok = addModem(v, options, error);
    else if (a == "--echo")
      ok = addEcho(v, options, error);
    else if (a == "--gateway")
      ok = addGateway(v, options, error);
    else if (a == "--config")
      ok = readSimConfig(v, options, error);
    else if (a == "--control")
      ok = setPort(v, options.controlPort, error);
    else if (a == "--log")
      options.logFile = v;
    else if (a == "--seed")
      ok = setSeed(v, options.seed, error);
    else {
      error = "unknown option: " + a;
      ok = false;
    }
    if (!ok) return false;
  }
  return true;
}

// There is no keyword for another file, so configuration files cannot nest.
bool readSimConfig(const std::string &path, SimOptions &options, std::string &error) {
  std::ifstream in(path);
  if (!in) {
    error = "cannot read " + path;
    return false;
  }
  std::string line;
  // Blank and comment lines count too, so the number in an error matches the one an editor shows.
  for (int number = 1; std::getline(in, line); number++) {
    // The cut is made at the first "#" anywhere, so a path in this file cannot contain one.
    line = line.substr(0, line.find('#'));
    std::istringstream words(line);
    std::string keyword, rest;
    if (!(words >> keyword)) continue;
    // Reading the rest as a whole keeps blanks inside it, which a gateway path or log name may
    // need.
    std::getline(words, rest);
    // The "\r" is trimmed as well, so files with CR LF line ends work.
    size_t start = rest.find_first_not_of(" \t\r");
    rest = start == std::string::npos ? "" : rest.substr(start);
    while (!rest.empty() && (rest.back() == ' ' || rest.back() == '\r' || rest.back() == '\t'))
      rest.pop_back();
    bool ok = true;
    if (keyword == "modem")
      ok = addModem(rest, options, error);
    else if (keyword == "echo")
      ok = addEcho(rest, options, error);
    else if (keyword == "gateway")
      ok = addGateway(rest, options, error);
    else if (keyword == "control")
      ok = setPort(rest, options.controlPort, error);
    else if (keyword == "log")
      options.logFile = rest;
    else if (keyword == "seed")
      ok = setSeed(rest, options.seed, error);
    else {
      error = "unknown keyword: " + keyword;
      ok = false;
    }
    if (!ok) {
      // The message from the helper gets the place in front, as in "net.cfg:3: bad port: x".
      error = path + ":" + std::to_string(number) + ": " + error;
      return false;
    }
  }
  return true;
}

// The defaults in this text (signal 96, carrier-back 3, cts-off-for 12, poll 1) repeat the initial
// values in StationSetup. Nothing ties the two together, so change both.
std::string simUsage() {
  // A raw string: line breaks and the backslash in the example are printed as they stand. It ends
  // at the first closing parenthesis followed by a double quote, so the text must not contain that
  // pair.
  return R"(Usage: corvanel-netsim [options]
Simulates a packet-radio data network and its modems, so that Corvanel can be
run and tested without a radio.

Options:
  --modem STATION  a simulated modem: ADDRESS[,key=value...] (see below)
  --echo ADDRESS   a scripted echo station: every file that reaches it is
                   sent back to its sender
  --gateway GATEWAY  a scripted gateway station on a shared directory, for
                   Corvanel's gateway mode: ADDRESS,dir=PATH[,drive=PATH]
                   [,poll=S] (see below)
  --config FILE    read stations and options from FILE: one "modem STATION",
                   "echo ADDRESS", "gateway GATEWAY", "control PORT",
                   "log FILE" or "seed N" per line, "#" starts a comment
  --control PORT   line commands on 127.0.0.1:PORT (0: any free port):
                   signal ADDR N, cts ADDR on|off, carrier ADDR on|off,
                   status, quit
  --log FILE       what the simulator did (default: standard error)
  --seed N         seed of the line noise
  --help           this text

ADDRESS is the station's 14-digit hex network address; its last 8 digits are
the modem's identity, and packets go to the station whose identity equals
the last 8 hex digits of their recipient.

Modem keys:
  port=N                 RFC 2217 port on 127.0.0.1 (0: any free port)
  pty=PATH               also a pseudo-terminal, linked at PATH
  signal=N               the answer to S44? (0-255, default 96)
  identity-by-i8=1       ERROR to I7, the identity to I8
  configured=1           S50? answers RM from the start
  cts=off                CTS held off
  mute=1                 never answers
  pace=1                 bytes cross the line at its baud rate, as on a real line
Faults:
  drop-carrier-after=N   carrier lost after N bytes sent on line
  drop-carrier-at=S      carrier lost S seconds after CONNECT
  carrier-back=S         a lost carrier returns after S seconds (default 3)
  cts-off-after=N        CTS held off after N bytes sent on line
  cts-off-for=S          for S seconds (default 12)
  drop-packet=N          the N-th packet delivered to the station is lost
  corrupt-byte=N         the N-th packet byte delivered has a bit flipped
  delay=MS               deliveries to the station come MS later
  noise=S                a burst of line noise every S seconds while on line
  noise-between=1        a burst of line noise (CR, LF, NUL and more) before
                         every packet delivered to the station
  no-carrier=verbose     NO CARRIER as CR LF NO CARRIER CR LF (the default);
  no-carrier=short       as NO CARRIER CR LF

Gateway keys:
  dir=PATH               the gateway directory (TZR names it for Corvanel)
  drive=PATH             root of the DOS drive that holds it, where the paths
                         of VEXA.JOB lie (default: the directory's parent)
  poll=S                 seconds between two looks at VEXA.JOB (default 1)
The gateway sends each pending line of VEXA.JOB and marks it done with "!",
writes what arrives for it as files into the directory (through a mailbox
file, as Corvanel does) and logs both ways in VEXA.LOG.

On start the simulator prints one line per station ("station ADDRESS
[rfc2217://127.0.0.1:PORT] [pty PATH]", "... echo", "... gateway DIR"),
with --control "control 127.0.0.1:PORT", and "ready".
Example (the log in a file, as on the terminal it would write over Corvanel):
  corvanel-netsim --modem 0A0B0C12AB34CD,port=7001 --echo 0D0E0F56CD78EF \
      --log netsim.log &
  CORVANEL_COM1=rfc2217://127.0.0.1:7001 corvanel
)";
}
