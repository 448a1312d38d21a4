// Dates and times: the digit string of each form laid into the digit cells,
// month names, the justification of the long date, the 12-hour letters, and
// reading the numbers back in the order of the form.
#include <algorithm>
#include <array>
#include <cctype>
#include <optional>
#include <string>
#include <vector>

#include "picture/calendar.h"
#include "picture/picture_internal.h"

namespace lenslog {
namespace {

constexpr std::array<std::string_view, 12> kMonthNames = {
    "January", "February", "March",     "April",   "May",      "June",
    "July",    "August",   "September", "October", "November", "December"};
constexpr std::array<std::string_view, 12> kMonthAbbreviations = {
    "JAN", "FEB", "MAR", "APR", "MAY", "JUN", "JUL", "AUG", "SEP", "OCT", "NOV", "DEC"};

enum class Element { kDay, kMonth, kYear2, kYear4, kName };

// What each date form shows, in order; the first element is written
// without leading zeros except in forms 9 to 12.
std::vector<Element> DateElements(int form) {
  using E = Element;
  // Forms 9 and 11 share a case, as their separators come from the picture's cells: 91/01/05 and
  // 910105. Forms 10 and 12 take the default.
  switch (form) {
    case 1: return {E::kMonth, E::kDay, E::kYear2};
    case 2: return {E::kMonth, E::kDay, E::kYear4};
    case 3: case 4: return {E::kName, E::kDay, E::kYear4};
    case 5: return {E::kDay, E::kMonth, E::kYear2};
    case 6: return {E::kDay, E::kMonth, E::kYear4};
    case 7: return {E::kDay, E::kName, E::kYear2};
    case 8: return {E::kDay, E::kName, E::kYear4};
    case 9: case 11: return {E::kYear2, E::kMonth, E::kDay};
    default: return {E::kYear4, E::kMonth, E::kDay};
  }
}

// Keeps the last two digits of a number that must not be negative: 5 gives "05", 1991 gives "91".
std::string TwoDigits(int n) { return {char('0' + n / 10 % 10), char('0' + n % 10)}; }

// LayDigits fills from the right, so a dropped leading zero just leaves the leftmost digit cell
// blank. For 5 January 1991, form 1 joins "1", "05" and "91" into "10591", shown as " 1/05/91".
std::string DateDigits(int form, const CalendarDate& d) {
  std::string digits;
  bool first = form < 9;
  for (Element e : DateElements(form)) {
    // A name takes no digit cells and leaves `first` set, so in forms 3 and 4 the day is the
    // number that loses its zero.
    if (e == Element::kName) continue;
    int n = e == Element::kDay ? d.day : e == Element::kMonth ? d.month : d.year;
    std::string text = e == Element::kYear4 ? std::to_string(n) : TwoDigits(n % 100);
    if (first && text.size() > 1 && text[0] == '0') text.erase(0, 1);
    digits += text;
    first = false;
  }
  return digits;
}

// Moves the text of positions [from, to] to one edge over its blanks.
void Justify(std::string& text, int from, int to, bool right) {
  std::string part = text.substr(std::size_t(from - 1), std::size_t(to - from + 1));
  std::size_t begin = part.find_first_not_of(' ');
  if (begin == std::string::npos) return;
  std::string core = part.substr(begin, part.find_last_not_of(' ') - begin + 1);
  std::string pad(part.size() - core.size(), ' ');
  text.replace(std::size_t(from - 1), part.size(), right ? pad + core : core + pad);
}

// The name is pushed right to end at position 12 and the day and year are pulled left to start at
// 14, which keeps position 13 as the gap between them. Pulling the whole text to position 1 has to
// come last, because the earlier steps count on fixed positions.
void JustifyLongDate(const Picture& p, std::string& text) {
  Justify(text, 1, std::min(12, int(p.width)), true);
  if (p.width >= 14) Justify(text, 14, p.width, false);
  if (p.date_separator == ' ' && p.width >= 17) Justify(text, 17, p.width, false);
  Justify(text, 1, p.width, false);
}

void PutMonthName(const Picture& p, std::string& text, int month) {
  // The month must be 1 to 12, since it indexes the table unchecked.
  std::string_view name = p.date_form == 4 ? kMonthNames[std::size_t(month - 1)]
                                           : kMonthAbbreviations[std::size_t(month - 1)];
  // Forms 7 and 8 open with two day digits and a separator, so their name starts at index 3.
  std::size_t at = p.date_form == 3 || p.date_form == 4 ? 0 : 3;
  text.replace(at, std::min(name.size(), text.size() - at), name.substr(0, text.size() - at));
}

// Leading blank digit cells from `from` up to the first digit become "0".
void ZeroFillFrom(const Picture& p, std::string& text, int from) {
  for (int pos = from; pos <= p.width; ++pos) {
    char& ch = text[std::size_t(pos - 1)];
    if (p.cell(pos).role() != kCellDigit) continue;
    if (ch != ' ') return;
    ch = '0';
  }
}

// Numbers and words each keep their own order but not their order among each other, so "5 JAN 91"
// and "JAN 5 91" give the same tokens.
struct Tokens {
  std::vector<std::string> numbers;
  std::vector<std::string> words;
};

// A token also ends where digits meet letters, so "2:05PM" gives the numbers 2 and 05 and the word
// PM.
Tokens Tokenize(std::string_view text) {
  Tokens t;
  std::size_t i = 0;
  while (i < text.size()) {
    unsigned char c = static_cast<unsigned char>(text[i]);
    bool digit = std::isdigit(c) != 0;
    if (!digit && !std::isalpha(c)) {
      ++i;
      continue;
    }
    std::size_t j = i;
    while (j < text.size() && (digit ? std::isdigit(static_cast<unsigned char>(text[j]))
                                     : std::isalpha(static_cast<unsigned char>(text[j])))) {
      ++j;
    }
    (digit ? t.numbers : t.words).emplace_back(text.substr(i, j - i));
    i = j;
  }
  return t;
}

// Stopping at six digits keeps the sum within an int; a longer run gives -1, even if zeros pad it.
int ToInt(std::string_view digits) {
  int n = 0;
  for (char c : digits.substr(0, 6)) n = n * 10 + (c - '0');
  return digits.size() > 6 ? -1 : n;
}

// The month a name or abbreviation stands for (its first three letters,
// any case); 0 when none.
int MonthOfName(std::string_view word) {
  if (word.size() < 3) return 0;
  for (std::size_t m = 0; m < 12; ++m) {
    std::string_view abbr = kMonthAbbreviations[m];
    bool same = true;
    for (std::size_t i = 0; i < 3; ++i) {
      same = same && std::toupper(static_cast<unsigned char>(word[i])) == abbr[i];
    }
    if (same) return int(m + 1);
  }
  return 0;
}

// One run of digits typed without separators is cut by the widths of the
// form's elements, the first taking what is left.
std::vector<std::string> SplitRun(const std::string& run, const std::vector<Element>& elements) {
  std::vector<std::size_t> widths;
  for (Element e : elements) {
    if (e != Element::kName) widths.push_back(e == Element::kYear4 ? 4 : 2);
  }
  std::size_t rest = 0;
  for (std::size_t i = 1; i < widths.size(); ++i) rest += widths[i];
  // An empty result makes the count check in ReadDate fail, so a run that is too short reads as no
  // date.
  if (run.size() <= rest) return {};
  // Form 1 cuts 010591 into 01, 05 and 91, and 10591 into 1, 05 and 91.
  widths[0] = run.size() - rest;
  std::vector<std::string> parts;
  std::size_t at = 0;
  for (std::size_t w : widths) {
    parts.push_back(run.substr(at, w));
    at += w;
  }
  return parts;
}

}  // namespace

std::string FormatDate(const Picture& p, int64_t day_number) {
  if (day_number == 0 && p.blank_when_zero()) return Filled(p, ' ');
  std::string text = InitialText(p);
  std::optional<CalendarDate> date;
  // The range is tested on the 64-bit value, before the narrowing cast could wrap a huge number
  // into a valid day.
  if (day_number >= kFirstDayNumber && day_number <= kLastDayNumber) {
    date = DateOfDayNumber(int32_t(day_number));
  }
  if (!date) return text;
  LayDigits(p, text, DateDigits(p.date_form, *date));
  std::vector<Element> elements = DateElements(p.date_form);
  if (std::find(elements.begin(), elements.end(), Element::kName) != elements.end()) {
    PutMonthName(p, text, date->month);
  }
  // This comes last because afterwards the characters no longer stand in their own cells.
  if (p.date_form == 4) JustifyLongDate(p, text);
  return text;
}

std::string FormatTime(const Picture& p, int64_t time_value) {
  if (time_value == 0 && p.blank_when_zero()) return Filled(p, ' ');
  std::string text = InitialText(p);
  // Values outside the day leave the bare separators, and passing this check is what allows the
  // optional below to be dereferenced.
  if (time_value < 1 || time_value > kLastTimeValue) return text;
  TimeOfDay t = *TimeOfTimeValue(int32_t(time_value));
  int hour = t.hour;
  std::string tail = TwoDigits(t.minute);
  if (p.time_form == 3) {
    bool pm = hour >= 12;
    if (pm) hour -= 12;
    // Hour 0 now means midnight or noon, and both are written 12: 0:30 is 12:30AM and 12:00 is
    // 12:00PM.
    if (hour == 0) hour = 12;
    for (int pos = 1; pos <= p.width; ++pos) {
      if (p.cell(pos).role() == kCellAmPm) text[std::size_t(pos - 1)] = pm ? 'P' : 'A';
    }
  } else {
    if (p.time_form == 4) tail += TwoDigits(t.second);
    // Midnight is written as hour 24, judged by what the form shows: half a minute past midnight
    // is 24:00 in form 1 but 0:00:30 in form 4.
    if (hour == 0 && t.minute == 0 && (p.time_form != 4 || t.second == 0)) hour = 24;
  }
  LayDigits(p, text, std::to_string(hour) + tail);
  // Form 2 fills from the first cell, turning " 9:05" into "09:05"; the others start at the second
  // and leave the first blank.
  ZeroFillFrom(p, text, p.time_form == 2 ? 1 : 2);
  return text;
}

int32_t ReadDate(const Picture& p, std::string_view text) {
  std::vector<Element> elements = DateElements(p.date_form);
  Tokens t = Tokenize(text);
  bool named = std::find(elements.begin(), elements.end(), Element::kName) != elements.end();
  std::size_t wanted = named ? 2 : 3;
  if (t.numbers.size() == 1 && wanted > 1) t.numbers = SplitRun(t.numbers[0], elements);
  if (t.numbers.size() != wanted || (named && t.words.empty())) return 0;
  int day = 0, month = 0, year = 0;
  std::size_t next = 0;
  for (Element e : elements) {
    if (e == Element::kName) {
      month = MonthOfName(t.words[0]);
      continue;
    }
    int n = ToInt(t.numbers[next++]);
    if (e == Element::kDay) day = n;
    if (e == Element::kMonth) month = n;
    // The year is taken as typed, so a form with a two-digit year also reads "1/5/1991".
    if (e == Element::kYear2 || e == Element::kYear4) year = n;
  }
  return DayNumber(day, month, year);
}

int32_t ReadTime(const Picture&, std::string_view text) {
  Tokens t = Tokenize(text);
  // One number is enough, as missing minutes and seconds stay 0.
  if (t.numbers.empty() || t.numbers.size() > 3) return 0;
  int parts[3] = {0, 0, 0};
  for (std::size_t i = 0; i < t.numbers.size(); ++i) parts[i] = ToInt(t.numbers[i]);
  int hour = parts[0];
  for (const std::string& w : t.words) {
    char letter = char(std::toupper(static_cast<unsigned char>(w[0])));
    // With P, 2 becomes 14 and 12 stays noon; with A, 12 becomes 0.
    if (letter == 'P' && hour < 12) hour += 12;
    if (letter == 'A' && hour == 12) hour = 0;
  }
  // Reverses the 24:00 that FormatTime writes for midnight.
  if (hour == 24) hour = 0;
  return TimeValue(hour, parts[1], parts[2], 0);
}

}  // namespace lenslog
