// The simulated modems and the network between them, without sockets.
#include <gtest/gtest.h>

#include "tools/netsim/network.h"

namespace {

// Drives the simulated network in memory: a test puts bytes into a station with stationInput and
// compares what collects in that station's output, byte for byte. A test first builds its
// stations, then takes the modems on line with ATO, because until then their input is read as
// commands and packets for them are held. Time is an argument, so seconds of delay pass by handing
// a later value to networkTick or stationInput, without waiting. Faults are options in a station's
// setup, and their effects show in the output, the modem state bits and the captured log.
const std::string A = "0A0B0C12AB34CD", B = "0D0E0F56CD78EF", E = "0E0E0E0E0E0E0E";

// A packet as Corvanel sends it: header, body, terminator.
std::string packet(const std::string &from, const std::string &to, const std::string &body,
                   char terminator) {
  // The time field begins with two NULs, so its length of 7 has to be given; a plain literal would
  // end at the first one. The header comes to 14 + 1 + 14 + 1 + 7 + 1 = 38 bytes, a number the
  // byte-counting fault tests rest on. The body goes in as it is, without escaping.
  return from + "/" + to + "\r" + std::string("\0\0\x12\x31\x93\x23\x59", 7) + "\r" + body +
         terminator;
}

// GoogleTest makes a new fixture for each test, so faults that fire once and the collected log
// start afresh.
class NetworkTest : public ::testing::Test {
protected:
  Network net;
  std::vector<std::string> log;
  // Simulated time in seconds. It stays at this value; tests pass now plus an offset where time
  // has to move.
  double now = 100;

  // Must run before any other helper. The log hook is set before the stations are attached, so
  // that what attaching logs is captured too. Echo stations are left without a program on their
  // line.
  void build(std::vector<StationSetup> setups) {
    SimOptions o;
    o.stations = std::move(setups);
    buildNetwork(net, o);
    net.log = [this](const std::string &line) { log.push_back(line); };
    for (Station &s : net.stations) stationAttach(net, s, !s.setup.echo, now);
  }
  // The other options keep their defaults, so a test sets just what it is about.
  StationSetup modem(const std::string &address) {
    StationSetup s;
    s.address = address;
    s.port = 0;
    return s;
  }
  // The result of findStation is dereferenced directly, so the name must belong to a station given
  // to build.
  Station &at(const std::string &name) { return *findStation(net, name); }
  // Sends a command line and returns what the modem wrote back.
  std::string command(const std::string &name, const std::string &line) {
    // Output is cleared before the line goes in, so the result holds nothing older, and again
    // afterwards, so a later check of output sees just what came after the command. The answer is
    // complete when stationInput returns.
    Station &s = at(name);
    s.output.clear();
    stationInput(net, s, line + "\r", now);
    std::string out = s.output;
    s.output.clear();
    return out;
  }
  void goOnline(const std::string &name) {
    // An ASSERT in a helper leaves the helper, not the test: after a failure here the calling test
    // still runs on.
    ASSERT_EQ(command(name, "ATO"), "ATO\r\r\nCONNECT\r\n");
  }
  // Searches the lines of the whole test so far, as the log is not cleared between steps.
  bool logged(const std::string &part) {
    for (const std::string &l : log)
      if (l.find(part) != std::string::npos) return true;
    return false;
  }
};

} // namespace

