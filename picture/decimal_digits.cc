/*
 * Turns text, hundredths and doubles into decimal digits and rounds them as text, so no binary
 * error enters. ShortestDecimalText writes a double in a form ParseDecimal accepts. ParseDecimal
 * and CentsDigits both leave a zero integer part empty and zero unsigned; is_zero depends on the
 * first, and RoundTo keeps both.
 */
#include "picture/decimal_digits.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <cmath>

namespace lenslog {
namespace {

bool IsDigit(char c) { return c >= '0' && c <= '9'; }

std::string_view TrimBlanks(std::string_view s) {
  while (!s.empty() && s.front() == ' ') s.remove_prefix(1);
  while (!s.empty() && s.back() == ' ') s.remove_suffix(1);
  return s;
}

void DropLeadingZeros(std::string& digits) {
  // For all zeros the search gives npos, which is capped to the size, so "000" becomes empty.
  digits.erase(0, std::min(digits.find_first_not_of('0'), digits.size()));
}

// Adds one to the last digit of `digits`, carrying left; returns true when
// the carry runs out of the left end.
bool Increment(std::string& digits) {
  // An empty string returns true at once, which lets RoundTo carry straight into the integer part
  // when no decimals are kept.
  for (auto it = digits.rbegin(); it != digits.rend(); ++it) {
    if (*it != '9') {
      ++*it;
      return false;
    }
    *it = '0';
  }
  return true;
}

}  // namespace

bool DecimalDigits::is_zero() const {
  return integer.empty() && fraction.find_first_not_of('0') == std::string::npos;
}

DecimalDigits ParseDecimal(std::string_view text) {
  text = TrimBlanks(text);
  DecimalDigits d;
  if (!text.empty() && (text.front() == '-' || text.front() == '+')) {
    d.negative = text.front() == '-';
    text.remove_prefix(1);
  }
  std::size_t point = text.find('.');
  std::string_view integer = text.substr(0, point);
  std::string_view fraction = point == std::string_view::npos ? "" : text.substr(point + 1);
  // "5." and ".5" pass but "." alone does not; a second point lands in the fraction and fails the
  // digit test.
  bool well_formed = (!integer.empty() || !fraction.empty()) &&
                     std::all_of(integer.begin(), integer.end(), IsDigit) &&
                     std::all_of(fraction.begin(), fraction.end(), IsDigit);
  if (!well_formed) return DecimalDigits{};
  d.integer = std::string(integer);
  d.fraction = std::string(fraction);
  DropLeadingZeros(d.integer);
  if (d.is_zero()) d.negative = false;
  return d;
}

DecimalDigits CentsDigits(int64_t cents) {
  // Negating as unsigned also works for the lowest int64_t, whose magnitude does not fit the
  // signed type.
  const uint64_t magnitude = cents < 0 ? uint64_t(0) - uint64_t(cents) : uint64_t(cents);
  DecimalDigits d;
  d.negative = magnitude != 0 && cents < 0;
  if (magnitude >= 100) d.integer = std::to_string(magnitude / 100);
  d.fraction = {char('0' + magnitude % 100 / 10), char('0' + magnitude % 10)};
  return d;
}

std::string ShortestDecimalText(double value) {
  if (!std::isfinite(value)) return "0";
  // The longest fixed text of a double is about 330 characters.
  std::array<char, 400> buf;
  auto [end, ec] = std::to_chars(buf.data(), buf.data() + buf.size(), value,
                                 std::chars_format::fixed);
  if (ec != std::errc()) return "0";
  return std::string(buf.data(), end);
}

void RoundTo(DecimalDigits& d, int decimals) {
  std::size_t keep = std::size_t(decimals);
  if (d.fraction.size() > keep) {
    bool round_up = d.fraction[keep] >= '5';
    d.fraction.resize(keep);
    // The integer part changes only when the fraction carries out. 0.995 to two places turns "99"
    // into "00", the empty integer part carries too, and the inserted 1 gives 1.00. `decimals`
    // must not be negative.
    if (round_up && Increment(d.fraction) && Increment(d.integer)) {
      d.integer.insert(d.integer.begin(), '1');
    }
  }
  d.fraction.resize(keep, '0');
  if (d.is_zero()) d.negative = false;
}

}  // namespace lenslog
