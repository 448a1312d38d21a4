/*
 * Checks how field bytes become key values that sort by plain byte comparison, and which of those
 * values count as empty. Two helpers wrap one raw field in a key of a single component, so a test
 * states just a type and bytes. Case letters and the collating table outlast the calls that set
 * them, so the text test puts them back before it ends.
 */
#include "engine/format/key_value.h"

#include <gtest/gtest.h>

#include <cstring>

#include "base/collate.h"

namespace lenslog {
namespace {

std::vector<uint8_t> Encode(uint8_t type, const std::vector<uint8_t>& field, uint8_t flags = 0) {
  // The component spans the field from offset 0; its length is cast to one byte, so a field can
  // have at most 255 bytes.
  const KeyComponentDecl c[] = {{type, 1, 0, uint8_t(field.size())}};
  return BuildKeyValue(KeyDecl{"T:K", flags, c}, field.data());
}

template <typename T>
std::vector<uint8_t> Bytes(T v) {
  std::vector<uint8_t> b(sizeof v);
  std::memcpy(b.data(), &v, sizeof v);  // the record buffer holds numbers little-endian
  return b;
}

// Judges the built value, not the field, so it also covers what the encoding does to blanks and
// zeros.
bool Empty(uint8_t type, const std::vector<uint8_t>& field) {
  const KeyComponentDecl c[] = {{type, 1, 0, uint8_t(field.size())}};
  KeyDecl key{"T:K", 0, c};
  return KeyValueEmpty(key, BuildKeyValue(key, field.data()).data());
}

TEST(KeyValue, EncodingsOrderAsTheNumbers) {
  struct Row {
    uint8_t type;
    std::vector<std::vector<uint8_t>> rising;
  };
  // Packed negatives must sort in reverse of their digits: the one with 0x50, 0x00 at its end
  // comes before the one with 0x10, 0x00, though its bytes are higher.
  const Row rows[] = {
      {kTypeByte, {{0}, {1}, {200}, {255}}},
      {kTypeShort, {Bytes<int16_t>(-32768), Bytes<int16_t>(-1), Bytes<int16_t>(0), Bytes<int16_t>(1),
                    Bytes<int16_t>(300), Bytes<int16_t>(32767)}},
      {kTypeLong, {Bytes<int32_t>(INT32_MIN), Bytes<int32_t>(-70000), Bytes<int32_t>(-1), Bytes<int32_t>(0),
                   Bytes<int32_t>(256), Bytes<int32_t>(INT32_MAX)}},
      {kTypeReal, {Bytes(-1e300), Bytes(-2.5), Bytes(-1e-300), Bytes(0.0), Bytes(1e-300), Bytes(0.75),
                   Bytes(3.0), Bytes(1e300)}},
      // Packed decimals of 6 bytes: sign in 0x80 of the first byte, then digits.
      {kTypeDecimal, {{0x89, 0x99, 0x99, 0x99, 0x99, 0x99}, {0x80, 0, 0, 0, 0x50, 0x00}, {0x80, 0, 0, 0, 0x10, 0x00},
                      {0, 0, 0, 0, 0, 0}, {0, 0, 0, 0, 0x00, 0x01}, {0, 0, 0, 0, 0x10, 0x00},
                      {0x09, 0x99, 0x99, 0x99, 0x99, 0x99}}},
  };
  for (const Row& row : rows) {
    // Comparing neighbours is enough, as byte order is transitive; the strict test also fails two
    // values that encode alike.
    for (size_t i = 1; i < row.rising.size(); ++i) {
      std::vector<uint8_t> a = Encode(row.type, row.rising[i - 1]), b = Encode(row.type, row.rising[i]);
      EXPECT_LT(std::memcmp(a.data(), b.data(), a.size()), 0) << "type " << int(row.type) << " at " << i;
    }
  }
  // The sign bit is flipped and the high byte goes first: 0x0102 gives 81 02, and -2, which is
  // 0xFFFFFFFE, gives 7F FF FF FE, below zero's 80 00 00 00.
  EXPECT_EQ(Encode(kTypeShort, Bytes<int16_t>(0x0102)), (std::vector<uint8_t>{0x81, 0x02}));
  EXPECT_EQ(Encode(kTypeLong, Bytes<int32_t>(-2)), (std::vector<uint8_t>{0x7F, 0xFF, 0xFF, 0xFE}));
}

TEST(KeyValue, TextIsUpperCasedOnlyWithTheFlagThenCollated) {
  const std::vector<uint8_t> text = {'a', 'Z', 0x84, ' '};
  EXPECT_EQ(Encode(kTypeText, text), text);
  EXPECT_EQ(Encode(kTypeText, text, kKeyUpperCase), (std::vector<uint8_t>{'A', 'Z', 0x84, ' '}));
  SetCaseLetters("\x84", "\x8E");
  EXPECT_EQ(Encode(kTypePictureText, text, kKeyUpperCase), (std::vector<uint8_t>{'A', 'Z', 0x8E, ' '}));
  SetCaseLetters("", "");

  uint8_t table[256];
  for (int c = 0; c < 256; ++c) table[c] = uint8_t(255 - c);
  SetCollatingTable(table);
  // Upper-casing comes before the table: 'a' becomes 'A' (65), then 255 - 65 = 190. The table
  // first would give 255 - 97 = 158.
  EXPECT_EQ(Encode(kTypeText, {'a', 'b'}, kKeyUpperCase), (std::vector<uint8_t>{255 - 'A', 255 - 'B'}));
  EXPECT_TRUE(Empty(kTypeText, {' ', ' '}));  // blanks through the table are still blanks
  SetCollatingTable(nullptr);
}

TEST(KeyValue, EmptyMeansBlankTextAndZeroNumbers) {
  EXPECT_TRUE(Empty(kTypeText, {' ', ' ', ' '}));
  EXPECT_FALSE(Empty(kTypeText, {' ', 'x', ' '}));
  EXPECT_FALSE(Empty(kTypeText, {0, 0, 0}));
  EXPECT_TRUE(Empty(kTypeByte, {0}));
  EXPECT_TRUE(Empty(kTypeShort, Bytes<int16_t>(0)));
  EXPECT_FALSE(Empty(kTypeShort, Bytes<int16_t>(-1)));
  EXPECT_TRUE(Empty(kTypeLong, Bytes<int32_t>(0)));
  EXPECT_TRUE(Empty(kTypeReal, Bytes(0.0)));
  // The sign bit of -0.0 is set, so its field bytes are not all zero, yet it must count as zero.
  EXPECT_TRUE(Empty(kTypeReal, Bytes(-0.0)));
  EXPECT_FALSE(Empty(kTypeReal, Bytes(1e-300)));
  EXPECT_TRUE(Empty(kTypeDecimal, {0, 0, 0, 0, 0, 0}));
  EXPECT_TRUE(Empty(kTypeDecimal, {0x80, 0, 0, 0, 0, 0}));
  EXPECT_FALSE(Empty(kTypeDecimal, {0, 0, 0, 0, 0, 1}));

  // A value is empty only when every component is.
  const KeyComponentDecl two[] = {{kTypeText, 1, 0, 2}, {kTypeShort, 2, 2, 2}};
  const KeyDecl key{"T:K", 0, two};
  const uint8_t blank_zero[] = {' ', ' ', 0, 0}, blank_one[] = {' ', ' ', 1, 0};
  EXPECT_TRUE(KeyValueEmpty(key, BuildKeyValue(key, blank_zero).data()));
  EXPECT_FALSE(KeyValueEmpty(key, BuildKeyValue(key, blank_one).data()));
}

}  // namespace
}  // namespace lenslog