// The cases run in order on the same two modems, and the order matters: S50 reads 0 until the line
// that sets it to RM, and RM after it. An answer is the echoed line with its CR, then the value
// and the result between CR LF pairs. The identity is the last eight digits of the address, which
// B gives to I8 but not to I7.
TEST_F(NetworkTest, CommandsCorvanelUses) {
  StationSetup old = modem(B);
  old.identityByI8 = true;
  old.signal = 150;
  build({modem(A), old});
  struct Case {
    std::string station, line, answer;
  } cases[] = {
      {A, "ATI7", "ATI7\r\r\n12AB34CD\r\n\r\nOK\r\n"},
      {A, "ati8", "ati8\r\r\n12AB34CD\r\n\r\nOK\r\n"},
      {B, "ATI7", "ATI7\r\r\nERROR\r\n"},
      {B, "ATI8", "ATI8\r\r\n56CD78EF\r\n\r\nOK\r\n"},
      {A, "ATS44?", "ATS44?\r\r\n96\r\n\r\nOK\r\n"},
      {B, "ATS44?", "ATS44?\r\r\n150\r\n\r\nOK\r\n"},
      {A, "ATS50?", "ATS50?\r\r\n0\r\n\r\nOK\r\n"},
      {A, "ATC1", "ATC1\r\r\nOK\r\n"},
      {A, "ATS69=97", "ATS69=97\r\r\nOK\r\n"},
      {A, "ATS5=0 \\M0 \\A1 \\Q2 S67=MG", "ATS5=0 \\M0 \\A1 \\Q2 S67=MG\r\r\nOK\r\n"},
      {A, "ATS40=0 S41=0 S64=0 S50=RM", "ATS40=0 S41=0 S64=0 S50=RM\r\r\nOK\r\n"},
      {A, "ATS50?", "ATS50?\r\r\nRM\r\n\r\nOK\r\n"},
      {A, "AT&W", "AT&W\r\r\nOK\r\n"},
      {A, "ATQ9Y", "ATQ9Y\r\r\nERROR\r\n"},
      {A, "", "\r"},           // a lone CR: echoed, no answer
      {A, "HELLO", "HELLO\r"}, // not a command
  };
  for (const Case &c : cases) EXPECT_EQ(command(c.station, c.line), c.answer) << c.line;
}

// A DTR drop puts the registers back to the stored profile, so S50 falls back to 0 unless AT&W
// came first.
TEST_F(NetworkTest, ProfileStoredWithAndWSurvivesADtrDrop) {
  build({modem(A)});
  command(A, "ATS50=RM");
  stationDtr(net, at(A), false, now);
  stationDtr(net, at(A), true, now);
  EXPECT_EQ(command(A, "ATS50?"), "ATS50?\r\r\n0\r\n\r\nOK\r\n"); // not stored: lost
  command(A, "ATS50=RM");
  command(A, "AT&W");
  stationDtr(net, at(A), false, now);
  stationDtr(net, at(A), true, now);
  EXPECT_EQ(command(A, "ATS50?"), "ATS50?\r\r\nRM\r\n\r\nOK\r\n");
}

TEST_F(NetworkTest, OnLineNeedsTheCarrierAndDtrDropHangsUp) {
  build({modem(A)});
  stationForceCarrier(net, at(A), false, now);
  EXPECT_EQ(command(A, "ATO"), "ATO\r\r\nNO CARRIER\r\n");
  EXPECT_EQ(stationModemState(at(A)), 0x30); // CTS and DSR, no DCD
  stationForceCarrier(net, at(A), true, now);
  // 0xB0 is DCD 0x80, DSR 0x20 and CTS 0x10 together.
  EXPECT_EQ(stationModemState(at(A)), 0xB0);
  goOnline(A);
  EXPECT_TRUE(at(A).online);
  stationDtr(net, at(A), false, now);
  EXPECT_FALSE(at(A).online);
  EXPECT_TRUE(logged("DTR off: hung up"));
}

TEST_F(NetworkTest, PacketsAreRoutedByTheRecipientsLastEightDigits) {
  build({modem(A), modem(B)});
  goOnline(A);
  goOnline(B);
  std::string p = packet(A, B, "\x02\\X.TXT\rHI", '\x03');
  // Noise first, and the packet in odd pieces, as a line delivers it.
  std::string stream = "\xFF\x80~" + p;
  // Pieces of five bytes cut the stream inside both addresses and the time field, so the reader
  // has to keep its place between calls.
  for (size_t i = 0; i < stream.size(); i += 5) stationInput(net, at(A), stream.substr(i, 5), now);
  EXPECT_EQ(at(B).output, p);
  EXPECT_TRUE(at(A).output.empty());
  // The recipient may carry more digits before its last eight.
  at(B).output.clear();
  // Twelve digits instead of fourteen; the last eight, 56CD78EF, still match B. The SOH at the end
  // shows that a packet is passed on without waiting for the last one of its file.
  std::string q = packet(A, "FFFF56CD78EF", "\x02\\Y\rZ", '\x01');
  stationInput(net, at(A), q, now);
  EXPECT_EQ(at(B).output, q);
}

