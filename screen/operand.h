// The data area of a screen: the constants and variables of the procedure
// that opened it, referred to by slot from the screen's constant table
// (Ref::Kind::kSlot in screen/screen_decl.h).
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "screen/screen_decl.h"

namespace lenslog {

struct Picture;

// A variable that a field reads and writes: a fixed-length text (blank
// padded, like a record buffer's text fields) or a number of one of the
// record engine's types. A Var only refers; the variable must outlive the
// screens that use it.
class Var {
 public:
  enum class Type : uint8_t { kText, kReal, kLong, kShort, kByte, kPacked };

  Var() = default;
  static Var Text(std::span<char> chars) { return Var(Type::kText, chars.data(), chars.size()); }
  // The string's current size is the variable's length; it must not change.
  static Var Text(std::string& s) { return Var(Type::kText, s.data(), s.size()); }
  // A memo text: besides its characters, where the text box that edits it
  // records the line width it was edited in.
  static Var Memo(std::span<char> chars, uint16_t* line_width) {
    Var v = Text(chars);
    v.line_width_ = line_width;
    return v;
  }
  static Var Real(double* p) { return Var(Type::kReal, p, 0); }
  static Var Long(int32_t* p) { return Var(Type::kLong, p, 0); }
  static Var Short(int16_t* p) { return Var(Type::kShort, p, 0); }
  static Var Byte(uint8_t* p) { return Var(Type::kByte, p, 0); }
  // A packed decimal field of a record buffer (base/decimal.h) with
  // `places` digits after the point. REQUIRES: 1 <= field.size() <= 9.
  static Var Packed(std::span<uint8_t> field, int places) {
    Var v(Type::kPacked, field.data(), field.size());
    v.places_ = places;
    return v;
  }

  bool bound() const { return target_ != nullptr; }
  bool numeric() const { return type_ != Type::kText; }
  // The length of a text; 0 for a number.
  std::size_t length() const { return type_ == Type::kText ? length_ : 0; }

  // A text's characters; a number's plain decimal form.
  std::string GetText() const;
  // A text is cut or padded with blanks to its length; a number reads the
  // leading number of the text (0 when there is none).
  void SetText(std::string_view text) const;
  // A text reads as its leading number.
  double GetNumber() const;
  // Integer types take the value rounded to the nearest, clamped to their
  // range; a packed decimal rounds to its places and keeps its old value
  // when the number has more digits than it holds; a text takes the
  // number's plain decimal form.
  void SetNumber(double value) const;
  // Blanks for a text, 0 for a number.
  void Clear() const;
  void RecordLineWidth(uint16_t width) const {
    if (line_width_ != nullptr) *line_width_ = width;
  }

 private:
  Var(Type type, void* target, std::size_t length) : type_(type), target_(target), length_(length) {}
  Type type_ = Type::kText;
  void* target_ = nullptr;
  std::size_t length_ = 0;
  uint16_t* line_width_ = nullptr;
  int places_ = 0;
};

// The plain decimal form of a number (no exponent for the magnitudes the
// program holds, no trailing zeros).
std::string NumberText(double value);
// The number at the start of a text after leading blanks; 0 when none.
double LeadingNumber(std::string_view text);

// One slot of a data area.
using Operand = std::variant<std::monostate, Var, const Picture*, std::string_view, int32_t>;
using DataArea = std::span<const Operand>;

// What a reference stands for in a data area. A slot past the end or of the
// wrong kind reads as none.
const Var* RefVar(const Ref& ref, DataArea data);
const Picture* RefPicture(const Ref& ref, DataArea data);
// A text constant, a text variable's characters, or "" for none.
std::string RefText(const Ref& ref, DataArea data);
// A number constant or variable; `none` when the reference is none.
int32_t RefNumber(const Ref& ref, DataArea data, int32_t none);

}  // namespace lenslog
