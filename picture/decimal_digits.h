// The decimal digits of a number as the numeric pictures lay them: a sign,
// the integer digits without leading zeros and the fraction digits. Doubles
// come in through their shortest decimal text, so what is formatted is the
// number as written, not its nearest binary value.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace lenslog {

struct DecimalDigits {
  bool negative = false;
  std::string integer;   // no leading zeros; empty for a zero integer part
  std::string fraction;  // as many digits as asked for by RoundTo

  bool is_zero() const;
};

// Parses an optional sign, digits, and an optional point with digits; blanks
// around it are allowed. Anything else reads as zero.
DecimalDigits ParseDecimal(std::string_view text);
// The digits of an amount in hundredths, as ParseDecimal gives them for its
// text: two fraction digits, no sign for zero.
DecimalDigits CentsDigits(int64_t cents);
// The shortest decimal text that reads back as the same double, in fixed
// notation ("1.005", "1e+20" as "100000000000000000000"). Not-a-number and
// the infinities give "0".
std::string ShortestDecimalText(double value);
// Rounds the fraction half up to `decimals` digits (a carry may lengthen the
// integer part) and pads it with zeros; a value that rounds to zero loses its
// sign.
void RoundTo(DecimalDigits& digits, int decimals);

}  // namespace lenslog
