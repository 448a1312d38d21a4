// Format and Read: the entry points, dispatching on the picture's kind.
#include "picture/picture.h"

#include <charconv>
#include <cmath>

#include "base/decimal.h"
#include "picture/picture_internal.h"

namespace lenslog {
namespace {

// Text that is too long loses its right end, unlike a number, which turns into asterisks when it
// does not fit.
std::string CutOrPad(const Picture& p, std::string_view text) {
  std::string out(text.substr(0, p.width));
  out.resize(p.width, ' ');
  return out;
}

// A day number or time value as an integer; -1 (invalid for both) when the
// value is not a whole number in range.
int64_t WholeValue(double value) {
  // The limit keeps the cast defined and the result small enough for the later narrowing to 32
  // bits. A fraction such as 33238.5 gives -1.
  if (!std::isfinite(value) || value != std::floor(value) || std::fabs(value) > 1e9) return -1;
  return int64_t(value);
}

std::string_view WithoutExponent(std::string_view gathered) {
  return gathered.substr(0, gathered.find('E'));
}

// Text that does not start with a number, or is out of range for a double, leaves the initial 0.
double ParseDouble(std::string_view text) {
  double value = 0;
  std::from_chars(text.data(), text.data() + text.size(), value);
  return value;
}

}  // namespace

std::string FormatDecimal(const Picture& p, std::string_view decimal) {
  switch (p.picture_kind()) {
    case PictureKind::kString: return CutOrPad(p, decimal);
    case PictureKind::kDate:
    // Format handles these two kinds without coming back here, so the mutual calls end.
    case PictureKind::kTime: return Format(p, ParseDouble(decimal));
    case PictureKind::kPattern: return FormatPattern(p, ParseDecimal(decimal));
    case PictureKind::kNumeric:
    case PictureKind::kExponent: break;
  }
  return FormatNumeric(p, ParseDecimal(decimal));
}

// Numeric and pattern pictures take the digits straight from the cents; the other kinds go through
// the decimal text.
std::string FormatCents(const Picture& p, int64_t cents) {
  switch (p.picture_kind()) {
    case PictureKind::kPattern: return FormatPattern(p, CentsDigits(cents));
    case PictureKind::kNumeric:
    case PictureKind::kExponent: return FormatNumeric(p, CentsDigits(cents));
    case PictureKind::kString:
    case PictureKind::kDate:
    case PictureKind::kTime: break;
  }
  return FormatDecimal(p, Decimal::FromCents(cents).ToText());
}

std::string Format(const Picture& p, double value) {
  switch (p.picture_kind()) {
    case PictureKind::kDate: return FormatDate(p, WholeValue(value));
    case PictureKind::kTime: return FormatTime(p, WholeValue(value));
    // Going through the shortest decimal text makes 1.005 round to 1.01, although the double
    // itself lies slightly below 1.005.
    default: return FormatDecimal(p, ShortestDecimalText(value));
  }
}

std::string FormatText(const Picture& p, std::string_view text) {
  if (p.picture_kind() == PictureKind::kString) return CutOrPad(p, text);
  return FormatDecimal(p, text);
}

std::string ReadDecimal(const Picture& p, std::string_view text) {
  DecimalDigits d = p.picture_kind() == PictureKind::kString ? ParseDecimal(text)
                                                             : ParseDecimal(WithoutExponent(GatherNumber(p, text)));
  // The larger of the two lengths pads the fraction but never cuts it: 5 under two decimals
  // becomes "5.00", and a longer fraction stays whole.
  RoundTo(d, std::max<int>(p.decimals, int(d.fraction.size())));
  std::string out = d.negative ? "-" : "";
  out += d.integer.empty() ? "0" : d.integer;
  if (!d.fraction.empty()) out += "." + d.fraction;
  return out;
}

double Read(const Picture& p, std::string_view text) {
  switch (p.picture_kind()) {
    case PictureKind::kDate: return ReadDate(p, text);
    case PictureKind::kTime: return ReadTime(p, text);
    // The exponent is kept here, whereas ReadDecimal cuts it off.
    case PictureKind::kExponent: return ParseDouble(GatherNumber(p, text));
    default: return ParseDouble(ReadDecimal(p, text));
  }
}

}  // namespace lenslog
