// Framing a file into packets and sending it over the scripted port.
#include <filesystem>
#include <set>

#include "tests/link/packetfix.h"

namespace {

const std::string own = "0A0B0C12AB34CD", peer = "0D0E0F56CD78EF";

// The packets of a stream as sent: split after each SOH that ends a packet
// of the expected header.
std::vector<std::string> splitPackets(const std::string &written, const std::string &header) {
  std::vector<std::string> packets;
  size_t start = written.find(header);
  while (start != std::string::npos) {
    size_t next = written.find(header, start + header.size());
    packets.push_back(
        written.substr(start, next == std::string::npos ? std::string::npos : next - start));
    start = next;
  }
  return packets;
}

std::string plainText(size_t n) {
  std::string s;
  for (size_t i = 0; i < n; i++) s += char('a' + i % 26);
  return s;
}

} // namespace

using OutgoingTest = PacketTest;

TEST_F(OutgoingTest, HeaderCarriesDigitsOnlyAndThePackedClock) {
  EXPECT_EQ(buildHeader(peer), headerAt(own, peer));
  EXPECT_EQ(buildHeader(peer).size(), 38u);
  config.ownAddress = "0a0b0c12ab34cd>HOME";
  EXPECT_EQ(buildHeader(peer + ">AB"), headerAt(own, peer));
  hostClockSet({2005, 1, 2, 3, 4, 0});
  EXPECT_EQ(buildHeader(peer).substr(30), std::string("\0\0\x01\x02\x05\x03\x04\r", 8));
}

TEST_F(OutgoingTest, ControlBytesAreEscapedAndEverythingElsePasses) {
  EXPECT_EQ(escapeData(std::string("\x01\x02\x03\x10", 4)), "\x10\x21\x10\x22\x10\x23\x10\x30");
  std::string passes("\x00\r\n\x1A\x04\x0F\x11\xFF a", 10);
  EXPECT_EQ(escapeData(passes), passes);
}

// Every byte value at every place of a run that spans three words: only SOH,
// STX and ETX (and DLE when asked) are found, and the first one wins. The
// other bytes take every value that is not looked for: none of them is
// found, nor hides one beside it.
TEST_F(OutgoingTest, TheScanFindsTheFirstControlByteAndNoOther) {
  for (bool dleToo : {false, true}) {
    auto looked = [&](int b) { return (b >= 1 && b <= 3) || (dleToo && b == 0x10); };
    std::string others;
    for (int b = 0; b < 256; b++)
      if (!looked(b)) others += char(b);
    for (size_t shift = 0; shift < others.size(); shift += 7) {
      std::string run(21, '\0');
      for (size_t i = 0; i < run.size(); i++) run[i] = others[(shift + i) % others.size()];
      ASSERT_EQ(findControlByte(run.data(), run.size(), dleToo), run.size());
      for (size_t at = 0; at < run.size(); at++)
        for (int b = 0; b < 256; b++) {
          std::string probe = run;
          probe[at] = char(b);
          size_t want = looked(b) ? at : run.size();
          ASSERT_EQ(findControlByte(probe.data(), probe.size(), dleToo), want)
              << "byte " << b << " at " << at << " dleToo " << dleToo;
          if (at + 1 == run.size()) continue;
          probe.back() = ETX; // a later one does not hide it
          ASSERT_EQ(findControlByte(probe.data(), probe.size(), dleToo),
                    looked(b) ? at : run.size() - 1);
        }
    }
  }
}

TEST_F(OutgoingTest, A451ByteFileGivesOneFullPacketAndAShortLastOne) {
  ASSERT_NE(openSerialPort(1, 4800), 0);
  std::string text = plainText(451);
  writeDosFile("C:\\A.TXT", text);
  EXPECT_EQ(sendJob(peer, "C:\\A.TXT"), 0);
  std::string header = headerAt(own, peer);
  std::string stream = "\x02\\A.TXT\r" + text + "\x03";
  ASSERT_EQ(stream.size(), 460u);
  std::vector<std::string> packets = splitPackets(port.written, header);
  ASSERT_EQ(packets.size(), 2u);
  EXPECT_EQ(packets[0], header + stream.substr(0, 451) + "\x01");
  EXPECT_EQ(packets[0].size(), 490u);
  EXPECT_EQ(packets[1], header + stream.substr(451));
  EXPECT_EQ(packets[1].size(), 47u);
  EXPECT_EQ(port.written, packets[0] + packets[1]);
  EXPECT_EQ(logTexts(), std::vector<std::string>{own + "," + peer + ",S 537"});
  EXPECT_EQ(windows.currentLevel, -1);
  EXPECT_EQ(screenText(1, 80, 1), " ");
}

