// The simulator's command line and configuration file.
#include <cstdio>
#include <fstream>
#include <gtest/gtest.h>

#include "tools/netsim/simconfig.h"

// Turns command-line arguments and configuration files into a SimOptions and checks the outcome
// field by field. parseSimArgs adds a station for each --modem, --echo and --gateway in the order
// given, so the tests reach them by index, while parseStationSetup takes the text of a single
// station. On bad input the call returns false and leaves a message in the error string, which the
// failing assertions print. A file reaches the same options through --config or directly through
// readSimConfig.
TEST(SimConfigTest, ModemOptionsSetTheirKeys) {
  SimOptions o;
  std::string error;
  // The first modem text separates its keys by commas, the second by blanks, and both must split
  // alike. A switch may be a bare word (configured) or carry a value (identity-by-i8=1, mute=yes,
  // cts=off).
  ASSERT_TRUE(parseSimArgs({"--modem", "0a0b0c12ab34cd,port=7001,signal=120,cts=off,configured",
                            "--modem", "0D0E0F56CD78EF pty=/tmp/com1 identity-by-i8=1 mute=yes",
                            "--echo", "0E0E0E0E0E0E0E", "--control", "0", "--seed", "7"},
                           o, error))
      << error;
  ASSERT_EQ(o.stations.size(), 3u);
  const StationSetup &a = o.stations[0];
  EXPECT_EQ(a.address, "0A0B0C12AB34CD"); // upper-cased
  EXPECT_EQ(a.port, 7001);
  EXPECT_EQ(a.signal, 120);
  EXPECT_TRUE(a.ctsOff);
  EXPECT_TRUE(a.configured);
  const StationSetup &b = o.stations[1];
  // Without a port key the field keeps -1. Zero could not mark this, because 0 is a port that can
  // be asked for.
  EXPECT_EQ(b.port, -1);
  EXPECT_EQ(b.ptyLink, "/tmp/com1");
  EXPECT_TRUE(b.identityByI8);
  EXPECT_TRUE(b.mute);
  EXPECT_TRUE(o.stations[2].echo);
  EXPECT_EQ(o.controlPort, 0);
  EXPECT_EQ(o.seed, 7u);
}

TEST(SimConfigTest, FaultKeys) {
  StationSetup s;
  std::string error;
  // The adjacent literals join into one argument with nothing between them, so each piece but the
  // last has to end in a comma.
  ASSERT_TRUE(
      parseStationSetup("0A0B0C12AB34CD,drop-carrier-after=500,drop-carrier-at=2.5,"
                        "carrier-back=1,drop-packet=3,corrupt-byte=40,delay=250,noise=0.5,"
                        "noise-between=1,no-carrier=short,cts-off-after=700,cts-off-for=11.5",
                        s, error))
      << error;
  EXPECT_EQ(s.ctsOffAfter, 700);
  EXPECT_DOUBLE_EQ(s.ctsOffFor, 11.5);
  EXPECT_EQ(s.dropCarrierAfter, 500);
  EXPECT_DOUBLE_EQ(s.dropCarrierAt, 2.5);
  EXPECT_DOUBLE_EQ(s.carrierBack, 1);
  EXPECT_EQ(s.dropPacket, 3);
  EXPECT_EQ(s.corruptByte, 40);
  EXPECT_EQ(s.delayMs, 250);
  EXPECT_DOUBLE_EQ(s.noiseEvery, 0.5);
  EXPECT_TRUE(s.noiseBetween);
  EXPECT_FALSE(s.verboseNoCarrier);
  // The flag is true unless no-carrier=short clears it. Without this check a default of false
  // would let the line above pass even if the key were ignored.
  EXPECT_TRUE(StationSetup{}.verboseNoCarrier);
}

