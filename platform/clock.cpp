// The host clock: local time as a count of civil microseconds (days since
// 1970-01-01 of the local date, plus the time of day), so that the virtual
// clock of the tests needs no time zone; ticks from a monotonic clock.
#include "platform/clock.h"

#include <cerrno>
#include <cstdio>
#include <ctime>

#include "platform/video.h"

namespace {

constexpr int64_t microsPerDay = 86400LL * 1000000;

// While on, both readings stand still until hostClockAdvance moves them together or hostClockSet
// replaces the civil one alone.
struct VirtualClock {
  bool on = false;
  int64_t civil = 0;     // local time, civil microseconds
  int64_t monotonic = 0; // microseconds
};
VirtualClock virtualClock;

// Days since 1970-01-01 of a proleptic Gregorian date.
int64_t daysFromCivil(int64_t y, int m, int d) {
  // Years are counted from March, so that the leap day ends the year; January and February belong
  // to the year before.
  y -= m <= 2;
  int64_t era = (y >= 0 ? y : y - 399) / 400;
  int64_t yoe = y - era * 400;
  // Days before the month, counted from March: 0 for March, 31 for April, 61 for May.
  int64_t doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d - 1;
  int64_t doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
  return era * 146097 + doe - 719468;
}

// The date of a day count since 1970-01-01.
void civilFromDays(int64_t z, int &y, int &m, int &d) {
  z += 719468;
  int64_t era = (z >= 0 ? z : z - 146096) / 146097;
  int64_t doe = z - era * 146097;
  // The leap days come off before the division, so that a leap day stays in its own year: day 1460
  // gives 1459 / 365 = 3, not 4.
  int64_t yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
  int64_t doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
  int64_t mp = (5 * doy + 2) / 153;
  d = int(doy - (153 * mp + 2) / 5 + 1);
  m = int(mp < 10 ? mp + 3 : mp - 9);
  y = int(yoe + era * 400 + (m <= 2));
}

int64_t realCivilNow() {
  timespec ts;
  clock_gettime(CLOCK_REALTIME, &ts);
  time_t t = ts.tv_sec;
  tm lt;
  localtime_r(&t, &lt);
  // The local fields are counted as they read, without a zone offset, so this value jumps when
  // daylight saving changes.
  int64_t seconds = daysFromCivil(lt.tm_year + 1900, lt.tm_mon + 1, lt.tm_mday) * 86400 +
                    lt.tm_hour * 3600 + lt.tm_min * 60 + lt.tm_sec;
  return seconds * 1000000 + ts.tv_nsec / 1000;
}

int64_t realMonotonicNow() {
  timespec ts;
  clock_gettime(CLOCK_MONOTONIC, &ts);
  return int64_t(ts.tv_sec) * 1000000 + ts.tv_nsec / 1000;
}

int64_t civilNow() {
  return virtualClock.on ? virtualClock.civil : realCivilNow();
}

int64_t floorDiv(int64_t a, int64_t b) {
  // Plain division cuts toward zero; one microsecond before 1970 must give day -1, not 0, to leave
  // a time of day that is not negative.
  return a / b - (a % b != 0 && (a < 0) != (b < 0));
}

} // namespace

// Rounds up, so that a wait is not cut short: 0.0025 seconds become 3 ms.
int msCovering(double seconds) {
  double ms = seconds * 1000;
  int whole = int(ms);
  return whole + (whole < ms);
}

double hostSecondsSinceMidnight() {
  int64_t c = civilNow();
  return double(c - floorDiv(c, microsPerDay) * microsPerDay) / 1e6;
}

uint16_t hostTicks() {
  int64_t us = virtualClock.on ? virtualClock.monotonic : realMonotonicNow();
  // The count wraps at 65536, after about an hour.
  return uint16_t(us * 182 / 10000000); // 18.2 ticks a second
}

HostDateTime hostNow() {
  int64_t c = civilNow();
  int64_t days = floorDiv(c, microsPerDay);
  int seconds = int((c - days * microsPerDay) / 1000000);
  HostDateTime t{};
  civilFromDays(days, t.year, t.month, t.day);
  t.hour = seconds / 3600;
  t.minute = seconds / 60 % 60;
  t.second = seconds % 60;
  return t;
}

std::string hostDosDate() {
  HostDateTime t = hostNow();
  char s[16];
  std::snprintf(s, sizeof s, "%02d-%02d-%04d", t.month, t.day, t.year);
  return s;
}

std::string hostDosTime() {
  HostDateTime t = hostNow();
  char s[16];
  std::snprintf(s, sizeof s, "%02d:%02d:%02d", t.hour, t.minute, t.second);
  return s;
}

void hostSleepMs(int ms) {
  videoFlush();
  if (ms <= 0) return;
  if (virtualClock.on) {
    hostClockAdvance(ms / 1000.0);
    return;
  }
  timespec left{ms / 1000, long(ms % 1000) * 1000000};
  // A signal ends the sleep early and leaves the remaining time in left, so the loop sleeps only
  // the rest.
  while (nanosleep(&left, &left) != 0 && errno == EINTR) {
  }
}

void hostClockSetVirtual(bool on) {
  // Only the change from off to on copies the host's time; switching on again keeps the virtual
  // time.
  if (on && !virtualClock.on) {
    virtualClock.civil = realCivilNow();
    virtualClock.monotonic = realMonotonicNow();
  }
  virtualClock.on = on;
}

bool hostClockVirtual() {
  return virtualClock.on;
}

void hostClockSet(const HostDateTime &t) {
  // Must come before civil is set, since switching on overwrites it. The ticks do not jump with
  // the date.
  hostClockSetVirtual(true);
  int64_t seconds =
      daysFromCivil(t.year, t.month, t.day) * 86400 + t.hour * 3600 + t.minute * 60 + t.second;
  virtualClock.civil = seconds * 1000000;
}

void hostClockAdvance(double seconds) {
  // Written as a negation so that NaN is turned away too.
  if (!virtualClock.on || !(seconds > 0)) return;
  int64_t us = int64_t(seconds * 1e6 + 0.5); // rounded (seconds > 0)
  virtualClock.civil += us;
  virtualClock.monotonic += us;
}