// While the program listens behind a packet, or receives one, the notice
// of the file being sent stays in sight.
TEST_F(OutgoingTest, TheSendingNoticeStaysInSightWhileTheProgramListens) {
  ASSERT_NE(openSerialPort(1, 4800), 0);
  writeDosFile("C:\\A.TXT", plainText(600));
  // A packet from the peer arrives while the program listens behind the first one.
  port.incoming = headerAt(peer, own) + "\x02\\B.TXT\rhello\x03";
  port.bytesPerSecond = 480; // byte by byte, so that every notice is seen
  std::set<std::string> listeningNotices;
  port.onRead = [&](ScriptedPort &) {
    bool sending = false;
    std::string notice;
    for (int line = 1; line <= videoLines(); line++) {
      std::string text = screenText(line);
      sending = sending || text.find("<4>C:\\A.TXT") != std::string::npos;
      for (const char *n : {"<102>", "<103>"})
        if (text.find(n) != std::string::npos) notice = n;
    }
    if (!notice.empty()) listeningNotices.insert(notice + (sending ? " with" : " without"));
  };
  EXPECT_EQ(sendJob(peer, "C:\\A.TXT"), 0);
  EXPECT_EQ(listeningNotices, (std::set<std::string>{"<102> with", "<103> with"}));
  EXPECT_EQ(windows.currentLevel, -1);
}

TEST_F(OutgoingTest, AnEscapeIsNeverSplitAcrossPackets) {
  ASSERT_NE(openSerialPort(1, 4800), 0);
  // Stream byte 451 is file byte 443 (the stream starts with 8 bytes).
  std::string text = plainText(600);
  text[442] = '\x03';
  writeDosFile("C:\\A.TXT", text);
  EXPECT_EQ(sendJob(peer, "C:\\A.TXT"), 0);
  std::vector<std::string> packets = splitPackets(port.written, headerAt(own, peer));
  ASSERT_EQ(packets.size(), 2u);
  EXPECT_EQ(packets[0].size(), 489u);
  EXPECT_EQ(packets[0].substr(packets[0].size() - 2), std::string(1, text[441]) + "\x01");
  EXPECT_EQ(packets[1].substr(38, 3), "\x10\x23" + std::string(1, text[443]));
  EXPECT_EQ(packets[1].back(), '\x03');
}

TEST_F(OutgoingTest, NameLineAndEscapedContent) {
  struct Case {
    const char *what;
    std::string destination, path, content, stream;
  } cases[] = {
      {"no sub-address", peer, "C:\\A.TXT", "x", "\x02\\A.TXT\rx\x03"},
      {"sub-address", peer + ">AB", "C:\\A.TXT", "x", "\x02\\AB\\A.TXT\rx\x03"},
      {"a lone ETX byte", peer, "C:\\A.TXT", "\x03", "\x02\\A.TXT\r\x10\x23\x03"},
  };
  for (const Case &c : cases) {
    port.written.clear();
    ASSERT_NE(openSerialPort(1, 4800), 0);
    writeDosFile(c.path, c.content);
    EXPECT_EQ(sendJob(c.destination, c.path), 0) << c.what;
    EXPECT_EQ(port.written, headerAt(own, peer) + c.stream) << c.what;
    closeSerialPort();
  }
}

TEST_F(OutgoingTest, EmptyAndMissingFilesSendNothing) {
  ASSERT_NE(openSerialPort(1, 4800), 0);
  writeDosFile("C:\\A.TXT", "");
  EXPECT_EQ(sendJob(peer + ">AB", "C:\\A.TXT"), nothingSent);
  EXPECT_EQ(sendJob(peer, "C:\\B.TXT"), nothingSent);
  EXPECT_EQ(port.written, "");
  EXPECT_EQ(logTexts(), std::vector<std::string>{own + "," + peer + ">AB,S 0"});
  EXPECT_EQ(windows.currentLevel, -1);
}

