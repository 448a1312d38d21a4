/*
 * Checks how memory figures are read from proc-style text, reduced to one byte count, and
 * overridden by a fixed value.
 */
#include "platform/memory.h"

#include <gtest/gtest.h>

namespace lenslog {
namespace {

constexpr std::string_view kMeminfo =
    "MemTotal:       16303892 kB\n"
    "MemFree:          512000 kB\n"
    "MemAvailable:    9000000 kB\n"
    "MemAvailableX:         1 kB\n";

TEST(MemoryTest, ProcKilobytesFindsTheNamedLineOnly) {
  EXPECT_EQ(ProcKilobytes(kMeminfo, "MemAvailable"), 9000000ull * 1024);
  EXPECT_EQ(ProcKilobytes(kMeminfo, "MemTotal"), 16303892ull * 1024);
  EXPECT_EQ(ProcKilobytes(kMeminfo, "Mem"), std::nullopt);
  EXPECT_EQ(ProcKilobytes(kMeminfo, "Cached"), std::nullopt);
  EXPECT_EQ(ProcKilobytes("VmSize:\n", "VmSize"), std::nullopt);
  // This number is above the largest 64-bit value, about 1.8e19, and must give no answer rather
  // than a wrapped one.
  EXPECT_EQ(ProcKilobytes("VmSize: 99999999999999999999 kB", "VmSize"), std::nullopt);
  EXPECT_EQ(ProcKilobytes("VmData:\t  12 kB", "VmData"), 12u * 1024);
}

TEST(MemoryTest, TheSmallestFigureCountsAndAPassedLimitGivesZero) {
  constexpr auto kNone = std::nullopt;
  // available, address space limit and use, data limit and use -> bytes
  struct Case {
    MemoryFacts facts;
    // The least of the available memory and the room under either limit: 3000 - 1000 = 2000 is
    // below 5000, while 900 - 1000 must give 0, not a huge unsigned number.
    uint64_t bytes;
  } cases[] = {
      {{5000, kNone, 0, kNone, 0}, 5000},
      {{5000, 3000, 1000, kNone, 0}, 2000},
      {{5000, kNone, 0, 4500, 1000}, 3500},
      {{5000, 900, 1000, kNone, 0}, 0},
      {{100, 9000, 0, 9000, 0}, 100},
  };
  for (const Case& c : cases) EXPECT_EQ(AvailableBytes(c.facts), c.bytes);
}

TEST(MemoryTest, AFixedFigureStandsUntilReleased) {
  SetAvailableMemory(1234);
  EXPECT_EQ(AvailableMemory(), 1234u);
  SetAvailableMemory(std::nullopt);
  EXPECT_GT(AvailableMemory(), 0u);
}

}  // namespace
}  // namespace lenslog
