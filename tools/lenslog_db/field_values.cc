/*
 * Converts between UTF-8 text and the bytes stored in an equipment record, in both directions.
 * SetField picks a setter by the field's kind; the setter checks the whole value first and writes
 * the bytes last, so a refused value leaves the buffers as they were. AppendField goes the other
 * way, and GetField is the same into a fresh string. Errors travel as strings, the empty one
 * meaning success, with the field's name put in front by Problem.
 */
#include "tools/lenslog_db/field_values.h"

#include <algorithm>
#include <cstdio>

#include "base/cp437.h"
#include "base/decimal.h"
#include "picture/calendar.h"
#include "picture/picture.h"

namespace lenslog {
namespace {

// Eleven nines: the 9 digits and 2 places the packed field holds, counted in hundredths.
constexpr int64_t kLargestCostCents = 99'999'999'999;  // 999,999,999.99

std::string Quoted(std::string_view value) { return "\"" + std::string(value) + "\""; }

std::string_view Trim(std::string_view s) {
  while (!s.empty() && s.front() == ' ') s.remove_prefix(1);
  while (!s.empty() && s.back() == ' ') s.remove_suffix(1);
  return s;
}

// Reads min_digits to max_digits digits from the front of s.
bool TakeNumber(std::string_view& s, size_t min_digits, size_t max_digits, int& number) {
  size_t n = 0;
  // Stops after max_digits even when more digits follow; the caller's next check then meets the
  // leftover digit. Whatever was taken is gone from s even when the answer is false.
  number = 0;
  while (n < s.size() && n < max_digits && s[n] >= '0' && s[n] <= '9') number = number * 10 + (s[n++] - '0');
  s.remove_prefix(n);
  return n >= min_digits;
}

bool TakeSlash(std::string_view& s) {
  if (s.empty() || s.front() != '/') return false;
  s.remove_prefix(1);
  return true;
}

// "M/D/YY" to the @D1 text " M/DD/YY"; "" when it is not such a date.
std::string DateText(std::string_view text) {
  int month, day, year;
  std::string_view s = text;
  // "1/5/91" gives month 1, day 5, year 91 and leaves s empty. "1/5/1991" takes 19 as the year and
  // leaves "91", so the last test refuses it.
  if (!TakeNumber(s, 1, 2, month) || !TakeSlash(s) || !TakeNumber(s, 1, 2, day) || !TakeSlash(s) ||
      !TakeNumber(s, 2, 2, year) || !s.empty()) {
    return "";
  }
  int32_t day_number = DayNumber(day, month, year);
  if (day_number == 0) return "";
  return Format(pictures::Date1(), day_number);
}

std::string Problem(const EquipmentField& field, const std::string& what) {
  return std::string(field.name) + ": " + what;
}

std::string SetText(const EquipmentField& field, std::string_view value, std::span<uint8_t> bytes) {
  std::string encoded;
  if (std::string problem = EncodeCp437(value, encoded); !problem.empty()) return Problem(field, problem);
  // Measured after encoding, so the limit counts characters, not UTF-8 bytes: "é" is two bytes in
  // UTF-8 but one here.
  if (encoded.size() > bytes.size()) {
    return Problem(field, Quoted(value) + " has " + std::to_string(encoded.size()) +
                              " characters, more than the field's " + std::to_string(bytes.size()));
  }
  // copy returns the place after the last byte written, and the fill blanks the rest from there.
  // An empty value therefore blanks the whole field.
  std::fill(std::copy(encoded.begin(), encoded.end(), bytes.begin()), bytes.end(), ' ');
  return "";
}

std::string SetCost(const EquipmentField& field, std::string_view value, std::span<uint8_t> bytes) {
  auto cost = Decimal::FromText(value, 2);
  // A value such as "-" has no digit and is refused here whatever FromText makes of it; an empty
  // or all-blank one is let through to clear the cost.
  bool has_digit = std::any_of(value.begin(), value.end(), [](char c) { return c >= '0' && c <= '9'; });
  if (!cost.ok() || (!has_digit && !Trim(value).empty())) return Problem(field, Quoted(value) + " is not a number with at most two places");
  // Units are hundredths: "1234.50" is 123450. Both ends are tested because the limit is the same
  // for negative costs.
  if (cost->units() > kLargestCostCents || cost->units() < -kLargestCostCents) {
    return Problem(field, Quoted(value) + " lies outside -999999999.99 to 999999999.99");
  }
  if (!PackDecimal(*cost, bytes).ok()) return Problem(field, Quoted(value) + " does not fit");
  return "";
}

std::string SetDate(const EquipmentField& field, std::string_view value, std::span<uint8_t> bytes) {
  std::string_view trimmed = Trim(value);
  if (trimmed.empty()) {
    std::fill(bytes.begin(), bytes.end(), ' ');
    return "";
  }
  std::string stored = DateText(trimmed);
  // DateText answers "" for a bad date, whose size 0 never matches the field's, so this one test
  // catches it and also keeps the copy below within bounds.
  if (stored.size() != bytes.size()) return Problem(field, Quoted(value) + " is not a date M/D/YY");
  std::copy(stored.begin(), stored.end(), bytes.begin());
  return "";
}

}  // namespace

std::string EncodeCp437(std::string_view utf8, std::string& out) {
  // Built aside and moved to out only at the end, so out is untouched when a character is refused.
  std::string encoded;
  encoded.reserve(utf8.size());
  while (!utf8.empty()) {
    // Printable ASCII is the same in code page 437: taken as it stands.
    size_t plain = 0;
    while (plain < utf8.size() && uint8_t(utf8[plain]) >= 0x20 && uint8_t(utf8[plain]) < 0x7F) ++plain;
    encoded.append(utf8.data(), plain);
    utf8.remove_prefix(plain);
    if (utf8.empty()) break;
    // The run of printable ASCII has ended, so what stands here is a control character, DEL or the
    // start of a non-ASCII sequence.
    Utf8Step step = DecodeUtf8(utf8);
    if (step.kind != Utf8Step::kChar) return "is not valid UTF-8";
    // This covers tab and line breaks too, so notes cannot hold several lines.
    if (step.ch < 0x20 || step.ch == 0x7F) return "holds a control character";
    auto byte = UnicodeToCp437(step.ch);
    if (!byte) {
      char code[16];
      std::snprintf(code, sizeof code, "U+%04X", unsigned(step.ch));
      return "the character " + std::string(code) + " has no code page 437 form";
    }
    encoded.push_back(char(*byte));
    utf8.remove_prefix(step.length);
  }
  out = std::move(encoded);
  return "";
}

std::string SetField(const EquipmentField& field, std::string_view value, EquipmentBuffers buffers) {
  auto bytes = FieldBytes(field, buffers);
  switch (field.kind) {
    case FieldKind::kCost:
      return SetCost(field, value, bytes);
    case FieldKind::kDate:
      return SetDate(field, value, bytes);
    case FieldKind::kText:
    case FieldKind::kNotes:
      break;
  }
  return SetText(field, value, bytes);
}

std::string GetField(const EquipmentField& field, EquipmentBuffers buffers) {
  std::string out;
  AppendField(field, buffers, out);
  return out;
}

// Adds to what out already holds; a caller that reuses a string must clear it first.
void AppendField(const EquipmentField& field, EquipmentBuffers buffers, std::string& out) {
  auto bytes = FieldBytes(field, buffers);
  std::string_view text(reinterpret_cast<const char*>(bytes.data()), bytes.size());
  switch (field.kind) {
    case FieldKind::kCost:
      out += UnpackDecimal(bytes, 2).ToText();
      return;
    case FieldKind::kDate:
      // A date without a digit, blank or with bare slashes, counts as no date and appends nothing.
      if (std::none_of(text.begin(), text.end(), [](char c) { return c >= '0' && c <= '9'; })) return;
      AppendCp437TextAsUtf8(Trim(text), out);
      return;
    case FieldKind::kText:
    case FieldKind::kNotes:
      break;
  }
  while (!text.empty() && text.back() == ' ') text.remove_suffix(1);
  // Only trailing blanks are padding; leading ones belong to the value and are kept.
  AppendCp437TextAsUtf8(text, out);
}

}  // namespace lenslog