TEST(SimConfigTest, BadInputIsNamed) {
  // The values sit just outside what is accepted: 12AB34CD has 8 digits instead of 14, the next
  // address has 14 characters but ends in G, 256 is one more than a byte holds, and 70000 is above
  // the highest port, 65535.
  struct Case {
    std::vector<std::string> args;
    std::string error;
  } cases[] = {
      {{"--modem", "12AB34CD"}, "a modem needs a 14-digit hex address first: 12AB34CD"},
      {{"--modem", "0A0B0C12AB34CG"}, "a modem needs a 14-digit hex address first: 0A0B0C12AB34CG"},
      {{"--modem", "0A0B0C12AB34CD,signal=256"}, "bad modem option: signal=256"},
      {{"--modem", "0A0B0C12AB34CD,port=x"}, "bad modem option: port=x"},
      {{"--modem", "0A0B0C12AB34CD,colour=red"}, "bad modem option: colour=red"},
      {{"--modem", "0A0B0C12AB34CD,no-carrier=loud"}, "bad modem option: no-carrier=loud"},
      {{"--echo", "0A0B"}, "not a 14-digit hex address: 0A0B"},
      {{"--control", "70000"}, "bad port: 70000"},
      {{"--modem"}, "missing value for --modem"},
      {{"--frobnicate", "1"}, "unknown option: --frobnicate"},
      {{"stray"}, "unknown argument: stray"},
      {{"--config", "/nonexistent/netsim.conf"}, "cannot read /nonexistent/netsim.conf"},
      {{"--gateway", "0A0B0C12AB34CD"}, "a gateway needs dir=PATH: 0A0B0C12AB34CD"},
      {{"--gateway", "12AB34CD,dir=/x"},
       "a gateway needs a 14-digit hex address first: 12AB34CD,dir=/x"},
      {{"--gateway", "0A0B0C12AB34CD,dir=/x,poll=0"}, "bad gateway option: poll=0"},
      {{"--gateway", "0A0B0C12AB34CD,dir=/x,port=7"}, "bad gateway option: port=7"},
      {{"--gateway", "0A0B0C12AB34CD,dir="}, "bad gateway option: dir="},
  };
  // Options and error are new for each case, so a message left by the case before cannot satisfy
  // the comparison. The text is compared whole, so a change of wording has to be made here too.
  for (const Case &c : cases) {
    SimOptions o;
    std::string error;
    EXPECT_FALSE(parseSimArgs(c.args, o, error)) << c.error;
    EXPECT_EQ(error, c.error);
  }
}

TEST(SimConfigTest, GatewayKeys) {
  SimOptions o;
  std::string error;
  ASSERT_TRUE(parseSimArgs({"--gateway", "0a0b0c12ab34cd,dir=/srv/my home/VEXA/,poll=0.5",
                            "--gateway", "0D0E0F56CD78EF,dir=VEXA,drive=/mnt/c"},
                           o, error))
      << error;
  ASSERT_EQ(o.stations.size(), 2u);
  const StationSetup &a = o.stations[0], &b = o.stations[1];
  EXPECT_TRUE(a.gateway);
  EXPECT_EQ(a.address, "0A0B0C12AB34CD");
  EXPECT_EQ(a.gatewayDir, "/srv/my home/VEXA/"); // blanks stay in a path
  // The closing slash does not count as a level: /srv/my home/VEXA/ gives /srv/my home, not
  // /srv/my home/VEXA.
  EXPECT_EQ(a.driveRoot, "/srv/my home");        // the parent by default
  EXPECT_DOUBLE_EQ(a.pollEvery, 0.5);
  EXPECT_EQ(a.port, -1);
  EXPECT_EQ(b.driveRoot, "/mnt/c");
  // The second gateway gave no poll key, so this is the default.
  EXPECT_DOUBLE_EQ(b.pollEvery, 1);
}

TEST(SimConfigTest, ConfigFileHoldsStationsAndOptions) {
  std::string path = testing::TempDir() + "netsim.conf";
  // The unnamed stream closes at the end of the statement, so the whole text is on disk before it
  // is parsed. The lines cover a comment of its own, a comment after a setting, an empty line and
  // a CR LF ending.
  std::ofstream(path) << "# the demo network\n"
                         "modem 0A0B0C12AB34CD port=7001 signal=96  # the user's station\n"
                         "\n"
                         "echo 0D0E0F56CD78EF\r\n"
                         "gateway 0E0E0E0E0E0E0E,dir=/tmp/VEXA\n"
                         "control 7000\n"
                         "log /tmp/netsim.log\n";
  SimOptions o;
  std::string error;
  ASSERT_TRUE(parseSimArgs({"--config", path}, o, error)) << error;
  ASSERT_EQ(o.stations.size(), 3u);
  EXPECT_EQ(o.stations[0].port, 7001);
  EXPECT_TRUE(o.stations[1].echo);
  // The line ended in CR LF; a carriage return left on it would show up in the address.
  EXPECT_EQ(o.stations[1].address, "0D0E0F56CD78EF");
  EXPECT_EQ(o.stations[2].gatewayDir, "/tmp/VEXA");
  EXPECT_EQ(o.controlPort, 7000);
  EXPECT_EQ(o.logFile, "/tmp/netsim.log");

  std::ofstream(path) << "modem 0A0B0C12AB34CD\nradio on\n";
  EXPECT_FALSE(readSimConfig(path, o, error));
  EXPECT_EQ(error, path + ":2: unknown keyword: radio");
  std::remove(path.c_str());
}
