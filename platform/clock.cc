/*
 * Supplies local wall time and a steady millisecond count, with a switch between the system's
 * clock and one set by the caller. CurrentClock returns a fixed forwarding object that looks up
 * g_clock at each call, so a reference kept by a caller follows later SetClock calls.
 */
#include "platform/clock.h"

#include <sys/time.h>

#include <chrono>
#include <ctime>

namespace lenslog {
namespace {

class LocalClock final : public Clock {
 public:
  DateTime Now() override {
    struct timeval tv;
    ::gettimeofday(&tv, nullptr);
    struct tm tm;
    time_t secs = tv.tv_sec;
    ::localtime_r(&secs, &tm);
    DateTime d;
    // struct tm counts years from 1900 and months from 0.
    d.year = tm.tm_year + 1900;
    d.month = tm.tm_mon + 1;
    d.day = tm.tm_mday;
    d.hour = tm.tm_hour;
    d.minute = tm.tm_min;
    d.second = tm.tm_sec;
    // Microseconds divided by 10000, rounded down: 987654 gives 98.
    d.hundredths = int(tv.tv_usec / 10000);
    return d;
  }
  uint64_t MonotonicMs() override {
    using namespace std::chrono;
    // steady_clock is unaffected when the wall clock is set.
    return uint64_t(duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count());
  }
};

Clock* g_clock = nullptr;

}  // namespace

Clock& SystemClock() {
  static LocalClock clock;
  return clock;
}
namespace {

// What CurrentClock() hands out: passes every call to the clock set now.
class SwitchedClock final : public Clock {
 public:
  DateTime Now() override { return Target().Now(); }
  uint64_t MonotonicMs() override { return Target().MonotonicMs(); }

 private:
  static Clock& Target() { return g_clock != nullptr ? *g_clock : SystemClock(); }
};

}  // namespace

Clock& CurrentClock() {
  static SwitchedClock clock;
  return clock;
}
void SetClock(Clock* clock) { g_clock = clock; }

}  // namespace lenslog
