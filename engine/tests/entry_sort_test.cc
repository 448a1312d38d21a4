#include "engine/ops/entry_sort.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <random>

#include "base/endian.h"

namespace lenslog {
namespace {

struct SortCase {
  const char* name;
  size_t count;
  unsigned value_length;
  unsigned distinct;       // values drawn from this many
  bool rising;             // record numbers rise in the order given
  unsigned common_prefix;  // leading bytes every value shares
};

// Entries of random values from a limited pool, record numbers rising (with
// gaps, as deleted slots leave them) or shuffled.
std::vector<uint8_t> MakeEntries(const SortCase& c, unsigned seed) {
  std::mt19937 rng(seed);
  std::vector<std::vector<uint8_t>> pool(c.distinct, std::vector<uint8_t>(c.value_length, 'A'));
  for (auto& value : pool) {
    for (unsigned i = c.common_prefix; i < c.value_length; ++i) value[i] = uint8_t(rng() % 3 == 0 ? 0xFF : rng());
  }
  std::vector<uint32_t> records(c.count);
  uint32_t r = 0;
  for (uint32_t& record : records) record = r += 1 + rng() % 3;
  if (!c.rising) std::shuffle(records.begin(), records.end(), rng);
  const unsigned es = c.value_length + 4;
  std::vector<uint8_t> entries(c.count * es);
  for (size_t i = 0; i < c.count; ++i) {
    PutU32(&entries[i * es], records[i]);
    const auto& value = pool[rng() % c.distinct];
    std::copy(value.begin(), value.end(), &entries[i * es + 4]);
  }
  return entries;
}

std::vector<uint8_t> ReferenceSort(const std::vector<uint8_t>& entries, unsigned es) {
  std::vector<std::vector<uint8_t>> split;
  for (size_t at = 0; at < entries.size(); at += es) split.emplace_back(&entries[at], &entries[at] + es);
  std::sort(split.begin(), split.end(), [](const auto& a, const auto& b) {
    return std::lexicographical_compare(a.begin() + 4, a.end(), b.begin() + 4, b.end()) ||
           (std::equal(a.begin() + 4, a.end(), b.begin() + 4) && GetU32(a.data()) < GetU32(b.data()));
  });
  std::vector<uint8_t> out;
  for (const auto& e : split) out.insert(out.end(), e.begin(), e.end());
  return out;
}

const SortCase kCases[] = {
        {"few values", 5000, 25, 12, true, 0},
    {"one value", 3000, 30, 1, true, 0},
    {"all distinct", 4000, 30, 4000, true, 0},
    {"just past an eighth distinct", 800, 25, 120, true, 0},
    {"few values, records shuffled", 3000, 25, 12, false, 0},
    {"many values, records shuffled", 3000, 25, 3000, false, 0},
    {"equal first eight bytes", 3000, 30, 500, true, 12},
    {"values that differ in their last byte only", 3000, 16, 200, true, 15},
    {"short values", 2000, 3, 40, true, 0},
    {"one byte values", 2000, 1, 256, false, 0},
    {"one entry", 1, 25, 1, true, 0},
    {"none", 0, 25, 1, true, 0},
};

// Grouped (few values, rising records), the general sort (many values,
// shuffled records) and the edges between them give the same order.
TEST(EntrySortTest, EveryWayOfSortingGivesTheKeyFileOrder) {
  for (const SortCase& c : kCases) {
    for (unsigned seed : {1u, 2u}) {
      std::vector<uint8_t> entries = MakeEntries(c, seed);
      const std::vector<uint8_t> expected = ReferenceSort(entries, c.value_length + 4);
      SortEntries(entries, c.value_length + 4);
      EXPECT_EQ(entries, expected) << c.name << ", seed " << seed;
    }
  }
}

// The entries cut into consecutive parts, some empty, each sorted on its
// own: their merge is the sort of the whole.
TEST(EntrySortTest, SortedPartsMergeIntoTheSortOfTheWhole) {
  for (const SortCase& c : kCases) {
    const unsigned es = c.value_length + 4;
    const std::vector<uint8_t> entries = MakeEntries(c, 3);
    const std::vector<uint8_t> expected = ReferenceSort(entries, es);
    const size_t count = entries.size() / es;
    for (const std::vector<size_t>& cuts : std::vector<std::vector<size_t>>{
             {}, {count / 2}, {0, count / 3, count}, {1, count / 4, count / 4, count - 1}, {count, count}}) {
      std::vector<std::vector<uint8_t>> parts;
      size_t from = 0;
      for (size_t cut : cuts) {
        cut = std::clamp(cut, from, count);
        parts.emplace_back(entries.begin() + long(from * es), entries.begin() + long(cut * es));
        from = cut;
      }
      parts.emplace_back(entries.begin() + long(from * es), entries.end());
      for (std::vector<uint8_t>& part : parts) SortEntries(part, es);
      EntryMerge merge(parts, es);
      std::vector<uint8_t> merged;
      for (size_t i = 0; i < count; ++i) {
        const uint8_t* entry = merge.Take();
        merged.insert(merged.end(), entry, entry + es);
      }
      EXPECT_EQ(merged, expected) << c.name << ", " << parts.size() << " parts";
    }
  }
}

}  // namespace
}  // namespace lenslog
