// The host clock: the virtual clock of the tests (date arithmetic, texts, ticks
// and their wrap) and the real clock against the C library.
#include <chrono>
#include <ctime>
#include <gtest/gtest.h>

#include "platform/clock.h"

namespace {

class ClockTest : public ::testing::Test {
protected:
  void TearDown() override { hostClockSetVirtual(true); }
};

TEST_F(ClockTest, VirtualTimeMovesOnlyWhenAdvanced) {
  hostClockSet({2026, 3, 7, 9, 5, 4});
  EXPECT_EQ(hostDosDate(), "03-07-2026");
  EXPECT_EQ(hostDosTime(), "09:05:04");
  EXPECT_DOUBLE_EQ(hostSecondsSinceMidnight(), 9 * 3600 + 5 * 60 + 4);
  uint16_t ticks = hostTicks();
  EXPECT_EQ(hostTicks(), ticks);
  hostSleepMs(250);
  EXPECT_DOUBLE_EQ(hostSecondsSinceMidnight(), 9 * 3600 + 5 * 60 + 4.25);
  hostClockAdvance(-10); // never backwards
  hostClockAdvance(0);
  EXPECT_DOUBLE_EQ(hostSecondsSinceMidnight(), 9 * 3600 + 5 * 60 + 4.25);
  hostSleepMs(-5);
  EXPECT_DOUBLE_EQ(hostSecondsSinceMidnight(), 9 * 3600 + 5 * 60 + 4.25);
}

// A wait is never cut short: any part of a millisecond left waits a whole one
// (a wait of 0 ms would spin until the time is up).
TEST(WaitTime, RoundsUpToWholeMilliseconds) {
  const struct {
    double seconds;
    int ms;
  } cases[] = {{0, 0}, {0.0000001, 1}, {0.001, 1}, {0.0011, 2}, {0.25, 250},
               {2.5, 2500}, {54.9450549, 54946}, {-0.0004, 0}, {-1.5, -1500}};
  for (const auto &c : cases) EXPECT_EQ(msCovering(c.seconds), c.ms) << c.seconds;
}

TEST_F(ClockTest, DateAndTimeRollOver) {
  struct Case {
    HostDateTime start;
    double seconds;
    const char *date, *time;
  };
  const Case cases[] = {
      {{1999, 12, 31, 23, 59, 59}, 1, "01-01-2000", "00:00:00"},
      {{2024, 2, 28, 23, 59, 30}, 30, "02-29-2024", "00:00:00"},
      {{2023, 2, 28, 12, 0, 0}, 86400, "03-01-2023", "12:00:00"},
      {{2000, 2, 28, 0, 0, 0}, 86400, "02-29-2000", "00:00:00"},
      {{2100, 2, 28, 0, 0, 0}, 86400, "03-01-2100", "00:00:00"},
      {{2026, 4, 30, 23, 0, 0}, 3600.5, "05-01-2026", "00:00:00"},
      {{2026, 1, 1, 0, 0, 0}, 365 * 86400.0, "01-01-2027", "00:00:00"},
  };
  for (const Case &c : cases) {
    hostClockSet(c.start);
    hostClockAdvance(c.seconds);
    EXPECT_EQ(hostDosDate(), c.date) << c.date;
    EXPECT_EQ(hostDosTime(), c.time) << c.date;
  }
  hostClockSet({2026, 6, 1, 23, 59, 59});
  hostClockAdvance(1.75);
  EXPECT_DOUBLE_EQ(hostSecondsSinceMidnight(), 0.75);
  HostDateTime t = hostNow();
  EXPECT_EQ(t.year * 10000 + t.month * 100 + t.day, 20260602);
}

TEST_F(ClockTest, TicksFollowTheVirtualClockAndWrap) {
  uint16_t t0 = hostTicks();
  hostClockAdvance(10);
  EXPECT_EQ(uint16_t(hostTicks() - t0), 182);
  hostClockSet({2026, 1, 1, 0, 0, 0}); // setting the date leaves the ticks alone
  EXPECT_EQ(uint16_t(hostTicks() - t0), 182);
  hostClockAdvance(3600); // 65520 ticks: the 16-bit counter goes once round
  EXPECT_EQ(int16_t(hostTicks() - t0), 182 - 16);
}

TEST_F(ClockTest, RealClockAgreesWithTheCLibraryAndSleeps) {
  hostClockSetVirtual(false);
  EXPECT_FALSE(hostClockVirtual());
  std::time_t now = std::time(nullptr);
  std::tm lt = *std::localtime(&now);
  double want = lt.tm_hour * 3600 + lt.tm_min * 60 + lt.tm_sec;
  double got = hostSecondsSinceMidnight();
  if (got < want) got += 86400; // crossed midnight in between
  EXPECT_LT(got - want, 2.0);
  HostDateTime t = hostNow();
  EXPECT_EQ(t.year, lt.tm_year + 1900);

  auto start = std::chrono::steady_clock::now();
  uint16_t ticks = hostTicks();
  hostSleepMs(120);
  auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() -
                                                                  start);
  EXPECT_GE(ms.count(), 120);
  EXPECT_GE(uint16_t(hostTicks() - ticks), 2); // 120 ms is 2.18 ticks
}

} // namespace
