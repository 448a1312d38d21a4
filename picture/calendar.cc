/*
 * Converts dates and times of day to single integers and back, giving 0 or nullopt for input out
 * of range. DateOfDayNumber guesses a year and corrects it against DayNumber, so both directions
 * follow one leap-year rule. The clock functions pass the current moment through the same
 * conversions.
 */
#include "picture/calendar.h"

#include <array>

namespace lenslog {
namespace {

constexpr std::array<int, 12> kDaysBefore = {0, 31, 59, 90, 120, 151, 181, 212, 243, 273, 304, 334};
constexpr std::array<int, 12> kMonthLength = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
constexpr int kHundredthsPerDay = 8640000;

// Holds for 1801..2099 only; 2100 would pass as a leap year.
bool IsLeap(int year) { return year % 4 == 0 && year != 1900; }

int MonthLength(int month, int year) {
  return kMonthLength[std::size_t(month - 1)] + (month == 2 && IsLeap(year) ? 1 : 0);
}

// The day number of 1 January of a year in 1801..2099.
int32_t NewYearDayNumber(int year) { return DayNumber(1, 1, year); }

}  // namespace

int32_t DayNumber(int day, int month, int year) {
  if (year >= 0 && year < 100) year += 1900;
  if (year < 1801 || year > 2099 || month < 1 || month > 12) return 0;
  if (day < 1 || day > MonthLength(month, year)) return 0;
  // Whole years count 365.25 days, cut down, so a leap day shows up once its year is over. The 3
  // becomes 2 after 1900, which had no 29 February: 1 January 1901 gives 1 + 0 + 36525 + 2 =
  // 36528.
  int32_t n = day + kDaysBefore[std::size_t(month - 1)] + (year - 1801) * 1461 / 4;
  n += year <= 1900 ? 3 : 2;
  if (month > 2 && IsLeap(year)) ++n;
  return n;
}

std::optional<CalendarDate> DateOfDayNumber(int32_t day_number) {
  if (day_number < kFirstDayNumber || day_number > kLastDayNumber) return std::nullopt;
  // An estimate from the average year length never lands past the right
  // year; step forward while the next new year is not after the day.
  int year = 1801 + int((day_number - kFirstDayNumber) * 4 / 1461);
  if (year > 2099) year = 2099;
  while (year > 1801 && NewYearDayNumber(year) > day_number) --year;
  while (year < 2099 && NewYearDayNumber(year + 1) <= day_number) ++year;
  // Day 63 leaves 59 here; taking off 31 and 28 leaves 0 in month 3, so it is 1 March 1801.
  int day_of_year = day_number - NewYearDayNumber(year);  // from 0
  int month = 1;
  while (day_of_year >= MonthLength(month, year)) {
    day_of_year -= MonthLength(month, year);
    ++month;
  }
  return CalendarDate{day_of_year + 1, month, year};
}

int32_t TimeValue(int hour, int minute, int second, int hundredths) {
  if (hour < 0 || hour > 23 || minute < 0 || minute > 59 || second < 0 || second > 59 ||
      hundredths < 0 || hundredths > 99) {
    return 0;
  }
  // The added 1 keeps midnight apart from 0, the value for no time.
  return ((hour * 60 + minute) * 60 + second) * 100 + hundredths + 1;
}

std::optional<TimeOfDay> TimeOfTimeValue(int32_t time_value) {
  if (time_value < 1 || time_value > kHundredthsPerDay) return std::nullopt;
  int32_t t = time_value - 1;
  TimeOfDay tod;
  tod.hundredths = t % 100;
  t /= 100;
  tod.second = t % 60;
  t /= 60;
  tod.minute = t % 60;
  tod.hour = t / 60;
  return tod;
}

int32_t TodayDayNumber() {
  DateTime now = CurrentClock().Now();
  return DayNumber(now.day, now.month, now.year);
}

int32_t NowTimeValue() {
  // One reading supplies all four parts, so they belong to the same moment.
  DateTime now = CurrentClock().Now();
  return TimeValue(now.hour, now.minute, now.second, now.hundredths);
}

}  // namespace lenslog
