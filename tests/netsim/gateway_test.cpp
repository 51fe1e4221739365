// The simulator's gateway station on a directory of the test's home: the
// packets it frames, the job file it sends from, and the mailbox files and
// written-out files it leaves, read back with Corvanel's own mailbox reader.
#include <csignal>
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <sys/resource.h>

#include "frame/paths.h"
#include "link/incoming.h"
#include "mailstore/mailbox.h"
#include "platform/dosfs.h"
#include "tools/netsim/gateway.h"

namespace fs = std::filesystem;

namespace {

// G is the gateway (the user's station in gateway mode), B a modem, E an echo.
const std::string G = "0A0B0C12AB34CD", B = "0D0E0F56CD78EF", E = "0E0E0E0E0E0E0E";
const std::string timeField("\0\0\x02\x29\x24\x13\x45", 7); // 29.02.24 13:45

std::string readHost(const fs::path &p) {
  std::ifstream in(p, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), {}};
}

void writeHost(const fs::path &p, const std::string &bytes) {
  fs::create_directories(p.parent_path());
  std::ofstream(p, std::ios::binary) << bytes;
}

// A stream of packets with the time field of each cut out.
std::string withoutTimes(const std::string &stream) {
  std::string out;
  for (size_t at = 0; at < stream.size();) {
    size_t cr = stream.find('\r', at);
    size_t end = stream.find_first_of("\x01\x03", cr + 9); // the data starts after the header
    if (cr == std::string::npos || end == std::string::npos)
      return out + "(cut) " + stream.substr(at);
    out += stream.substr(at, cr + 1 - at) + stream.substr(cr + 8, end + 1 - cr - 8);
    at = end + 1;
  }
  return out;
}

class GatewayTest : public ::testing::Test {
protected:
  Network net;
  std::vector<std::string> log;
  fs::path root = fs::path(std::getenv("CORVANEL_HOME")), dir = root / "VEXA";
  double now = 50;

  void SetUp() override {
    fs::remove_all(dir);
    fs::create_directories(dir);
    StationSetup gw, b, e;
    gw.address = G;
    gw.gateway = true;
    gw.gatewayDir = dir.string();
    gw.driveRoot = root.string();
    b.address = B;
    b.port = 0;
    e.address = E;
    e.echo = true;
    SimOptions o;
    o.stations = {gw, b, e};
    buildNetwork(net, o);
    net.log = [this](const std::string &line) { log.push_back(line); };
    Station &modem = *findStation(net, B);
    stationAttach(net, modem, true, now);
    stationInput(net, modem, "ATO\r", now);
    modem.output.clear();
  }
  Station &gateway() { return *findStation(net, G); }
  // Delivers the packets of a file from `from` to the gateway.
  void receive(const std::string &from, const std::string &to, const std::string &name,
               const std::string &content) {
    for (const std::string &bytes : gatewayPackets(from, to, name, content, timeField)) {
      PacketReader r;
      for (unsigned char c : bytes)
        if (readPacketByte(r, c, now)) gatewayReceive(net, gateway(), r.packet);
    }
  }
};

} // namespace

TEST(GatewayPackets, FramedAsCorvanelFramesAFile) {
  EXPECT_TRUE(gatewayPackets(G, B, "EMPTY.TXT", "", timeField).empty());
  std::string head = G + "/" + B + "\r" + timeField + "\r";
  EXPECT_EQ(gatewayPackets(G, B + ">ab", "A.TXT", "x\x01y", timeField),
            std::vector<std::string>{head + "\x02\\ab\\A.TXT\rx\x10!y\x03"});

  // Control bytes double in the escaped stream: the packets are full (490
  // bytes), no escape is parted from its byte, and the data comes back whole.
  std::string content;
  for (int i = 0; i < 2000; i++) content += char(i % 7 == 0 ? 0x10 : 'a' + i % 26);
  std::vector<std::string> packets = gatewayPackets(G, B, "BIG.TXT", content, timeField);
  ASSERT_GT(packets.size(), 4u);
  std::string data;
  for (size_t i = 0; i < packets.size(); i++) {
    const std::string &p = packets[i];
    ASSERT_EQ(p.substr(0, head.size()), head);
    EXPECT_LE(p.size(), 490u);
    bool last = i + 1 == packets.size();
    EXPECT_EQ(p.back(), last ? '\x03' : '\x01') << i;
    if (!last) {
      EXPECT_GE(p.size(), 489u) << i;
    }
    std::string body = p.substr(head.size(), p.size() - head.size() - 1);
    EXPECT_NE(body.back(), '\x10') << i;
    data += decodeEscapes(body);
  }
  EXPECT_EQ(data, "\x02\\BIG.TXT\r" + content);
}

