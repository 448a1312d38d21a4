#include <gtest/gtest.h>

#include <random>
#include <string_view>
#include <vector>

#include "base/crc16.h"
#include "base/crc32.h"

namespace lenslog {
namespace {

std::span<const uint8_t> Bytes(std::string_view s) { return {reinterpret_cast<const uint8_t*>(s.data()), s.size()}; }

// The published check values of both CRCs and a few more of zlib's crc32.
TEST(CrcTest, KnownValues) {
  const struct {
    std::string_view text;
    uint32_t crc32;
    uint16_t crc16;
  } cases[] = {
      {"", 0x00000000, 0x0000},
      {"a", 0xE8B7BE43, 0xE8C1},
      {"123456789", 0xCBF43926, 0xBB3D},
      {"The quick brown fox jumps over the lazy dog", 0x414FA339, 0xFCDF},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(Crc32(Bytes(c.text)), c.crc32) << c.text;
    EXPECT_EQ(Crc16Arc(Bytes(c.text)), c.crc16) << c.text;
  }
}

TEST(CrcTest, Crc32GoesOnFromAnEarlierPart) {
  const std::string_view whole = "The quick brown fox jumps over the lazy dog";
  for (size_t cut = 0; cut <= whole.size(); cut += 7) {
    EXPECT_EQ(Crc32(Bytes(whole.substr(cut)), Crc32(Bytes(whole.substr(0, cut)))), Crc32(Bytes(whole))) << cut;
  }
}

// Eight bytes at a time give what the bitwise algorithm gives, for every
// length around a multiple of eight and every start within a word.
TEST(CrcTest, Crc32EqualsTheBitwiseAlgorithm) {
  const auto bitwise = [](const uint8_t* p, size_t n) {
    uint32_t crc = 0xFFFFFFFFu;
    for (size_t i = 0; i < n; ++i) {
      crc ^= p[i];
      for (int bit = 0; bit < 8; ++bit) crc = (crc & 1) != 0 ? (crc >> 1) ^ 0xEDB88320u : crc >> 1;
    }
    return ~crc;
  };
  std::mt19937 rng(7);
  std::vector<uint8_t> bytes(300);
  for (uint8_t& b : bytes) b = uint8_t(rng());
  for (size_t start = 0; start < 8; ++start) {
    for (size_t n = 0; n + start <= bytes.size(); n += n < 40 ? 1 : 37) {
      EXPECT_EQ(Crc32({bytes.data() + start, n}), bitwise(bytes.data() + start, n)) << start << " " << n;
    }
  }
}

}  // namespace
}  // namespace lenslog
