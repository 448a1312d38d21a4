// Day numbers and time values: how dates and times are held in variables
// and formatted by the date and time pictures.
//
// A day number counts days since 28 December 1800: 1 January 1801 is 4 and
// 31 December 2099 is 109211, the last valid one; 0 means no date. Leap years
// are the years divisible by 4 except 1900, which is the Gregorian calendar
// over the whole range.
//
// A time value counts hundredths of a second since midnight plus 1:
// 00:00:00.00 is 1 and 23:59:59.99 is 8640000; 0 means no time.
#pragma once

#include <cstdint>
#include <optional>

#include "platform/clock.h"

namespace lenslog {

inline constexpr int32_t kFirstDayNumber = 4;
inline constexpr int32_t kLastDayNumber = 109211;
inline constexpr int32_t kLastTimeValue = 8640000;

struct CalendarDate {
  int day = 0;    // 1..31
  int month = 0;  // 1..12
  int year = 0;   // 1801..2099
  friend bool operator==(const CalendarDate&, const CalendarDate&) = default;
};

struct TimeOfDay {
  int hour = 0;  // 0..23
  int minute = 0;
  int second = 0;
  int hundredths = 0;
  friend bool operator==(const TimeOfDay&, const TimeOfDay&) = default;
};

// The day number of a date; 0 when the date is invalid. A year below 100
// has 1900 added (so 29/2/00 is invalid: 1900 is no leap year).
int32_t DayNumber(int day, int month, int year);
// The date of a day number; nullopt outside 4..109211.
std::optional<CalendarDate> DateOfDayNumber(int32_t day_number);

// The time value of a time of day; 0 when any part is out of range.
int32_t TimeValue(int hour, int minute, int second, int hundredths);
// The time of day of a time value; nullopt outside 1..8640000.
std::optional<TimeOfDay> TimeOfTimeValue(int32_t time_value);

// Today's date and the time of day from CurrentClock().
int32_t TodayDayNumber();
int32_t NowTimeValue();

}  // namespace lenslog