TEST_F(NetworkTest, ExtraFieldAndEveryByteValueInsideAPacket) {
  build({modem(A), modem(B)});
  goOnline(A);
  goOnline(B);
  // Flags bit 1: five bytes after the header (which may hold SOH or ETX)
  // belong to the extra field; the time field may hold them too.
  std::string p = A + "/" + B + "\r" + std::string("\x02\0\x01\x03\x93\x23\x59", 7) + "\r" +
                  std::string("\x01\x03\x01\x03\x00", 5) + "\x02\\A\r\x10\x21" + "\x03";
  // A search for SOH or ETX that began too early would end this packet at the third byte of the
  // time field. It must arrive unchanged, with the escape pair 10 21 still undecoded.
  stationInput(net, at(A), p, now);
  EXPECT_EQ(at(B).output, p);
}

TEST_F(NetworkTest, DamagedPacketsAreNotRouted) {
  build({modem(A), modem(B)});
  goOnline(A);
  goOnline(B);
  // No CR after the time field.
  std::string bad = A + "/" + B + "\r" + std::string("\0\0\x12\x31\x93\x23\x59", 7) + "X\x02\x03";
  stationInput(net, at(A), bad, now);
  // A packet cut by a long silence: its end arrives 3 s later.
  std::string p = packet(A, B, "\x02\\X\rHI", '\x03');
  // The cut at 20 falls five digits into the recipient's address. The tail has no sender and no
  // slash, so it cannot pass for a packet of its own.
  stationInput(net, at(A), p.substr(0, 20), now);
  stationInput(net, at(A), p.substr(20), now + 3);
  EXPECT_TRUE(at(B).output.empty());
  // An unknown recipient.
  stationInput(net, at(A), packet(A, "00000000000000", "\x02\\X\r", '\x03'), now);
  EXPECT_TRUE(logged("no station for 00000000000000"));
}

TEST_F(NetworkTest, PacketsWaitUntilTheRecipientIsOnLine) {
  build({modem(A), modem(B)});
  goOnline(A);
  std::string p1 = packet(A, B, "\x02\\X\rone", '\x01'), p2 = packet(A, B, "two", '\x03');
  stationInput(net, at(A), p1 + p2, now);
  // B is attached but not on line, so each packet is held as an entry of its own.
  EXPECT_EQ(at(B).held.size(), 2u);
  EXPECT_TRUE(at(B).output.empty());
  stationAttach(net, at(B), false, now); // the program goes away and comes back
  stationAttach(net, at(B), true, now);
  // The held packets follow CONNECT in the same call, in the order sent, and have survived the
  // detach and attach.
  EXPECT_EQ(command(B, "ATO"), "ATO\r\r\nCONNECT\r\n" + p1 + p2);
  EXPECT_TRUE(at(B).held.empty());
}

TEST_F(NetworkTest, EchoStationSendsTheWholeFileBack) {
  StationSetup echo;
  echo.address = E;
  echo.echo = true;
  build({modem(A), echo});
  goOnline(A);
  const std::string first = "\x02\\LETTER.TXT\rpart one", second = "part two";
  stationInput(net, at(A), packet(A, E, first, '\x01'), now);
  EXPECT_TRUE(at(A).output.empty()); // nothing comes back before the last packet
  stationInput(net, at(A), packet(A, E, second, '\x03'), now);
  // Two packets from E to A, each with a fresh time field, the same bodies and ends.
  std::string back = at(A).output, head = E + "/" + A + "\r";
  // Each packet has 30 bytes of addresses and 8 of time field with its CR, then its body and one
  // end byte: 2 * 38 + 21 + 8 + 2 = 107. The check must stop the test on failure, since substr
  // throws when its start lies past the end.
  ASSERT_EQ(back.size(), 2 * (head.size() + 8) + first.size() + second.size() + 2);
  size_t split = head.size() + 8 + first.size() + 1;
  std::string one = back.substr(0, split), two = back.substr(split);
  EXPECT_EQ(one.substr(0, head.size()), head);
  // Comparison resumes at the CR behind the seven time bytes, which are fresh and so not
  // predictable.
  EXPECT_EQ(one.substr(head.size() + 7), "\r" + first + "\x01");
  EXPECT_EQ(two.substr(0, head.size()), head);
  EXPECT_EQ(two.substr(head.size() + 7), "\r" + second + "\x03");
}

