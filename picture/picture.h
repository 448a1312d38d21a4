// Display pictures: how a number, date, time or text looks in a field of a
// screen or a report, and how the text of such a field is read back.
//
// A picture is compiled once from its picture text into a format record: the
// width, the kind, the numeric, date or time parameters, and one cell per
// output position. Formatting lays the value's digits into the digit cells
// from the right; reading walks the text cell by cell.
//
// Picture texts (case of the kind letter does not matter):
//   @N[flags]W[.D][-][B]   number, W positions in all, D decimals.
//        flags, before W:  $       currency "$"
//                          ~TEXT~  currency TEXT (1 to 7 characters)
//                          -       leading sign "-" for negative values
//                          (       leading "(" and trailing ")" for negatives
//                          *       fill the blanks left of the number with "*"
//                          <       sign and currency at the left edge instead
//                                  of against the number
//                          _       no grouping separators
//        after W[.D]:      -       trailing sign "-" (blank when positive)
//                          B       blank when zero
//     Digits are grouped by "," in threes from the point; a separator is only
//     placed where a digit cell fits left of it. "@N$13.2" shows 1234.5 as
//     four blanks then "$1,234.50"; "@N9" shows 524288 as "  524,288".
//   @Dn[s][B]   date form n (1..12), separator s (one of "/-., _", "_" is a
//               blank; default "/" and "," for form 4).
//                 1 mm/dd/yy   2 mm/dd/yyyy   3 MMM dd,yyyy
//                 4 Month dd, yyyy (21 positions, justified)
//                 5 dd/mm/yy   6 dd/mm/yyyy   7 dd MMM yy   8 dd MMM yyyy
//                 9 yy/mm/dd  10 yyyy/mm/dd  11 yymmdd     12 yyyymmdd
//   @Tn[B]      time form n: 1 hh:mm, 2 hh:mm with leading zero, 3 hh:mmAM,
//               4 hh:mm:ss.
//   @PpatternP  digit pattern: "#" a digit showing leading zeros as "0", "<"
//               a digit showing them as blanks, any other character literal;
//               "@P(###)###-####P".
//   @SW         text of W positions.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <string_view>

#include "base/status.h"

namespace lenslog {

enum class PictureKind : uint8_t {
  kNumeric = 0,
  kExponent = 1,  // read only: no picture text compiles to it
  kDate = 2,
  kTime = 3,
  kPattern = 4,
  kString = 5,
};

// Kind byte: the kind in the low 3 bits, and this bit.
inline constexpr uint8_t kPictureBlankWhenZero = 0x08;

// Cell codes: the role in the low 4 bits and two flags.
inline constexpr uint8_t kCellGroup = 1;     // grouping separator
inline constexpr uint8_t kCellLiteral = 2;   // always shown
inline constexpr uint8_t kCellExponent = 4;  // exponent letter
inline constexpr uint8_t kCellPoint = 6;     // decimal point
inline constexpr uint8_t kCellDigit = 7;
inline constexpr uint8_t kCellSign = 8;  // leading or trailing sign position
inline constexpr uint8_t kCellCurrency = 9;
inline constexpr uint8_t kCellAmPm = 11;  // the A or P of a 12-hour time
inline constexpr uint8_t kCellRoleMask = 0x0F;
inline constexpr uint8_t kCellLastOfGroup = 0x10;
inline constexpr uint8_t kCellBlankWhenLeading = 0x20;

// Numeric option bits (the low 3 bits hold the currency length).
inline constexpr uint8_t kOptFloat = 0x08;
inline constexpr uint8_t kOptCurrency = 0x10;
inline constexpr uint8_t kOptLeadingSign = 0x20;
inline constexpr uint8_t kOptTrailingSign = 0x40;
inline constexpr uint8_t kOptFill = 0x80;

inline constexpr int kMaxPictureWidth = 255;
inline constexpr int kMaxCurrencyLength = 7;

struct PictureCell {
  uint8_t ch = ' ';
  uint8_t code = kCellLiteral;
  uint8_t role() const { return code & kCellRoleMask; }
};

// The compiled format record. Positions count from 1; 0 means "none".
struct Picture {
  uint8_t width = 0;
  uint8_t kind = 0;  // PictureKind in the low 3 bits, kPictureBlankWhenZero

