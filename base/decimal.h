// Packed decimal numbers, as fields of a record buffer (ITM:COST: 9 digits
// before the point and 2 after, in 6 bytes).
//
// A field of n bytes holds 2n - 1 decimal digits, most significant first, one
// per half byte, and the sign in the high half of the first byte:
//
//   OFFSET SIZE MEANING
//        0    1 bit 0x80: negative; bits 0x70: 0; low half: the first digit
//        1  n-1 two digits per byte, high half first
//
// The last `places` digits stand after the decimal point. Zero is all bytes 0.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>

#include "base/status.h"

namespace lenslog {

// The largest field this type handles: 17 digits, so that every value of a
// field fits an int64_t even when a damaged file holds half bytes above 9.
inline constexpr size_t kMaxDecimalBytes = 9;

// A decimal number as a count of units of 10^-places.
class Decimal {
 public:
  constexpr Decimal() = default;
  constexpr Decimal(int64_t units, int places) : units_(units), places_(places) {}

  static Decimal FromCents(int64_t cents) { return Decimal(cents, 2); }
  // Rounds to the nearest unit, halves away from zero.
  static Decimal FromDouble(double value, int places);
  // Reads "[-]digits[.digits]" with optional blanks around it and an
  // optional '+'; the empty text is zero. More places than the type holds,
  // or anything else, gives 13 ("INVALID DATA").
  static Result<Decimal> FromText(std::string_view text, int places);

  int64_t units() const { return units_; }
  int places() const { return places_; }
  // REQUIRES: places() <= 2 or the value fits.
  int64_t ToCents() const { return places_ == 2 ? units_ : ScaledToCents(); }
  double ToDouble() const;
  // "-1234.50": no grouping, exactly places() digits after the point.
  std::string ToText() const;

  friend bool operator==(const Decimal&, const Decimal&) = default;

 private:
  int64_t ScaledToCents() const;

  int64_t units_ = 0;
  int places_ = 0;
};

// Writes the value into a field of field.size() bytes. A value with more
// digits than the field holds gives 13 and leaves the field unchanged.
// REQUIRES: 1 <= field.size() <= kMaxDecimalBytes.
Status PackDecimal(const Decimal& value, std::span<uint8_t> field);
// Reads a field; a half byte above 9 counts as its value (damaged files
// never crash). REQUIRES: 1 <= field.size() <= kMaxDecimalBytes.
Decimal UnpackDecimal(std::span<const uint8_t> field, int places);
// The same for a field of `size` bytes held in a word, its first byte the
// lowest (as GetU64 reads them); the bytes above the field do not count.
// REQUIRES: 1 <= size <= 8.
inline Decimal UnpackDecimalWord(uint64_t field_bytes, size_t size, int places) {
  // The field's bytes turned most significant first, the sign's half byte
  // left out, then the digits combined in place: half bytes into bytes,
  // bytes into 16-bit words, words into 32-bit words and those into one
  // number. A half byte above 9 counts as its value all the same, and no
  // lane overflows: a byte holds at most 165, a word 16665, a 32-bit word
  // 166666665.
  const bool negative = (field_bytes & 0x80) != 0;
  uint64_t x = __builtin_bswap64(field_bytes) >> 8 * (8 - size);
  x &= ~(uint64_t(0xF0) << 8 * (size - 1));
  x = ((x >> 4) & 0x0F0F0F0F0F0F0F0F) * 10 + (x & 0x0F0F0F0F0F0F0F0F);
  x = ((x >> 8) & 0x00FF00FF00FF00FF) * 100 + (x & 0x00FF00FF00FF00FF);
  x = ((x >> 16) & 0x0000FFFF0000FFFF) * 10000 + (x & 0x0000FFFF0000FFFF);
  const int64_t units = int64_t((x >> 32) * 100000000 + (x & 0xFFFFFFFF));
  return Decimal(negative ? -units : units, places);
}

// The three values CLEAR gives a packed field: v < 0 the lowest (every digit
// 9, negative), v == 0 zero, v > 0 the highest (every digit 9, positive).
void ClearDecimal(std::span<uint8_t> field, int v);

}  // namespace lenslog