// Pending lines go out in order and are marked done; a done line, a line
// without its end (still being written) and a line for a missing file send
// nothing; the next look sends nothing again.
TEST_F(GatewayTest, SendsThePendingLinesOfTheJobFile) {
  writeHost(root / "OUT" / "ONE.TXT", "first");
  writeHost(root / "OUT" / "Two.txt", "second");
  std::string job = "!" + B.substr(1) + ",\\OUT\\ONE.TXT\r\n" + B + ",\\OUT\\ONE.TXT\r\n" + B +
                    ",\\OUT\\NONE.TXT\r\n" + B.substr(0, 7) + " " + B.substr(7) +
                    ",c:\\out\\two.txt\r\n" + B + ",\\OUT\\..\\VEXA\\VEXA.LOG\r\n" + B +
                    ",\\OUT\\ONE.TXT";
  writeHost(dir / "VEXA.JOB", job);
  gatewayPoll(net, gateway(), now);

  std::string expected = job;
  for (size_t at : {size_t(0), job.find(B + ",\\OUT\\NONE"), job.find(B.substr(0, 7) + " "),
                    job.find(B + ",\\OUT\\..")})
    expected[at] = '!';
  size_t second = job.find('\n') + 1;
  expected[second] = '!';
  EXPECT_EQ(readHost(dir / "VEXA.JOB"), expected);

  std::string sent;
  for (const std::string &p : gatewayPackets(G, B, "ONE.TXT", "first", timeField)) sent += p;
  for (const std::string &p : gatewayPackets(G, B, "TWO.TXT", "second", timeField)) sent += p;
  EXPECT_EQ(withoutTimes(findStation(net, B)->output), withoutTimes(sent));
  std::string logged = readHost(dir / "VEXA.LOG");
  EXPECT_NE(logged.find("," + G + "," + B + ",S 54\r\n"), std::string::npos) << logged;
  EXPECT_NE(logged.find("," + G + "," + B + ",S 55\r\n"), std::string::npos) << logged;
  EXPECT_EQ(std::count(logged.begin(), logged.end(), '\n'), 2) << logged;

  findStation(net, B)->output.clear();
  gatewayPoll(net, gateway(), now + 1);
  EXPECT_TRUE(findStation(net, B)->output.empty());
}

// A message for the gateway is filed in a mailbox file that Corvanel's own
// reader reads. Here the write-out cannot happen (a directory holds its
// name), so the record stays and can be read.
TEST_F(GatewayTest, MailboxFilesAreCorvanelsOwn) {
  fs::create_directories(dir / "NEWS.TXT");
  std::string content(1200, 'n');
  receive(B, G, "NEWS.TXT", content);
  ASSERT_TRUE(fs::exists(dir / gatewayMailboxName(B)));
  paths.programDir = "C:\\VEXA\\";
  int file = dosOpen("C:\\VEXA\\" + gatewayMailboxName(B), DosMode::Read);
  int32_t position = 0;
  ASSERT_EQ(readMailboxRecord(file, position), recordReady);
  EXPECT_EQ(messageInfo.sender, B);
  EXPECT_EQ(messageInfo.recipient, G);
  EXPECT_EQ(messageInfo.dateText, "29.02.24");
  EXPECT_EQ(messageInfo.timeText, "13:45");
  EXPECT_EQ(messageInfo.bodyLength, 1200);
  std::string body(1200, '\0');
  dosSeek(file, messageInfo.bodyPosition);
  EXPECT_EQ(dosRead(file, body.data(), body.size()), 1200u);
  EXPECT_EQ(body, content);
  dosClose(file);
  paths = Paths();

  // With its place free the next message writes both out and the mailbox goes.
  fs::remove(dir / "NEWS.TXT");
  receive(B, G, "MORE.TXT", "more");
  EXPECT_EQ(readHost(dir / "NEWS.TXT"), content);
  EXPECT_EQ(readHost(dir / "MORE.TXT"), "more");
  EXPECT_FALSE(fs::exists(dir / gatewayMailboxName(B)));
  std::string logged = readHost(dir / "VEXA.LOG");
  EXPECT_EQ(std::count(logged.begin(), logged.end(), '\n'), 2) << logged;
  EXPECT_NE(logged.find("," + B + "," + G + ",R\r\n"), std::string::npos) << logged;
}

// Runs f while no file may grow past `room` bytes, as on a full disk.
template <typename F> void withFullDisk(size_t room, F f) {
  rlimit old{};
  getrlimit(RLIMIT_FSIZE, &old);
  rlimit small = old;
  small.rlim_cur = room;
  auto oldHandler = std::signal(SIGXFSZ, SIG_IGN);
  setrlimit(RLIMIT_FSIZE, &small);
  f();
  setrlimit(RLIMIT_FSIZE, &old);
  std::signal(SIGXFSZ, oldHandler);
}