TEST_F(NetworkTest, DeliveryFaults) {
  StationSetup b = modem(B);
  // Both faults are set on the recipient and act on what is delivered to it. corruptByte counts
  // from 1: byte 3 is index 2, where the lowest bit is flipped and the '0' of the sender's address
  // becomes '1'.
  b.dropPacket = 2;
  b.corruptByte = 3; // in the first packet delivered
  build({modem(A), b});
  goOnline(A);
  goOnline(B);
  std::string p1 = packet(A, B, "\x02\\X\r1", '\x01'), p2 = packet(A, B, "2", '\x01'),
              p3 = packet(A, B, "3", '\x03');
  stationInput(net, at(A), p1 + p2 + p3, now);
  std::string damaged = p1;
  damaged[2] ^= 1;
  EXPECT_EQ(at(B).output, damaged + p3);
  EXPECT_TRUE(logged("packet 2 dropped"));
}

TEST_F(NetworkTest, DelayedDeliveryComesWithTheTick) {
  StationSetup b = modem(B);
  b.delayMs = 500;
  build({modem(A), b});
  goOnline(A);
  goOnline(B);
  std::string p = packet(A, B, "\x02\\X\rHI", '\x03');
  stationInput(net, at(A), p, now);
  EXPECT_TRUE(at(B).output.empty());
  // The delay is set in milliseconds, but networkNextEvent answers in seconds from now. The packet
  // is due at exactly 0.5, not later.
  EXPECT_NEAR(networkNextEvent(net, now), 0.5, 1e-9);
  networkTick(net, now + 0.4);
  EXPECT_TRUE(at(B).output.empty());
  networkTick(net, now + 0.5);
  EXPECT_EQ(at(B).output, p);
}

TEST_F(NetworkTest, CarrierLostAfterBytesAndBackLater) {
  StationSetup a = modem(A);
  a.dropCarrierAfter = 30;
  a.carrierBack = 2;
  build({a, modem(B)});
  goOnline(A);
  goOnline(B);
  // The packet is 143 bytes long, so losing the carrier after 30 cuts it while its header is still
  // coming in.
  stationInput(net, at(A), packet(A, B, "\x02\\X\r" + std::string(100, 'x'), '\x03'), now);
  EXPECT_EQ(at(A).output, "\r\nNO CARRIER\r\n");
  EXPECT_FALSE(at(A).online);
  EXPECT_TRUE(at(B).output.empty()); // the packet never got through
  EXPECT_EQ(stationModemState(at(A)) & 0x80, 0);
  EXPECT_NEAR(networkNextEvent(net, now), 2, 1e-9);
  networkTick(net, now + 2);
  EXPECT_EQ(stationModemState(at(A)) & 0x80, 0x80);
  at(A).output.clear();
  goOnline(A); // the fault fires once
  // Again more than 30 bytes, which would hang the modem up if the fault were still armed.
  stationInput(net, at(A), std::string(100, 'y'), now + 3);
  EXPECT_TRUE(at(A).online);
}

