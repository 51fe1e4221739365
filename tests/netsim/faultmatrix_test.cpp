// Transfer runs under the simulator's faults, one row of the table each: a
// queue of two items for the echo station is sent, and their echo received,
// while one fault strikes station A's line. Each row checks that both runs end
// within their time-outs, that an item counts as sent only when the echo
// station got it whole, that nothing is written out that was not sent, and
// that a second run (the one-off fault spent) finishes what is left.
#include <chrono>
#include <cstdio>
#include <thread>

#include "frame/config.h"
#include "frame/messages.h"
#include "frame/paths.h"
#include "link/modem.h"
#include "link/serial.h"
#include "link/transfer.h"
#include "platform/clock.h"
#include "platform/serialhost.h"
#include "tests/netsim/echonet.h"
#include "tests/support/files.h"
#include "tests/support/screenfix.h"
#include "ui/dirsvc.h"

namespace {

using Clock = std::chrono::steady_clock;

// The queue: ONE.TXT goes out as two packets (490 bytes and the rest), TWO.TXT
// as one. The packets station A sends on line: 490, 262 and 149 bytes.
struct Item {
  std::string name, content;
};
const std::vector<Item> &items() {
  static const std::vector<Item> list = [] {
    std::string one, two;
    for (int i = 0; i < 600; i++) one += char(i % 7 == 0 ? i % 4 : 'a' + i % 26);
    for (int i = 0; i < 100; i++) two += char('A' + i % 26);
    return std::vector<Item>{{"ONE.TXT", one}, {"TWO.TXT", two}};
  }();
  return list;
}

struct FaultRow {
  const char *name;
  std::string faults; // keys of station A (faults strike what A sends or is sent)
  int damaged;        // the item (1, 2) whose echo the fault damages on the way back; 0 none
  double seconds;     // the longest a run may take
};

void PrintTo(const FaultRow &row, std::ostream *out) {
  *out << row.name;
}

// Damage on the way back cannot be mended by resending: the echo of that
// item is lost for good, so it must not be written out at all. A flipped
// bit inside the data is the one damage the packets (which carry no check
// sum) cannot show: that item may come back with that one byte changed.
const FaultRow rows[] = {
    {"none", "", 0, 45},
    {"carrier_lost_after_the_first_packet", "drop-carrier-after=490", 0, 45},
    {"carrier_lost_after_the_first_item", "drop-carrier-after=752", 0, 45},
    {"carrier_lost_after_the_last_packet", "drop-carrier-after=901", 0, 45},
    {"carrier_lost_inside_a_packet", "drop-carrier-after=600", 0, 45},
    {"verbose_no_carrier_while_listening", "drop-carrier-at=4,no-carrier=verbose", 0, 45},
    {"cts_held_off_past_the_send_time_out", "cts-off-after=600", 0, 45},
    {"first_packet_back_dropped", "drop-packet=1", 1, 45},
    {"last_packet_of_an_item_back_dropped", "drop-packet=2", 1, 45},
    {"header_byte_back_corrupted", "corrupt-byte=15", 1, 45},
    {"data_byte_back_corrupted", "corrupt-byte=300", 1, 45},
    {"noise_before_every_packet", "noise-between=1", 0, 45},
    {"noise_every_second", "noise=0.7", 0, 45},
    {"delay_of_3_seconds", "delay=3000", 0, 60},
};

class FaultMatrixTest : public ScreenTest, public testing::WithParamInterface<FaultRow> {
protected:
  EchoNetwork net;

  void SetUp() override {
    ScreenTest::SetUp();
    setUpOwnStation();
    paths.idsFile = "C:\\TZR.IDS";
    // Rows share the home when the cases run in one process.
    DosSearch search;
    DosEntry entry;
    for (bool more = dosFindFirst("C:\\*.*", 0, search, entry); more;
         more = dosFindNext(search, entry))
      if (!entry.name.starts_with("TZR-")) dosDelete("C:\\" + entry.name);
    if (!directoryExists("C:\\OUT")) dosMakeDir("C:\\OUT");
    std::string jobs;
    for (const Item &item : items()) {
      writeDosFile("C:\\OUT\\" + item.name, item.content);
      jobs += echoStation + ",C:\\OUT\\" + item.name + "\r\n";
    }
    writeDosFile(paths.jobFile, jobs);
    std::string stationA = own + ",port=0,configured=1,carrier-back=1";
    if (!GetParam().faults.empty()) stationA += "," + GetParam().faults;
    std::string log = testing::TempDir() + "netsim-faults-" + GetParam().name + ".log";
    std::remove(log.c_str()); // the simulator appends
    ASSERT_TRUE(startEchoNetwork(net, stationA, log));
  }
  void TearDown() override { stopEchoNetwork(net); }

