/*
 * Checks that OwnerKey sums the text's 16-bit words onto a constant, and that Scramble XORs bytes
 * in pairs with such a key.
 */
#include <gtest/gtest.h>

#include <vector>

#include "engine/format/owner_key.h"

namespace lenslog {
namespace {

TEST(OwnerKey, AddsWordsToTheConstantIgnoringTrailingBlanksAndAnOddLastChar) {
  EXPECT_EQ(OwnerKey("", 0x1000), 0x1000);
  // A is 0x41 and B is 0x42; the first character is the low byte, so the sum is 0x5241.
  EXPECT_EQ(OwnerKey("AB", 0x1000), uint16_t(0x1000 + 0x4241));
  EXPECT_EQ(OwnerKey("AB  ", 0x1000), OwnerKey("AB", 0x1000));
  EXPECT_EQ(OwnerKey("ABC", 0x1000), OwnerKey("AB", 0x1000));
  // The sum is 0x20000, which wraps to 0 in 16 bits.
  EXPECT_EQ(OwnerKey("\xff\xff\xff\xff", 0x0002), uint16_t(0x0002 + 0xffff + 0xffff));
}

TEST(OwnerKey, ScrambleIsItsOwnInverseAndLeavesAnOddLastByte) {
  std::vector<uint8_t> bytes = {1, 2, 3, 4, 5};
  Scramble(bytes.data(), bytes.size(), 0x0F0F);
  EXPECT_EQ(bytes, (std::vector<uint8_t>{0x0E, 0x0D, 0x0C, 0x0B, 5}));
  Scramble(bytes.data(), bytes.size(), 0x0F0F);
  EXPECT_EQ(bytes, (std::vector<uint8_t>{1, 2, 3, 4, 5}));
}

TEST(OwnerKey, ScrambleTakesTheKeysLowByteFirstAtEveryLength) {
  for (size_t n = 0; n <= 19; ++n) {
    std::vector<uint8_t> bytes(n), expected(n);
    for (size_t i = 0; i < n; ++i) {
      bytes[i] = uint8_t(i * 7);
      // With 5 bytes, 0 and 2 take 0x3C, 1 and 3 take 0x5A, and 4 has no partner.
      const bool odd_last = i + 1 == n && n % 2 == 1;
      expected[i] = odd_last ? bytes[i] : uint8_t(bytes[i] ^ (i % 2 == 0 ? 0x3C : 0x5A));
    }
    Scramble(bytes.data(), n, 0x5A3C);
    EXPECT_EQ(bytes, expected) << n << " bytes";
  }
}

}  // namespace
}  // namespace lenslog
