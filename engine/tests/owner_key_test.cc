#include <gtest/gtest.h>

#include <vector>

#include "engine/owner_key.h"

namespace lenslog {
namespace {

TEST(OwnerKey, AddsWordsToTheConstantIgnoringTrailingBlanksAndAnOddLastChar) {
  EXPECT_EQ(OwnerKey("", 0x1000), 0x1000);
  EXPECT_EQ(OwnerKey("AB", 0x1000), uint16_t(0x1000 + 0x4241));
  EXPECT_EQ(OwnerKey("AB  ", 0x1000), OwnerKey("AB", 0x1000));
  EXPECT_EQ(OwnerKey("ABC", 0x1000), OwnerKey("AB", 0x1000));
  EXPECT_EQ(OwnerKey("\xff\xff\xff\xff", 0x0002), uint16_t(0x0002 + 0xffff + 0xffff));
}

TEST(OwnerKey, ScrambleIsItsOwnInverseAndLeavesAnOddLastByte) {
  std::vector<uint8_t> bytes = {1, 2, 3, 4, 5};
  Scramble(bytes.data(), bytes.size(), 0x0F0F);
  EXPECT_EQ(bytes, (std::vector<uint8_t>{0x0E, 0x0D, 0x0C, 0x0B, 5}));
  Scramble(bytes.data(), bytes.size(), 0x0F0F);
  EXPECT_EQ(bytes, (std::vector<uint8_t>{1, 2, 3, 4, 5}));
}

}  // namespace
}  // namespace lenslog