  // Numbers.
  uint8_t units_pos = 0;        // the units digit
  uint8_t first_digit_pos = 0;  // the leftmost digit cell
  uint8_t last_pos = 0;         // the rightmost cell
  uint8_t digit_cells = 0;
  uint8_t integer_digits = 0;
  uint8_t decimals = 0;
  uint8_t point_pos = 0;
  char point_char = '.';
  char lead_sign_char = '-';
  uint8_t lead_sign_pos = 0;
  char trail_sign_char = '-';
  uint8_t trail_sign_pos = 0;
  std::array<char, kMaxCurrencyLength> currency{};
  uint8_t currency_length = 0;
  uint8_t options = 0;    // kOpt* bits, currency length in the low 3 bits
  bool anchored = false;  // sign and currency at the left edge
  char fill_char = '*';

  // Dates and times.
  uint8_t date_form = 0;  // 1..12
  char date_separator = '/';
  uint8_t time_form = 0;  // 1..4

  std::array<PictureCell, kMaxPictureWidth> cells{};

  PictureKind picture_kind() const { return PictureKind(kind & 0x07); }
  bool blank_when_zero() const { return (kind & kPictureBlankWhenZero) != 0; }
  // REQUIRES: 1 <= pos <= width.
  const PictureCell& cell(int pos) const { return cells[std::size_t(pos - 1)]; }
  PictureCell& cell(int pos) { return cells[std::size_t(pos - 1)]; }
};

// Compiles a picture text; error 11 "INVALID FORMAT" for a text that is none.
Result<Picture> CompilePicture(std::string_view text);

// Formatting: each result has exactly picture.width characters.
//
// A number for numeric and digit-pattern pictures, a day number for date
// pictures, a time value for time pictures; a string picture shows the
// number's shortest decimal text. Doubles are taken by their shortest decimal
// text, so 1.005 rounds to 1.01 as written.
std::string Format(const Picture& picture, double value);
// The same for an exact decimal text: optional sign, digits, optional point
// and digits ("-1234.50"). Text that is not a number formats as 0.
std::string FormatDecimal(const Picture& picture, std::string_view decimal);
// The same for an amount in hundredths (-123456 as "-1234.56"), without
// going through its text.
std::string FormatCents(const Picture& picture, int64_t cents);
// A string picture cuts or pads the text; the other kinds read it as a
// decimal text first.
std::string FormatText(const Picture& picture, std::string_view text);

// Reading a field's text back: the number, day number (0 when the text holds
// no valid date) or time value (0 when no valid time). A string picture
// reads the text as a decimal number.
double Read(const Picture& picture, std::string_view text);
// A numeric or pattern field's value as exact decimal text: "-" when
// negative, integer digits without leading zeros ("0" when none), then "."
// and the fraction when the picture has decimals ("-1234.50", "0").
std::string ReadDecimal(const Picture& picture, std::string_view text);

// The pictures of this program, compiled once.
namespace pictures {
const Picture& Cost();            // "@N$13.2"
const Picture& PresentValue();    // "@N$10.2"
const Picture& DepartmentTotal(); // "@N12.2"
const Picture& MakeGrandTotal();  // "@N$12.2"
const Picture& Count();           // "@N9"
const Picture& Page();            // "@N3"
const Picture& Date1();           // "@D1"
const Picture& Date4();           // "@D4"
const Picture& Time();            // "@T3"
const Picture& Path();            // "@S30"
const Picture& Text40();          // "@S40": the owner's name and company
}  // namespace pictures

}  // namespace lenslog
