/*
 * Checks the conversions between dates or times and their serial numbers against an independent
 * calendar, at the range ends and on impossible input. Valid numbers are converted both ways, so a
 * slip in either direction shows up. The last test swaps in a fixed clock shared by the program
 * and has to take it out again.
 */
#include "picture/calendar.h"

#include <gtest/gtest.h>

#include <chrono>

namespace lenslog {
namespace {

using namespace std::chrono;

TEST(Calendar, EveryValidDayMatchesTheGregorianCalendar) {
  // Day 0 is 28 December 1800, which makes 1 January 1801 day 4, the first valid one.
  const sys_days epoch = year{1800} / December / 28;
  for (int32_t n = kFirstDayNumber; n <= kLastDayNumber; ++n) {
    year_month_day ymd{epoch + days{n}};
    CalendarDate want{int(unsigned(ymd.day())), int(unsigned(ymd.month())), int(ymd.year())};
    ASSERT_EQ(DayNumber(want.day, want.month, want.year), n);
    std::optional<CalendarDate> got = DateOfDayNumber(n);
    ASSERT_TRUE(got.has_value()) << n;
    ASSERT_EQ(*got, want) << n;
  }
}

TEST(Calendar, RangeEndsAndInvalidDates) {
  EXPECT_EQ(DayNumber(1, 1, 1801), 4);
  EXPECT_EQ(DayNumber(31, 12, 2099), 109211);
  // Year 0 counts as 1900, which had no 29 February.
  struct Case {
    int day, month, year;
  } invalid[] = {{31, 12, 1800}, {1, 1, 2100}, {29, 2, 1900}, {29, 2, 0}, {0, 1, 1991},
                 {32, 1, 1991},  {1, 0, 1991}, {1, 13, 1991}, {31, 4, 1991}, {29, 2, 1991}};
  for (const Case& c : invalid) {
    EXPECT_EQ(DayNumber(c.day, c.month, c.year), 0) << c.day << "/" << c.month << "/" << c.year;
  }
  EXPECT_EQ(DayNumber(29, 2, 2000), DayNumber(28, 2, 2000) + 1);
  EXPECT_EQ(DayNumber(5, 1, 91), DayNumber(5, 1, 1991));
  for (int32_t n : {0, 3, 109212, -1}) EXPECT_FALSE(DateOfDayNumber(n).has_value()) << n;
}

TEST(Calendar, TimeValuesRoundTripOverTheWholeDay) {
  EXPECT_EQ(TimeValue(0, 0, 0, 0), 1);
  EXPECT_EQ(TimeValue(23, 59, 59, 99), kLastTimeValue);
  // A step of 7 samples the day quickly while still varying the hundredths.
  for (int32_t v = 1; v <= kLastTimeValue; v += 7) {
    TimeOfDay t = TimeOfTimeValue(v).value();
    ASSERT_EQ(TimeValue(t.hour, t.minute, t.second, t.hundredths), v);
  }
  EXPECT_FALSE(TimeOfTimeValue(0).has_value());
  EXPECT_FALSE(TimeOfTimeValue(kLastTimeValue + 1).has_value());
  EXPECT_EQ(TimeValue(24, 0, 0, 0), 0);
  EXPECT_EQ(TimeValue(12, 60, 0, 0), 0);
}

TEST(Calendar, TodayAndNowComeFromTheClock) {
  FixedClock clock(DateTime{1991, 1, 5, 14, 5, 30, 25});
  SetClock(&clock);
  EXPECT_EQ(TodayDayNumber(), DayNumber(5, 1, 1991));
  EXPECT_EQ(NowTimeValue(), TimeValue(14, 5, 30, 25));
  // The clock is a local object, so its pointer must not stay installed after the test returns.
  SetClock(nullptr);
}

}  // namespace
}  // namespace lenslog
