#pragma once
// Clock and timing of the host: local time of day, the 18.2 Hz tick counter of a
// monotonic clock, DOS date and time texts, sleeping. Tests can switch to a
// virtual clock that sleeping advances instantly.
#include <cstdint>
#include <string>

// Seconds since local midnight, fractional (resolution well below a tick).
double hostSecondsSinceMidnight();
// Low 16 bits of a tick counter (1 tick = 1/18.2 s) of a monotonic clock; wraps.
uint16_t hostTicks();
// DOS date text "MM-DD-YYYY" and time text "HH:MM:SS" of the local clock.
std::string hostDosDate();
std::string hostDosTime();
// Local date and time as numbers.
struct HostDateTime {
  int year, month, day, hour, minute, second;
};
HostDateTime hostNow();
// Blocks for ms milliseconds (flushes the screen first). Virtual clock: advances.
void hostSleepMs(int ms);
// Whole milliseconds that cover a time in seconds (rounded up), for the waits.
int msCovering(double seconds);

// Virtual clock for tests: time stands still except through hostSleepMs,
// hostWait time-outs and hostClockAdvance; the ticks follow it. Switching it on
// starts it at the real local time.
void hostClockSetVirtual(bool on);
bool hostClockVirtual();
// Sets the virtual local date and time (switches the virtual clock on).
void hostClockSet(const HostDateTime &t);
// Moves the virtual clock forward; nothing when it is off or seconds <= 0.
void hostClockAdvance(double seconds);
