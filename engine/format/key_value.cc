/*
 * Encodes a record's key fields into bytes that sort like the fields, and tests such a value for
 * emptiness. BuildKeyValue lays the components end to end in declared order, with no separators,
 * and KeyValueEmpty steps through the same layout by component length. EncodedZero recognises the
 * forms that EncodeComponent writes, so the two must change together.
 */
#include "engine/format/key_value.h"

#include <algorithm>

#include "base/collate.h"
#include "base/endian.h"

namespace lenslog {
namespace {

bool IsText(uint8_t type) { return type == kTypeText || type == kTypePictureText; }

// Copies n little-endian bytes most significant first.
void Reversed(const uint8_t* field, unsigned n, uint8_t* out) {
  for (unsigned i = 0; i < n; ++i) out[i] = field[n - 1 - i];
}

void InvertAll(uint8_t* out, unsigned n) {
  for (unsigned i = 0; i < n; ++i) out[i] = uint8_t(~out[i]);
}

// Sign-magnitude forms (real, packed decimal) whose sign bit leads out.
void SignMagnitude(uint8_t* out, unsigned n) {
  if (n == 0) return;
  if (out[0] & 0x80) {
    // Inverting clears the sign bit, which puts negatives below positives, and makes larger
    // magnitudes sort lower: -2.0 starts 3F FF and -1.0 starts 40 0F.
    InvertAll(out, n);
  } else {
    out[0] |= 0x80;
  }
}

void EncodeComponent(const KeyComponentDecl& c, const uint8_t* text_table, const uint8_t* field, uint8_t* out) {
  const unsigned n = c.length;
  if (IsText(c.type)) {
    for (unsigned i = 0; i < n; ++i) out[i] = text_table[field[i]];
    return;
  }
  switch (c.type) {
    case kTypeShort:
    case kTypeLong:
      Reversed(field, n, out);
      // Shifts the signed range so that negatives come first: as shorts, -1 becomes 7F FF, 0
      // becomes 80 00 and 1 becomes 80 01.
      if (n > 0) out[0] ^= 0x80;
      return;
    case kTypeReal:
      Reversed(field, n, out);
      SignMagnitude(out, n);
      return;
    case kTypeDecimal:
      std::copy(field, field + n, out);
      SignMagnitude(out, n);
      return;
    default:  // byte and any other kind: the bytes as they are
      std::copy(field, field + n, out);
      return;
  }
}

// Zero (of either sign) in the encoded form of a number.
bool EncodedZero(const KeyComponentDecl& c, const uint8_t* v) {
  const unsigned n = c.length;
  // Also protects the reads of v[0] and v + 1 below.
  if (n == 0) return true;
  auto rest_equal = [&](uint8_t b) { return std::all_of(v + 1, v + n, [b](uint8_t x) { return x == b; }); };
  switch (c.type) {
    case kTypeShort:
    case kTypeLong:
      return v[0] == 0x80 && rest_equal(0);
    case kTypeReal:
    case kTypeDecimal:  // +0 is 0x80 then zeros; -0 is 0x7F then 0xFF
      return (v[0] == 0x80 && rest_equal(0)) || (v[0] == 0x7F && rest_equal(0xFF));
    default:
      return std::all_of(v, v + n, [](uint8_t x) { return x == 0; });
  }
}

}  // namespace

void BuildKeyValue(const KeyDecl& key, const uint8_t* record, uint8_t* out) {
  const uint8_t* text_table = KeyTextTable(key.flags & kKeyUpperCase);
  for (const auto& c : key.components) {
    EncodeComponent(c, text_table, record + c.offset, out);
    out += c.length;
  }
}

std::vector<uint8_t> BuildKeyValue(const KeyDecl& key, const uint8_t* record) {
  // The length is a single byte, so the component lengths together must not exceed 255.
  std::vector<uint8_t> value(key.length());
  BuildKeyValue(key, record, value.data());
  return value;
}

bool KeyValueEmpty(const KeyDecl& key, const uint8_t* value) {
  // Text in the value has already gone through the collating table, so it is compared with the
  // collated blank, not with ' ' itself.
  const uint8_t blank = Collate(' ');
  for (const auto& c : key.components) {
    bool empty = IsText(c.type) ? std::all_of(value, value + c.length, [blank](uint8_t x) { return x == blank; })
                                : EncodedZero(c, value);
    if (!empty) return false;
    value += c.length;
  }
  return true;
}

}  // namespace lenslog
