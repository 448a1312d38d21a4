// Numbers and digit patterns: laying the digits, the leading zero, fill,
// floating sign and currency, and reading a field's digits back.
#include <string>

#include "picture/picture_internal.h"

namespace lenslog {
namespace {

bool IsDigit(char c) { return c >= '0' && c <= '9'; }

// Puts "0" in the units cell of a value below 1 when the positions left of
// it still leave room for the sign and currency. False when there is no room.
bool PutLeadingZero(const Picture& p, std::string& text, int& leftmost) {
  int needed = p.currency_length + ((p.options & kOptLeadingSign) ? 1 : 0);
  if (p.units_pos == 0 || p.units_pos - 1 < needed) return false;
  text[std::size_t(p.units_pos - 1)] = '0';
  leftmost = p.units_pos;
  return true;
}

// Before the number, grouping separators and digit cells take the fill
// character, or a blank without the fill option.
void FillLeft(const Picture& p, std::string& text, int leftmost) {
  char fill = (p.options & kOptFill) ? p.fill_char : ' ';
  for (int pos = 1; pos < leftmost; ++pos) {
    uint8_t role = p.cell(pos).role();
    if (role == kCellGroup || role == kCellDigit) text[std::size_t(pos - 1)] = fill;
  }
}

// Sign and currency written right to left against the number; everything
// further left is blanked. False when they do not fit.
bool FloatSignAndCurrency(const Picture& p, std::string& text, int leftmost, bool negative) {
  std::string lead;
  for (int i = 0; i < p.currency_length; ++i) lead += p.currency[std::size_t(i)];
  if ((p.options & kOptLeadingSign) && negative) lead += p.lead_sign_char;
  int start = leftmost - int(lead.size());
  if (start < 1) return false;
  for (int pos = 1; pos < start; ++pos) text[std::size_t(pos - 1)] = ' ';
  text.replace(std::size_t(start - 1), lead.size(), lead);
  return true;
}

// A picture without a sign of its own still shows a negative value as one:
// "-" just left of the text, in place of a one-character currency when the
// text fills the field, and the field filled with "*" (as a value too large)
// when even that leaves no room. Read gives the sign back.
std::string WithMinus(const Picture& p, std::string text) {
  const std::size_t first = text.find_first_not_of(' ');
  if (first == std::string::npos || text[first] == '*') return text;
  if (first > 0) {
    text[first - 1] = '-';
  } else if (p.currency_length == 1 && text[0] == p.currency[0]) {
    text[0] = '-';
  } else {
    return Filled(p, '*');
  }
  return text;
}

void AnchorSignAndCurrency(const Picture& p, std::string& text, bool negative) {
  text.replace(0, std::size_t(p.currency_length),
               std::string_view(p.currency.data(), p.currency_length));
  if (p.options & kOptLeadingSign) {
    text[std::size_t(p.lead_sign_pos - 1)] = negative ? p.lead_sign_char : ' ';
  }
}

}  // namespace

std::string InitialText(const Picture& p) {
  std::string text(p.width, ' ');
  for (int pos = 1; pos <= p.width; ++pos) {
    const PictureCell& c = p.cell(pos);
    uint8_t role = c.role();
    bool shown = role == kCellGroup || role == kCellLiteral || role == kCellPoint ||
                 (role == kCellCurrency && !(p.options & kOptFloat));
    if (shown) text[std::size_t(pos - 1)] = char(c.ch);
  }
  return text;
}

std::string Filled(const Picture& p, char c) { return std::string(p.width, c); }

int LayDigits(const Picture& p, std::string& text, std::string_view digits) {
  int pos = p.width;
  int leftmost = 0;
  for (auto it = digits.rbegin(); it != digits.rend(); ++it) {
    while (pos >= 1 && p.cell(pos).role() != kCellDigit) --pos;
    if (pos < 1) return -1;
    text[std::size_t(pos - 1)] = *it;
    leftmost = pos--;
  }
  return leftmost;
}

std::string FormatNumeric(const Picture& p, DecimalDigits value) {
  RoundTo(value, p.decimals);
  if (value.is_zero() && p.blank_when_zero()) return Filled(p, ' ');
  if (value.integer.size() > p.integer_digits) return Filled(p, '*');
  std::string text = InitialText(p);
  int leftmost = LayDigits(p, text, value.integer + value.fraction);
  if (leftmost < 0) return Filled(p, '*');
  if (value.integer.empty() && !PutLeadingZero(p, text, leftmost)) return Filled(p, '*');
  FillLeft(p, text, leftmost);
  if ((p.options & kOptFloat) && !p.anchored) {
    if (!FloatSignAndCurrency(p, text, leftmost, value.negative)) return Filled(p, '*');
  } else {
    AnchorSignAndCurrency(p, text, value.negative);
  }
  if (p.options & kOptTrailingSign) {
    text[std::size_t(p.trail_sign_pos - 1)] = value.negative ? p.trail_sign_char : ' ';
  }
  const bool signless = (p.options & (kOptLeadingSign | kOptTrailingSign)) == 0;
  if (signless && value.negative && !value.is_zero()) return WithMinus(p, std::move(text));
  return text;
}

std::string FormatPattern(const Picture& p, DecimalDigits value) {
  RoundTo(value, 0);
  if (value.is_zero() && p.blank_when_zero()) return Filled(p, ' ');
  if (value.integer.size() > p.digit_cells) return Filled(p, '*');
  std::string text = InitialText(p);
  // Cells the number does not reach hold zeros; each run of adjacent digit
  // cells then shows its leading zeros as "0" or, where the cell says so, as
  // blanks.
  LayDigits(p, text, std::string(p.digit_cells - value.integer.size(), '0') + value.integer);
  bool leading = true;
  for (int pos = 1; pos <= p.width; ++pos) {
    const PictureCell& c = p.cell(pos);
    char& ch = text[std::size_t(pos - 1)];
    if (c.role() != kCellDigit) {
      leading = true;
      continue;
    }
    if (ch != '0') leading = false;
    if (leading && (c.code & kCellBlankWhenLeading)) ch = ' ';
  }
  return text;
}

std::string GatherNumber(const Picture& p, std::string_view text) {
  std::string gathered;
  for (int pos = 1; pos <= p.width; ++pos) {
    char ch = std::size_t(pos) <= text.size() ? text[std::size_t(pos - 1)] : ' ';
    uint8_t role = p.cell(pos).role();
    if (role == kCellLiteral) continue;
    bool sign_cell =
        role == kCellGroup || role == kCellDigit || role == kCellSign || role == kCellCurrency;
    if (role == kCellCurrency && ch != '-') continue;
    if ((ch == '-' || ch == '(') && sign_cell) {
      if (gathered.empty() || gathered[0] != '-') gathered.insert(gathered.begin(), '-');
    } else if (role == kCellPoint) {
      gathered += '.';
    } else if (role == kCellExponent) {
      gathered += 'E';
    } else if (role == kCellDigit && ch == ' ') {
      gathered += '0';
    } else if (IsDigit(ch)) {
      gathered += ch;
    }
  }
  return gathered;
}

}  // namespace lenslog
