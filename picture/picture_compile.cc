// Compiling picture texts into format records. Every layout is built from
// the right: trailing sign, decimals, point, then the integer digits with a
// grouping separator after each three, leaving the leftmost positions to the
// currency text and the leading sign.
#include <cctype>
#include <optional>
#include <string>

#include "picture/picture.h"

namespace lenslog {
namespace {

Status Invalid() { return Status::Error(ErrorCode::kInvalidFormat); }

// Reads a decimal count at the front of `s`; nullopt when there is none or
// it exceeds `max`.
std::optional<int> TakeCount(std::string_view& s, int max) {
  // The test against `max` inside the loop stops a long run of digits before it can overflow: with
  // a limit of 255, "2560" stops at 256 and is refused. On failure `s` is left as it was. Zero is
  // accepted, so callers that need at least 1 check for it.
  int n = 0;
  std::size_t i = 0;
  while (i < s.size() && std::isdigit(static_cast<unsigned char>(s[i])) && n <= max) {
    n = n * 10 + (s[i] - '0');
    ++i;
  }
  if (i == 0 || n > max) return std::nullopt;
  s.remove_prefix(i);
  return n;
}

// Takes a trailing "B" (either case): blank when zero.
bool TakeBlankWhenZero(std::string_view& s) {
  // The letter stands last in a picture text, so callers take it before they look at anything else
  // from the back.
  if (!s.empty() && (s.back() == 'B' || s.back() == 'b')) {
    s.remove_suffix(1);
    return true;
  }
  return false;
}

void SetKind(Picture& p, PictureKind kind, bool blank_when_zero) {
  p.kind = uint8_t(kind) | (blank_when_zero ? kPictureBlankWhenZero : 0);
}

// Lays a layout text into cells: '<' a digit blank when leading, '#' a
// digit, 'S' the separator, 'A' the A or P of a 12-hour time, anything else
// a literal. Month-name positions are literal blanks ('N').
void LayOut(Picture& p, std::string_view layout, char separator) {
  // The layout's length is the field's width. Only `width` and the cells are set here, so the
  // numeric positions, `last_pos` included, stay 0 for dates and times.
  p.width = uint8_t(layout.size());
  for (std::size_t i = 0; i < layout.size(); ++i) {
    PictureCell& c = p.cells[i];
    switch (layout[i]) {
      case '<': c = {' ', uint8_t(kCellDigit | kCellBlankWhenLeading)}; break;
      case '#': c = {' ', kCellDigit}; break;
      case 'S': c = {uint8_t(separator), kCellLiteral}; break;
      case 'A': c = {'A', kCellAmPm}; break;
      case 'N': c = {' ', kCellLiteral}; break;
      default: c = {uint8_t(layout[i]), kCellLiteral}; break;
    }
  }
}

struct NumberFlags {
  std::string currency;
  bool leading_sign = false;
  bool parentheses = false;
  bool fill = false;
  bool anchored = false;
  bool grouping = true;
};

// Takes flags in whatever order they come, up to the first digit, which starts the width. A "-"
// seen here is therefore the leading sign; one after the width is left for CompileNumber. Text
// between tildes is taken whole, so it may hold digits. Currency pieces add up, and the length
// limit applies to their sum.
std::optional<NumberFlags> TakeNumberFlags(std::string_view& s) {
  NumberFlags f;
  while (!s.empty() && !std::isdigit(static_cast<unsigned char>(s.front()))) {
    char c = s.front();
    s.remove_prefix(1);
    switch (c) {
      case '$': f.currency += '$'; break;
      case '~': {
        std::size_t end = s.find('~');
        if (end == std::string_view::npos || end == 0) return std::nullopt;
        f.currency += s.substr(0, end);
        s.remove_prefix(end + 1);
        break;
      }
      case '-': f.leading_sign = true; break;
      case '(': f.parentheses = true; break;
      case '*': f.fill = true; break;
      case '<': f.anchored = true; break;
      case '_': f.grouping = false; break;
      default: return std::nullopt;
    }
  }
  if (f.currency.size() > std::size_t(kMaxCurrencyLength)) return std::nullopt;
  // Both would claim the single leading sign cell.
  if (f.leading_sign && f.parentheses) return std::nullopt;
  return f;
}

// Fills the cells from `pos` down to `first_free`. For "@N$13.2" that is 10 down to 2: digits at
// 10 to 8, a comma at 7, digits at 6 to 4, a comma at 3 and a digit at 2, seven integer digits in
// all. In "@N4" the fourth digit takes position 1 without a comma, since no cell would be left for
// a digit beyond it.
void LayIntegerDigits(Picture& p, int pos, int first_free, bool grouping) {
  int since_group = 0;
  while (pos >= first_free) {
    if (grouping && since_group == 3 && pos - 1 >= first_free) {
      p.cell(pos) = {',', kCellGroup};
      since_group = 0;
      --pos;
      continue;
    }
    // Marks the rightmost digit of each group; without grouping the count never returns to 0, so
    // only the units digit is marked.
    uint8_t code = kCellDigit | (since_group == 0 ? kCellLastOfGroup : 0);
    p.cell(pos) = {' ', code};
    // Set on the first digit laid only, while `first_digit_pos` moves left with every digit.
    if (p.units_pos == 0) p.units_pos = uint8_t(pos);
    p.first_digit_pos = uint8_t(pos);
    ++p.integer_digits;
    ++since_group;
    --pos;
  }
}

// The currency text at the first positions, then the leading sign.
void ReserveLeft(Picture& p, const NumberFlags& flags) {
  p.currency_length = uint8_t(flags.currency.size());
  // The length is at most 7, so it fits the low three bits. The bits are added to `options`, so
  // its base value must be assigned before this call.
  p.options |= p.currency_length;
  if (p.currency_length > 0) p.options |= kOptCurrency;
  for (std::size_t i = 0; i < flags.currency.size(); ++i) {
    p.currency[i] = flags.currency[i];
    p.cells[i] = {uint8_t(flags.currency[i]), kCellCurrency};
  }
  if (flags.leading_sign || flags.parentheses) {
    p.options |= kOptLeadingSign;
    p.lead_sign_char = flags.parentheses ? '(' : '-';
    p.lead_sign_pos = uint8_t(p.currency_length + 1);
    p.cell(p.lead_sign_pos) = {' ', kCellSign};
  }
}

// The trailing sign, the decimals and the point, from the right; returns
// the position left of them.
int LayRight(Picture& p, bool trailing_sign, bool parentheses, int decimals) {
  // Positions are used up without a bounds check; CompileNumber has already made sure that the
  // sign, point and decimals fit in the width.
  int pos = p.width;
  if (trailing_sign) {
    p.options |= kOptTrailingSign;
    p.trail_sign_char = parentheses ? ')' : '-';
    p.trail_sign_pos = uint8_t(pos);
    p.cell(pos--) = {' ', kCellSign};
  }
  p.decimals = uint8_t(decimals);
  if (decimals > 0) {
    for (int i = 0; i < decimals; ++i) p.cell(pos--) = {' ', kCellDigit};
    p.point_pos = uint8_t(pos);
    p.cell(pos--) = {uint8_t(p.point_char), kCellPoint};
  }
  return pos;
}

// Peels the text from both ends: flags from the front, then "B" and the trailing "-" from the
// back, which must leave just the width and optional decimals. The space needed is checked before
// any cell is laid, because the layout steps index cells by position.
Result<Picture> CompileNumber(std::string_view s) {
  std::optional<NumberFlags> flags = TakeNumberFlags(s);
  if (!flags) return Invalid();
  bool blank_when_zero = TakeBlankWhenZero(s);
  bool trailing_sign = flags->parentheses;
  if (!s.empty() && s.back() == '-') {
    // An opening parenthesis already claims the trailing cell for its ")".
    if (flags->parentheses) return Invalid();
    trailing_sign = true;
    s.remove_suffix(1);
  }
  std::optional<int> width = TakeCount(s, kMaxPictureWidth);
  std::optional<int> decimals = 0;
  if (!s.empty() && s.front() == '.') {
    s.remove_prefix(1);
    decimals = TakeCount(s, kMaxPictureWidth);
  }
  if (!width || !decimals || !s.empty()) return Invalid();
  // The left cells are counted apart because integer digits start right after them. "@N$13.2"
  // reserves 1 and needs 1 + 3 = 4 of its 13 positions.
  const int reserved =
      int(flags->currency.size()) + (flags->leading_sign || flags->parentheses ? 1 : 0);
  const int needed = reserved + (trailing_sign ? 1 : 0) + (*decimals > 0 ? *decimals + 1 : 0);
  if (*width < 1 || needed > *width) return Invalid();

  Picture p;
  SetKind(p, PictureKind::kNumeric, blank_when_zero);
  p.width = p.last_pos = uint8_t(*width);
  p.options = kOptFloat | (flags->fill ? kOptFill : 0);
  p.anchored = flags->anchored;
  ReserveLeft(p, *flags);
  int pos = LayRight(p, trailing_sign, flags->parentheses, *decimals);
  LayIntegerDigits(p, pos, reserved + 1, flags->grouping);
  // A width with no room for integer digits is allowed: "@N3.2" has its point at 1, so the first
  // digit cell is 2 and `units_pos` stays 0.
  if (p.first_digit_pos == 0 && p.decimals > 0) p.first_digit_pos = uint8_t(p.point_pos + 1);
  p.digit_cells = uint8_t(p.integer_digits + p.decimals);
  // "@N$1" passes the width check, but the currency takes its only cell.
  if (p.digit_cells == 0) return Invalid();
  return p;
}

// Date layouts by form; the month name is written over the 'N' positions.
constexpr std::string_view kDateLayouts[] = {
    "<#S##S##",       "<#S##S####",  "NNN <#,####", "NNNNNNNNNNNNN<#S ####",
    "<#S##S##",       "<#S##S####",  "<# NNN ##",   "<# NNN ####",
    "##S##S##",       "####S##S##",  "######",      "########",
};

// A character that is no separator stays in `s`, where the caller's test for leftover text rejects
// it.
std::optional<char> TakeSeparator(std::string_view& s) {
  if (s.empty()) return std::nullopt;
  char c = s.front();
  if (std::string_view("/-., _").find(c) == std::string_view::npos) return std::nullopt;
  s.remove_prefix(1);
  return c == '_' ? ' ' : c;
}

// "@D6-B" loses its "B", then gives form 6 and separator "-", which LayOut puts at both 'S' cells.
// Forms whose layout has no 'S' accept a separator too, but it gets no cell.
Result<Picture> CompileDate(std::string_view s) {
  bool blank_when_zero = TakeBlankWhenZero(s);
  std::optional<int> form = TakeCount(s, 12);
  if (!form || *form < 1) return Invalid();
  std::optional<char> separator = TakeSeparator(s);
  if (!s.empty()) return Invalid();
  Picture p;
  SetKind(p, PictureKind::kDate, blank_when_zero);
  p.date_form = uint8_t(*form);
  p.date_separator = separator.value_or(*form == 4 ? ',' : '/');
  LayOut(p, kDateLayouts[*form - 1], p.date_separator);
  return p;
}

// The first two forms share a layout and differ only in the stored `time_form`.
constexpr std::string_view kTimeLayouts[] = {"<#:##", "<#:##", "<#:##AM", "<#:##:##"};

Result<Picture> CompileTime(std::string_view s) {
  bool blank_when_zero = TakeBlankWhenZero(s);
  std::optional<int> form = TakeCount(s, 4);
  if (!form || *form < 1 || !s.empty()) return Invalid();
  Picture p;
  SetKind(p, PictureKind::kTime, blank_when_zero);
  p.time_form = uint8_t(*form);
  LayOut(p, kTimeLayouts[*form - 1], ':');
  return p;
}

// The opening "P" is already gone, and only the last one closes the pattern, so a "P" or "B"
// before it is a literal. "@P(###)###-####P" gives width 13, first digit at 2, units at 13 and ten
// digit cells.
Result<Picture> CompilePattern(std::string_view s) {
  bool blank_when_zero = TakeBlankWhenZero(s);
  if (s.empty() || (s.back() != 'P' && s.back() != 'p')) return Invalid();
  s.remove_suffix(1);
  if (s.empty() || s.size() > std::size_t(kMaxPictureWidth)) return Invalid();
  Picture p;
  SetKind(p, PictureKind::kPattern, blank_when_zero);
  p.width = uint8_t(s.size());
  for (std::size_t i = 0; i < s.size(); ++i) {
    char c = s[i];
    bool digit = c == '#' || c == '<';
    p.cells[i] = digit ? PictureCell{' ', uint8_t(kCellDigit | (c == '<' ? kCellBlankWhenLeading : 0))}
                       : PictureCell{uint8_t(c), kCellLiteral};
    if (digit) {
      if (p.first_digit_pos == 0) p.first_digit_pos = uint8_t(i + 1);
      p.units_pos = uint8_t(i + 1);
      ++p.digit_cells;
    }
  }
  // A pattern has no decimals, so all its digits count as integer digits; literals may still
  // follow the units digit, which is why `last_pos` is the full width.
  p.integer_digits = p.digit_cells;
  p.last_pos = p.width;
  if (p.digit_cells == 0) return Invalid();
  return p;
}

// No "B" is taken here, so "@S30B" is refused. The cells keep their default blanks.
Result<Picture> CompileString(std::string_view s) {
  std::optional<int> width = TakeCount(s, kMaxPictureWidth);
  if (!width || *width < 1 || !s.empty()) return Invalid();
  Picture p;
  SetKind(p, PictureKind::kString, false);
  p.width = p.last_pos = uint8_t(*width);
  return p;
}

}  // namespace

// Needs at least one character after the kind letter. The record holds copies of the characters it
// uses, so `text` need not outlive the call.
Result<Picture> CompilePicture(std::string_view text) {
  if (text.size() < 3 || text[0] != '@') return Invalid();
  std::string_view rest = text.substr(2);
  switch (std::toupper(static_cast<unsigned char>(text[1]))) {
    case 'N': return CompileNumber(rest);
    case 'D': return CompileDate(rest);
    case 'T': return CompileTime(rest);
    case 'P': return CompilePattern(rest);
    case 'S': return CompileString(rest);
    default: return Invalid();
  }
}

namespace pictures {
// Each text below is known to compile.
#define LENSLOG_PICTURE(name, text)                                 \
  const Picture& name() {                                           \
    static const Picture picture = CompilePicture(text).value();    \
    return picture;                                                 \
  }
// Each accessor compiles its text on the first call and returns the same static record afterwards,
// so callers can hold on to the reference.
LENSLOG_PICTURE(Cost, "@N$13.2")
LENSLOG_PICTURE(PresentValue, "@N$10.2")
LENSLOG_PICTURE(DepartmentTotal, "@N12.2")
LENSLOG_PICTURE(MakeGrandTotal, "@N$12.2")
LENSLOG_PICTURE(Count, "@N9")
LENSLOG_PICTURE(Page, "@N3")
LENSLOG_PICTURE(Date1, "@D1")
LENSLOG_PICTURE(Date4, "@D4")
LENSLOG_PICTURE(Time, "@T3")
LENSLOG_PICTURE(Path, "@S30")
LENSLOG_PICTURE(Text40, "@S40")
#undef LENSLOG_PICTURE
}  // namespace pictures

}  // namespace lenslog