// A full directory while mail comes in: a message waiting in the mailbox
// stays whole, and no part of a file is left where Corvanel would list it
// as new; once there is room it goes.
TEST_F(GatewayTest, AFullDirectoryKeepsTheMailThatWaits) {
  fs::create_directories(dir / "NEWS.TXT"); // its place is taken: it waits
  std::string content(1200, 'n');
  receive(B, G, "NEWS.TXT", content);
  fs::remove(dir / "NEWS.TXT");
  withFullDisk(1000, [&] { receive(B, G, "MORE.TXT", "more"); });
  EXPECT_FALSE(fs::exists(dir / "NEWS.TXT")) << "a part of NEWS.TXT was left";
  std::string box = readHost(dir / gatewayMailboxName(B));
  EXPECT_NE(box.find(content), std::string::npos) << box.size() << " bytes left in the mailbox";

  receive(B, G, "LAST.TXT", "last");
  EXPECT_EQ(readHost(dir / "NEWS.TXT"), content);
  EXPECT_EQ(readHost(dir / "LAST.TXT"), "last");
  EXPECT_FALSE(fs::exists(dir / gatewayMailboxName(B)));
  for (const auto &e : fs::directory_iterator(dir))
    EXPECT_NE(e.path().filename().string()[0], '.') << "left: " << e.path();
}

// A packet that the full directory keeps out of its message leaves a hole:
// the message is skipped, not written out without the piece, also when the
// room is back for its last packet.
TEST_F(GatewayTest, APacketTheFullDirectoryDropsCutsItsMessage) {
  std::vector<std::string> packets =
      gatewayPackets(B, G, "BIG.TXT", std::string(1200, 'b'), timeField);
  ASSERT_EQ(packets.size(), 3u);
  auto deliver = [&](const std::string &bytes) {
    PacketReader r;
    for (unsigned char c : bytes)
      if (readPacketByte(r, c, now)) gatewayReceive(net, gateway(), r.packet);
  };
  deliver(packets[0]);
  withFullDisk(700, [&] { deliver(packets[1]); }); // the first one fits
  deliver(packets[2]);
  EXPECT_FALSE(fs::exists(dir / "BIG.TXT")) << readHost(dir / "BIG.TXT").size() << " bytes";
  receive(B, G, "NEXT.TXT", "next");
  EXPECT_FALSE(fs::exists(dir / "BIG.TXT")) << readHost(dir / "BIG.TXT").size() << " bytes";
  EXPECT_EQ(readHost(dir / "NEXT.TXT"), "next");
  EXPECT_FALSE(fs::exists(dir / gatewayMailboxName(B)));
}

TEST_F(GatewayTest, WhereReceivedFilesGo) {
  fs::create_directories(dir / "Ab");
  struct Case {
    std::string to, name, file; // file: where it lands, empty for nowhere
  } cases[] = {
      {G, "news.txt", "NEWS.TXT"},
      {G + ">AB", "SUB.TXT", "Ab/SUB.TXT"},
      {G + ">XY", "NOSUB.TXT", "NOSUB.TXT"}, // no such directory: the top
      {G, "VEXA.JOB", "TZR_DENY.$$$"},
      {G, "TZR.CFG", "TZR_DENY.$$$"},
      {G, "56CD78EF.MMR", "TZR_DENY.$$$"},
      {G, "..", ""},
      {G, "A:B", ""},
  };
  for (const Case &c : cases) {
    fs::remove(dir / "TZR_DENY.$$$");
    receive(B, c.to, c.name, "content of " + c.name);
    if (!c.file.empty()) {
      EXPECT_EQ(readHost(dir / c.file), "content of " + c.name) << c.name;
    }
    EXPECT_FALSE(fs::exists(dir / gatewayMailboxName(B))) << c.name;
  }
  EXPECT_FALSE(fs::exists(root / "A:B"));
  EXPECT_FALSE(fs::exists(dir / "VEXA.JOB"));
}

// The whole way through the network: a job line for the echo station comes
// back to the gateway directory as a file.
TEST_F(GatewayTest, AJobForTheEchoStationComesBack) {
  writeHost(root / "LETTER.TXT", "Dear echo\r\n");
  writeHost(dir / "VEXA.JOB", E + ",\\LETTER.TXT\r\n");
  EXPECT_DOUBLE_EQ(networkNextEvent(net, now), 0);
  networkTick(net, now);
  EXPECT_EQ(readHost(dir / "LETTER.TXT"), "Dear echo\r\n");
  EXPECT_EQ(readHost(dir / "VEXA.JOB")[0], '!');
  std::string logged = readHost(dir / "VEXA.LOG");
  EXPECT_LT(logged.find("," + G + "," + E + ",S "), logged.find("," + E + "," + G + ",R"))
      << logged;
  EXPECT_NEAR(networkNextEvent(net, now), 1.0, 1e-9); // the next look
}