  // One transfer run; its length in seconds.
  static double timedRun() {
    auto start = Clock::now();
    runTransfer();
    return std::chrono::duration<double>(Clock::now() - start).count();
  }

  // Waits until station A shows CTS and DCD again (at most 20 s), as a user
  // would before the next run.
  static void waitUntilModemReady() {
    ASSERT_NE(openSerialPort(1, 4800), 0);
    for (auto end = Clock::now() + std::chrono::seconds(20);
         (readModemStatus() & (ctsBit | dcdBit)) != (ctsBit | dcdBit) && Clock::now() < end;)
      hostSerialWait(100);
    EXPECT_EQ(readModemStatus() & (ctsBit | dcdBit), ctsBit | dcdBit);
    closeSerialPort();
  }

  // The items whose job line is marked done, by number (1, 2).
  std::vector<int> markedItems() {
    std::vector<int> marked;
    if (!exists(paths.jobFile)) return {1, 2};
    std::string jobs = readDosFile(paths.jobFile);
    for (size_t i = 0, start = 0; i < items().size(); i++) {
      if (jobs[start] == '!') marked.push_back(int(i) + 1);
      start = jobs.find("\r\n", start) + 2;
    }
    return marked;
  }

  // Send lines of the log.
  int sendLines() {
    if (!exists(paths.logFile)) return 0;
    std::string log = readDosFile(paths.logFile);
    int n = 0;
    for (size_t at = 0;
         (at = log.find("," + own + "," + echoStation + ",S ", at)) != std::string::npos; at++)
      n++;
    return n;
  }
};

} // namespace

TEST_P(FaultMatrixTest, QueueOfTwoItemsUnderTheFault) {
  const FaultRow &row = GetParam();

  // The run under the fault ends within its time-outs; every item it counts as
  // sent is logged once.
  EXPECT_LE(timedRun(), row.seconds);
  std::vector<int> marked = markedItems();
  EXPECT_EQ(sendLines(), int(marked.size()));

  // The next run finishes the queue.
  waitUntilModemReady();
  EXPECT_LE(timedRun(), row.seconds);
  EXPECT_FALSE(exists(paths.jobFile)) << readDosFile(paths.jobFile);

  // What came back: each item whole, except one whose echo the fault damaged,
  // which is not written out (or, for a flipped data bit, differs in that byte).
  bool flippedData = row.faults.starts_with("corrupt-byte") && row.faults != "corrupt-byte=15";
  for (size_t i = 0; i < items().size(); i++) {
    const Item &item = items()[i];
    std::string name = "C:\\" + item.name;
    bool damaged = row.damaged == int(i) + 1;
    if (!damaged) {
      ASSERT_TRUE(exists(name)) << item.name;
      EXPECT_EQ(readDosFile(name), item.content) << item.name;
    } else if (exists(name)) {
      std::string got = readDosFile(name);
      ASSERT_TRUE(flippedData) << item.name << " written out damaged";
      ASSERT_EQ(got.size(), item.content.size());
      int differing = 0;
      for (size_t k = 0; k < got.size(); k++) differing += got[k] != item.content[k];
      EXPECT_EQ(differing, 1);
    }
  }
  // Nothing else was written out.
  DosSearch search;
  DosEntry entry;
  for (bool more = dosFindFirst("C:\\*.*", 0, search, entry); more;
       more = dosFindNext(search, entry)) {
    bool known = entry.name == "TZR.LOG" || entry.name.ends_with(".MMR") ||
                 entry.name == "ONE.TXT" || entry.name == "TWO.TXT" ||
                 entry.name.starts_with("TZR-");
    EXPECT_TRUE(known) << entry.name;
  }
}

INSTANTIATE_TEST_SUITE_P(Faults, FaultMatrixTest, testing::ValuesIn(rows),
                         [](const testing::TestParamInfo<FaultRow> &row) {
                           return std::string(row.param.name);
                         });
