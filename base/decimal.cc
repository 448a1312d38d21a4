/*
 * Converts decimal numbers between text, doubles and packed fields by way of a signed count of
 * units and a number of places. Text and packing work on integers alone, so no digit is lost to
 * rounding; input that does not fit gives an error.
 */
#include "base/decimal.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

namespace lenslog {
namespace {

constexpr int kMaxTextDigits = 18;  // what an int64_t always holds

int64_t Pow10(int n) {
  int64_t p = 1;
  while (n-- > 0) p *= 10;
  return p;
}

std::string_view TrimBlanks(std::string_view s) {
  while (!s.empty() && s.front() == ' ') s.remove_prefix(1);
  while (!s.empty() && s.back() == ' ') s.remove_suffix(1);
  return s;
}

bool IsDigit(char c) { return c >= '0' && c <= '9'; }

}  // namespace

Decimal Decimal::FromDouble(double value, int places) {
  return Decimal(int64_t(std::llround(value * double(Pow10(places)))), places);
}

// "-12.5" with 2 places collects 125 units, lacks one place and so ends as -1250.
Result<Decimal> Decimal::FromText(std::string_view text, int places) {
  text = TrimBlanks(text);
  bool negative = false;
  if (!text.empty() && (text.front() == '-' || text.front() == '+')) {
    negative = text.front() == '-';
    text.remove_prefix(1);
  }
  int64_t units = 0;
  int digits = 0;
  int after_point = -1;  // -1: no point seen yet
  for (char c : text) {
    if (c == '.' && after_point < 0) {
      after_point = 0;
      continue;
    }
    if (!IsDigit(c)) return Status::Error(ErrorCode::kInvalidData);
    if (after_point >= 0 && ++after_point > places) {
      // Zeros past the last place change nothing: with 2 places "1.500" is 150 units, while
      // "1.505" is refused.
      if (c != '0') return Status::Error(ErrorCode::kInvalidData);  // would lose a digit
      continue;
    }
    if (++digits > kMaxTextDigits) return Status::Error(ErrorCode::kInvalidData);
    units = units * 10 + (c - '0');
  }
  // after_point also counts the zeros skipped past the last place, hence the limit.
  int missing_places = places - (after_point < 0 ? 0 : std::min(after_point, places));
  // The places still to add count as digits too: 18 digits always fit.
  if (digits + missing_places > kMaxTextDigits) return Status::Error(ErrorCode::kInvalidData);
  units *= Pow10(missing_places);
  return Decimal(negative ? -units : units, places);
}

int64_t Decimal::ScaledToCents() const {
  if (places_ <= 2) return units_ * Pow10(2 - places_);
  // Integer division cuts toward zero: 12.349 gives 1234 cents.
  return units_ / Pow10(places_ - 2);
}

double Decimal::ToDouble() const { return double(units_) / double(Pow10(places_)); }

std::string Decimal::ToText() const {
  // Negated as unsigned, since the lowest int64_t has no positive counterpart.
  uint64_t magnitude = units_ < 0 ? uint64_t(0) - uint64_t(units_) : uint64_t(units_);
  std::string digits = std::to_string(magnitude);
  // Leaves at least one digit before the point: 5 units with 2 places become "005", then "0.05".
  if (digits.size() <= size_t(places_)) digits.insert(0, size_t(places_) + 1 - digits.size(), '0');
  if (places_ > 0) digits.insert(digits.size() - size_t(places_), ".");
  return units_ < 0 ? "-" + digits : digits;
}

// -1234.56 in 6 bytes becomes 80 00 00 12 34 56 in hex. The number of places is not stored, so the
// reader must pass the same one to UnpackDecimal.
Status PackDecimal(const Decimal& value, std::span<uint8_t> field) {
  const size_t nibbles = field.size() * 2 - 1;
  uint64_t magnitude =
      value.units() < 0 ? uint64_t(0) - uint64_t(value.units()) : uint64_t(value.units());
  uint8_t bytes[kMaxDecimalBytes] = {};
  for (size_t i = 0; i < nibbles; ++i) {  // i counts half bytes from the last
    uint8_t digit = uint8_t(magnitude % 10);
    magnitude /= 10;
    size_t byte = field.size() - 1 - i / 2;
    bytes[byte] |= (i % 2 == 0) ? digit : uint8_t(digit << 4);
  }
  // Digits left over did not fit. The work was done in a local buffer, so the field is still
  // untouched.
  if (magnitude != 0) return Status::Error(ErrorCode::kInvalidData);
  if (value.units() < 0) bytes[0] |= 0x80;
  std::copy(bytes, bytes + field.size(), field.begin());
  return Status::Ok();
}

Decimal UnpackDecimal(std::span<const uint8_t> field, int places) {
  if (field.size() <= sizeof(uint64_t)) {
    uint64_t word = 0;
    // Runs from the last byte down so that the first ends up lowest, as UnpackDecimalWord expects.
    for (size_t i = field.size(); i-- > 0;) word = word << 8 | field[i];
    return UnpackDecimalWord(word, field.size(), places);
  }
  // Reached only by fields of 9 bytes, which do not fit a word.
  int64_t units = field[0] & 0x0F;
  for (size_t i = 1; i < field.size(); ++i) {
    units = units * 10 + (field[i] >> 4);
    units = units * 10 + (field[i] & 0x0F);
  }
  return Decimal((field[0] & 0x80) != 0 ? -units : units, places);
}

void ClearDecimal(std::span<uint8_t> field, int v) {
  if (v == 0) {
    std::fill(field.begin(), field.end(), uint8_t(0));
    return;
  }
  std::fill(field.begin(), field.end(), uint8_t(0x99));
  // The first byte has room for one digit beside the sign, hence 0x09 and not 0x99.
  field[0] = v < 0 ? 0x89 : 0x09;
}

}  // namespace lenslog