TEST_F(NetworkTest, NoiseBeforeEveryPacketAndNoCarrierInShortForm) {
  StationSetup a = modem(A);
  a.noiseBetween = true;
  // The count covers what A's own program sends. The two packets delivered to A exceed 30 bytes
  // and leave the carrier alone; the 40 bytes A sends at the end drop it.
  a.dropCarrierAfter = 30;
  a.verboseNoCarrier = false;
  build({a, modem(B)});
  goOnline(A);
  goOnline(B);
  std::string p1 = packet(B, A, "\x02\\X\r1", '\x01'), p2 = packet(B, A, "2", '\x03');
  stationInput(net, at(B), p1 + p2, now);
  // Each packet comes behind a burst that starts with CR, LF and NUL and
  // holds nothing that could start a packet or a NO CARRIER.
  std::string out = at(A).output;
  size_t first = out.find(p1), second = out.find(p2);
  ASSERT_NE(first, std::string::npos);
  ASSERT_NE(second, std::string::npos);
  EXPECT_EQ(second + p2.size(), out.size());
  for (std::string burst :
       {out.substr(0, first), out.substr(first + p1.size(), second - first - p1.size())}) {
    ASSERT_GT(burst.size(), 3u);
    EXPECT_EQ(burst.substr(0, 3), std::string("\r\n\0", 3));
    for (unsigned char c : burst) {
      EXPECT_FALSE((c >= '0' && c <= '9') || (c >= 'A' && c <= 'F') || c == 'N') << int(c);
    }
  }
  at(A).output.clear();
  stationInput(net, at(A), std::string(40, 'x'), now);
  EXPECT_EQ(at(A).output, "NO CARRIER\r\n");
}

TEST_F(NetworkTest, CarrierLostOnTime) {
  StationSetup a = modem(A);
  // Attaching and ATO both happen at now, and the fault is due five seconds on: 4.9 is too early,
  // 5 is enough.
  a.dropCarrierAt = 5;
  build({a});
  goOnline(A);
  networkTick(net, now + 4.9);
  EXPECT_TRUE(at(A).online);
  networkTick(net, now + 5);
  EXPECT_FALSE(at(A).online);
  EXPECT_EQ(at(A).output, "\r\nNO CARRIER\r\n");
}

TEST_F(NetworkTest, LineNoiseCannotStartAPacketOrANoCarrier) {
  StationSetup a = modem(A);
  a.noiseEvery = 1;
  build({a});
  goOnline(A);
  std::string noise;
  for (int i = 1; i <= 200; i++) {
    networkTick(net, now + i);
    noise += at(A).output;
    at(A).output.clear();
  }
  // Without this minimum the loop below would also pass on no noise at all.
  EXPECT_GE(noise.size(), 200u);
  for (unsigned char c : noise) {
    EXPECT_FALSE((c >= '0' && c <= '9') || (c >= 'A' && c <= 'F') || c == 'N') << int(c);
  }
}

TEST_F(NetworkTest, CtsHeldOffAfterBytesAndBackLater) {
  StationSetup a = modem(A);
  a.ctsOffAfter = 30;
  a.ctsOffFor = 12;
  build({a, modem(B)});
  goOnline(A);
  goOnline(B);
  std::string p = packet(A, B, "\x02\\X\r" + std::string(100, 'x'), '\x03');
  // CTS is still on after 29 bytes, so the four bytes of ATO and its CR do not count towards the
  // 30.
  stationInput(net, at(A), p.substr(0, 29), now);
  EXPECT_EQ(stationModemState(at(A)), 0xB0);
  stationInput(net, at(A), p.substr(29), now);
  EXPECT_EQ(stationModemState(at(A)), 0xA0); // CTS off, carrier and DSR on
  EXPECT_EQ(at(B).output, p);                // what was already on its way arrives
  EXPECT_NEAR(networkNextEvent(net, now), 12, 1e-9);
  networkTick(net, now + 11.9);
  EXPECT_EQ(stationModemState(at(A)), 0xA0);
  networkTick(net, now + 12);
  EXPECT_EQ(stationModemState(at(A)), 0xB0);
  // Another 143 bytes, well past the limit, leave CTS on because the fault has been used up.
  stationInput(net, at(A), p, now + 13); // once per run
  EXPECT_EQ(stationModemState(at(A)), 0xB0);
}

TEST_F(NetworkTest, CtsHeldOffAndAMuteModem) {
  StationSetup a = modem(A);
  a.ctsOff = true;
  StationSetup b = modem(B);
  b.mute = true;
  build({a, b});
  EXPECT_EQ(stationModemState(at(A)), 0xA0);
  // A mute modem does not even echo the command.
  EXPECT_EQ(command(B, "ATI7"), "");
  stationAttach(net, at(A), false, now);
  EXPECT_EQ(stationModemState(at(A)), 0x80); // no program on the line: no CTS, no DSR
}
