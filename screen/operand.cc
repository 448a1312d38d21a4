/*
 * Reads and writes a screen's variables according to their type tag, and resolves references to
 * slots of its data area. Text and number access are built on each other: GetText formats what
 * GetNumber returns, and SetText on a number parses the text and hands the value to SetNumber. The
 * Ref functions check the reference's kind and slot range first and then ask for the wanted
 * alternative, so a mismatch ends in the none result.
 */
#include "screen/operand.h"

#include "base/decimal.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstring>
#include <limits>

namespace lenslog {
namespace {

// The range is tested on the double before the cast, because converting a value outside T's range
// is undefined. Halves round away from zero: 2.5 gives 3. For a uint8_t, 300 gives 255 and -4
// gives 0.
template <typename T>
T ClampRound(double v) {
  if (std::isnan(v)) return 0;
  const double r = std::round(v);
  if (r <= double(std::numeric_limits<T>::min())) return std::numeric_limits<T>::min();
  if (r >= double(std::numeric_limits<T>::max())) return std::numeric_limits<T>::max();
  return T(r);
}

}  // namespace

std::string NumberText(double value) {
  if (std::isnan(value) || std::isinf(value) || value == 0) return "0";
  char buf[400];
  // Fixed notation without a precision gives the shortest digits that read back to the same
  // double. Even the longest such form, a sign and over 300 places, fits in 400 characters.
  auto res = std::to_chars(buf, buf + sizeof buf, value, std::chars_format::fixed);
  return std::string(buf, res.ptr);
}

double LeadingNumber(std::string_view text) {
  std::size_t i = 0;
  while (i < text.size() && text[i] == ' ') ++i;
  // from_chars accepts a minus sign but not a plus, so a plus is stepped over here.
  if (i < text.size() && text[i] == '+') ++i;
  double v = 0;
  auto res = std::from_chars(text.data() + i, text.data() + text.size(), v);
  // Text without a number and a number outside double's range both end here.
  if (res.ec != std::errc()) return 0;
  return v;
}

std::string Var::GetText() const {
  if (target_ == nullptr) return "";
  if (type_ == Type::kText) return std::string(static_cast<const char*>(target_), length_);
  return NumberText(GetNumber());
}

void Var::SetText(std::string_view text) const {
  if (target_ == nullptr) return;
  if (type_ != Type::kText) {
    SetNumber(LeadingNumber(text));
    return;
  }
  char* p = static_cast<char*>(target_);
  const std::size_t n = std::min(text.size(), length_);
  std::memcpy(p, text.data(), n);
  std::memset(p + n, ' ', length_ - n);
}

// A text without a target reads as 0, but the numeric types are read straight through the pointer,
// so such a Var must be bound.
double Var::GetNumber() const {
  switch (type_) {
    case Type::kText:
      return target_ ? LeadingNumber(std::string_view(static_cast<const char*>(target_), length_)) : 0;
    case Type::kReal: return *static_cast<const double*>(target_);
    case Type::kLong: return *static_cast<const int32_t*>(target_);
    case Type::kShort: return *static_cast<const int16_t*>(target_);
    case Type::kByte: return *static_cast<const uint8_t*>(target_);
    case Type::kPacked:
      return UnpackDecimal(std::span<const uint8_t>(static_cast<const uint8_t*>(target_), length_), places_)
          .ToDouble();
  }
  return 0;
}

void Var::SetNumber(double value) const {
  if (target_ == nullptr) return;
  switch (type_) {
    // SetText calls back into SetNumber only for numeric types, so the two cannot recurse
    // endlessly.
    case Type::kText: SetText(NumberText(value)); break;
    case Type::kReal: *static_cast<double*>(target_) = value; break;
    case Type::kLong: *static_cast<int32_t*>(target_) = ClampRound<int32_t>(value); break;
    case Type::kShort: *static_cast<int16_t*>(target_) = ClampRound<int16_t>(value); break;
    case Type::kByte: *static_cast<uint8_t*>(target_) = ClampRound<uint8_t>(value); break;
    case Type::kPacked:
      // A value too large for the field leaves it as it was.
      (void)PackDecimal(Decimal::FromDouble(value, places_),
                        std::span<uint8_t>(static_cast<uint8_t*>(target_), length_));
      break;
  }
}

void Var::Clear() const {
  if (type_ == Type::kText) {
    SetText("");
  } else {
    SetNumber(0);
  }
}

namespace {

const Operand* SlotOf(const Ref& ref, DataArea data) {
  if (ref.kind != Ref::Kind::kSlot || ref.slot >= data.size()) return nullptr;
  return &data[ref.slot];
}

}  // namespace

// An unbound Var counts as none, so a non-null result can be read and written without testing
// bound().
const Var* RefVar(const Ref& ref, DataArea data) {
  const Operand* op = SlotOf(ref, data);
  if (op == nullptr) return nullptr;
  const Var* v = std::get_if<Var>(op);
  return (v != nullptr && v->bound()) ? v : nullptr;
}

const Picture* RefPicture(const Ref& ref, DataArea data) {
  const Operand* op = SlotOf(ref, data);
  if (op == nullptr) return nullptr;
  const Picture* const* p = std::get_if<const Picture*>(op);
  return p != nullptr ? *p : nullptr;
}

std::string RefText(const Ref& ref, DataArea data) {
  if (ref.kind == Ref::Kind::kText) return std::string(ref.text);
  const Operand* op = SlotOf(ref, data);
  if (op == nullptr) return "";
  if (const auto* t = std::get_if<std::string_view>(op)) return std::string(*t);
  if (const auto* v = std::get_if<Var>(op)) return v->GetText();
  if (const auto* n = std::get_if<int32_t>(op)) return std::to_string(*n);
  return "";
}

int32_t RefNumber(const Ref& ref, DataArea data, int32_t none) {
  if (ref.kind == Ref::Kind::kNone) return none;
  if (ref.kind == Ref::Kind::kNumber) return ref.number;
  const Operand* op = SlotOf(ref, data);
  if (op == nullptr) return none;
  if (const auto* n = std::get_if<int32_t>(op)) return *n;
  if (const auto* v = std::get_if<Var>(op)) return ClampRound<int32_t>(v->GetNumber());
  return none;
}

}  // namespace lenslog
