#pragma once
// The simulated network, apart from its sockets: each station's modem (the
// AT commands Corvanel uses, the on-line state, CTS and DCD, the hang-up by
// DTR), the packets a station sends on line (header, data, SOH or ETX),
// routing by the recipient's last 8 hex digits, holding packets until the
// recipient is on line, the echo and gateway stations (tools/netsim/gateway.h),
// and the fault options. Time is
// passed in as seconds of a monotonic clock.
#include <cstdint>
#include <deque>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "tools/netsim/simconfig.h"

// One packet as it travels: the bytes from the sender's first address digit
// to the terminator, and the fields the network reads.
struct Packet {
  std::string bytes;
  std::string sender, recipient;
  std::string body; // after the header: data with STX, still escaped
  bool startsMessage = false;
  uint8_t terminator = 0; // 01h SOH or 03h ETX
};

// The packet reader of one station's line while on line.
struct PacketReader {
  int state = 0;
  int count = 0;
  Packet packet;
  double lastByteAt = 0;
};

struct Delivery {
  double at = 0;
  std::string bytes;
};

struct Station {
  StationSetup setup;
  std::string identity;  // last 8 digits of the address
  bool attached = false; // a program holds the line
  bool dtr = true;
  bool carrier = true; // radio carrier (DCD)
  bool carrierForcedOff = false;
  bool online = false;
  std::string commandLine;
  std::map<int, std::string> registers, stored;
  std::string output; // bytes for the line, not yet written
  PacketReader reader;
  std::deque<Packet> held;    // waiting until the station is on line
  std::deque<Delivery> timed; // delayed deliveries
  long onlineBytes = 0;
  long packetsDelivered = 0;
  long bytesDelivered = 0;
  double connectedAt = -1;
  double carrierBackAt = 0;
  bool ctsHeldOff = false; // the CTS fault holds it off until ctsBackAt
  double ctsBackAt = 0;
  bool ctsFaultDone = false;
  double nextNoiseAt = 0;
  double nextPollAt = 0; // gateway: the next look at the job file
  bool carrierFaultDone = false;
  std::map<std::string, std::vector<Packet>> echoParts; // echo: packets per sender
};

struct Network {
  std::vector<Station> stations;
  std::function<void(const std::string &)> log; // one line of what happened
  unsigned noiseState = 1;
};

// Sets up the stations of the options.
void buildNetwork(Network &net, const SimOptions &options);
// True for a station without a line (echo, gateway).
bool scriptedStation(const StationSetup &s);
// Hands a packet to the station of its recipient (or drops it, logged).
void routePacket(Network &net, const Packet &p, double now);
// Bytes the station's program sent on its line.
void stationInput(Network &net, Station &s, const std::string &bytes, double now);
// DTR switched by the program: off hangs up.
void stationDtr(Network &net, Station &s, bool on, double now);
// A program took or released the station's line (release hangs up).
void stationAttach(Network &net, Station &s, bool attached, double now);
// The modem lines the program sees: CTS 10h, DSR 20h, DCD 80h.
uint8_t stationModemState(const Station &s);
// Drops or restores the carrier by hand (the control port).
void stationForceCarrier(Network &net, Station &s, bool on, double now);
// Runs what is due: delayed deliveries, carrier faults and returns, noise.
void networkTick(Network &net, double now);
// Seconds until the next thing networkTick has to do (-1: nothing planned).
double networkNextEvent(const Network &net, double now);
// The station with this address or identity (any case), or nullptr.
Station *findStation(Network &net, const std::string &name);
// Feeds one byte to a reader; true when it completes a packet (in reader.packet).
bool readPacketByte(PacketReader &r, uint8_t b, double now);
// The 7-byte time field of a header for the local time now (flags, reserved,
// BCD month, day, year, hour, minute).
std::string headerTimeField();
