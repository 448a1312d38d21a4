// The clock: the DOS date and time from the local time, and a clock that
// tests can fix.
#pragma once

#include <cstdint>

namespace lenslog {

struct DateTime {
  int year = 1980;  // four digits
  int month = 1;    // 1..12
  int day = 1;      // 1..31
  int hour = 0;     // 0..23
  int minute = 0;
  int second = 0;
  int hundredths = 0;  // 0..99
};

class Clock {
 public:
  virtual ~Clock() = default;
  virtual DateTime Now() = 0;
  // Milliseconds from an arbitrary start, never going back (for pauses and
  // time limits).
  virtual uint64_t MonotonicMs() = 0;
};

// A clock that stands still until moved; for tests.
class FixedClock final : public Clock {
 public:
  explicit FixedClock(DateTime now = {}) : now_(now) {}
  DateTime Now() override { return now_; }
  uint64_t MonotonicMs() override { return ms_; }
  void Set(const DateTime& now) { now_ = now; }
  void AdvanceMs(uint64_t ms) { ms_ += ms; }

 private:
  DateTime now_;
  uint64_t ms_ = 0;
};

Clock& SystemClock();
// The clock the program reads; tests may swap it. Never null.
Clock& CurrentClock();
void SetClock(Clock* clock);  // nullptr restores SystemClock()

}  // namespace lenslog