TEST_F(OutgoingTest, LinkFailuresEndTheItemWithoutALogLine) {
  writeDosFile("C:\\A.TXT", plainText(3000));
  struct Case {
    const char *what;
    std::function<void()> arrange;
    size_t bytesWritten;
  } cases[] = {
      {"no carrier before the start", [&] { port.status = ctsBit; }, 0},
      {"modem takes no byte", [&] { port.writable = false; }, 0},
      {"NO CARRIER after the first packet", [&] { port.incoming = "NO CARRIER\r\n"; }, 490},
      {"carrier lost behind the last packet",
       [&] {
         port.onWrite = [](ScriptedPort &p) {
           if (p.written.back() == '\x03') p.status = ctsBit;
         };
       },
       3281}, // every packet: 3009 stream bytes, 7 headers of 38, 6 SOH
      {"carrier lost after the first block",
       [&] {
         port.onStatus = [](ScriptedPort &p) {
           if (!p.written.empty()) p.status = ctsBit;
         };
       },
       980},
  };
  for (const Case &c : cases) {
    port = ScriptedPort{};
    c.arrange();
    ASSERT_NE(openSerialPort(1, 4800), 0);
    EXPECT_EQ(sendJob(peer, "C:\\A.TXT"), -1) << c.what;
    EXPECT_EQ(port.written.size(), c.bytesWritten) << c.what;
    EXPECT_TRUE(logTexts().empty()) << c.what;
    EXPECT_EQ(windows.currentLevel, -1) << c.what;
    closeSerialPort();
  }
  // With /C the missing carrier does not matter.
  port = ScriptedPort{};
  port.status = ctsBit;
  runFlags.ignoreModemLines = true;
  ASSERT_NE(openSerialPort(1, 4800), 0);
  EXPECT_EQ(sendJob(peer, "C:\\A.TXT"), 0);
  EXPECT_EQ(logTexts().size(), 1u);
}

// A file cut short in place while it goes out (another program rewrites it):
// what went out of it is not closed with ETX as if it were the whole file,
// nothing is logged, and the item is to go again.
TEST_F(OutgoingTest, AFileCutWhileItGoesOutIsNotClosedAsWhole) {
  writeDosFile("C:\\A.TXT", plainText(40000)); // more than is read in at once
  std::string host = dosHostPath("C:\\A.TXT");
  port.onWrite = [host](ScriptedPort &p) {
    if (p.written.back() == '\x01') std::filesystem::resize_file(host, 100);
  };
  ASSERT_NE(openSerialPort(1, 4800), 0);
  EXPECT_EQ(sendJob(peer, "C:\\A.TXT"), fileChanged);
  EXPECT_NE(port.written.find('\x01'), std::string::npos);
  EXPECT_EQ(port.written.find('\x03'), std::string::npos);
  EXPECT_TRUE(logTexts().empty());
  EXPECT_EQ(windows.currentLevel, -1);
}

TEST_F(OutgoingTest, EveryByteValueSurvivesTheRoundTrip) {
  ASSERT_NE(openSerialPort(1, 4800), 0);
  std::string content; // 40 KB: more than the file is read in at once
  for (int round = 0; round < 160; round++)
    for (int b = 0; b < 256; b++) content += char(b);
  writeDosFile("C:\\A.TXT", content);
  ASSERT_EQ(sendJob(peer, "C:\\A.TXT"), 0);
  for (const std::string &p : splitPackets(port.written, headerAt(own, peer)))
    EXPECT_LE(p.size(), 490u);
  // Read back what was sent as the receiver would.
  std::string sent = port.written;
  closeSerialPort();
  port = ScriptedPort{};
  port.incoming = sent;
  ASSERT_NE(openSerialPort(1, 4800), 0);
  std::string data;
  int status, packets = 0;
  while ((status = receivePacket()) > 0) {
    EXPECT_EQ(receivedPacket.startsMessage, packets == 0);
    data += decodeEscapes(receivedPacket.data);
    packets++;
    if (status == 3) break;
  }
  EXPECT_EQ(status, 3);
  EXPECT_EQ(data, "\\A.TXT\r" + content);
}

// A job line edited by hand may name no network address: nothing goes out
// for it, and the log says why. One with a sub-address goes out as usual.
TEST_F(OutgoingTest, ADestinationThatIsNoNetworkAddressIsLoggedAndPassedOver) {
  messages.texts[179] = "<179>";
  ASSERT_NE(openSerialPort(1, 4800), 0);
  writeDosFile("C:\\A.TXT", "x");
  const std::string destinations[] = {
      std::string(464, 'A'), std::string(463, 'B'), "HELLO", peer.substr(1), peer + "0", peer + ">",
      peer + ">ABCDE",       "0D0E0F56CD78EG"};
  std::vector<std::string> expected;
  for (const std::string &destination : destinations) {
    EXPECT_EQ(sendJob(destination, "C:\\A.TXT"), nothingSent) << destination;
    expected.push_back(own + "," + destination + ",C:\\A.TXT<179>");
  }
  EXPECT_EQ(port.written, "");
  EXPECT_EQ(logTexts(), expected);
  EXPECT_EQ(windows.currentLevel, -1);
  EXPECT_EQ(sendJob(peer + ">AB12", "C:\\A.TXT"), 0);
  EXPECT_EQ(port.written, headerAt(own, peer) + "\x02\\AB12\\A.TXT\rx\x03");
}
