// The search shortcuts against the walk along the leaves: the same random
// insertions and removals, with many duplicates, run on two key files, one
// searching with the shortcuts and one walking; after every step the files
// are the same bytes and searches find the same place, also those that start
// from a place in the leaves.
#include <gtest/gtest.h>

#include <random>

#include "engine/format/keyfile.h"
#include "engine/ops/keycheck.h"
#include "engine/tests/key_test_support.h"

namespace lenslog {
namespace {

using namespace lenslog::testing;

constexpr KeyComponentDecl kWide[] = {{kTypeText, 1, 0, 160}};
constexpr KeyDecl kWideKey = {"TST:WIDE", 0x30, kWide};  // 3 entries per node

struct Case {
  const KeyDecl* key;
  unsigned values;  // distinct values: few, so that most entries are duplicates
  unsigned seed;
};

class SearchShortcuts : public ::testing::TestWithParam<Case> {
 protected:
  using Entry = std::pair<std::vector<uint8_t>, uint32_t>;

  void SetUp() override {
    fast_ = CreateAndOpen(*fs_, *GetParam().key, "F.K01");
    walking_ = CreateAndOpen(*fs_, *GetParam().key, "W.K01");
    ASSERT_NE(fast_, nullptr);
    ASSERT_NE(walking_, nullptr);
    walking_->SetSearchShortcuts(false);
    rng_.seed(GetParam().seed);
  }

  std::vector<uint8_t> RandomValue() {
    return fast_->BuildValue(Record("D" + Digits(int(rng_() % GetParam().values)), "M").data());
  }

  void ExpectSameSearch(std::span<const uint8_t> value, std::optional<uint32_t> record) {
    auto a = fast_->Search(value, record);
    auto b = walking_->Search(value, record);
    ASSERT_TRUE(a.ok() && b.ok());
    EXPECT_EQ(a->result, b->result);
    EXPECT_EQ(a->at.leaf, b->at.leaf);
    EXPECT_EQ(a->at.index, b->at.index);
    EXPECT_TRUE(a->at.node == b->at.node);
  }

  // From walk places all along the key, the entries some way before and
  // after them and the places between: what a search near a place finds is
  // what the search from the root finds (which the walk's is checked
  // against).
  void ExpectSameSearchNear() {
    std::vector<KeyCursor> places;
    auto at = fast_->First();
    ASSERT_TRUE(at.ok());
    for (std::optional<KeyCursor> c = *at; c;) {
      places.push_back(*c);
      auto stepped = fast_->Next(*c);
      ASSERT_TRUE(stepped.ok());
      if (!*stepped) c.reset();
    }
    const unsigned es = fast_->entry_size(), kl = fast_->key_length();
    for (size_t p = 0; p < places.size(); p += 7) {
      for (long d : {-17L, -9L, -1L, 0L, 1L, 9L, 17L}) {
        const long t = long(p) + d;
        if (t < 0 || t >= long(places.size())) continue;
        const KeyCursor& target = places[size_t(t)];
        const std::vector<uint8_t> value(target.value(es), target.value(es) + kl);
        for (uint32_t r : {target.record(es) - 1, target.record(es), target.record(es) + 1}) {
          auto a = fast_->SearchNear(places[p], value, r);
          auto b = fast_->Search(value, r);
          ASSERT_TRUE(a.ok() && b.ok());
          EXPECT_EQ(a->result, b->result);
          EXPECT_EQ(a->at.leaf, b->at.leaf);
          EXPECT_EQ(a->at.index, b->at.index);
        }
      }
    }
  }

  std::unique_ptr<FileSystem> fs_ = NewMemFileSystem();
  std::unique_ptr<KeyFile> fast_, walking_;
  std::mt19937 rng_;
};

TEST_P(SearchShortcuts, SameFilesAndSamePlacesAsTheWalk) {
  std::vector<Entry> live;
  std::vector<uint32_t> freed;  // record numbers a later insertion takes again
  uint32_t next_record = 1;
  unsigned deepest = 0;
  for (int step = 0; step < 3000; ++step) {
    const bool grow = live.empty() || rng_() % 100 < (step < 1500 ? 75 : 40);
    if (grow) {
      // Mostly a new, highest record number (ADD); sometimes a freed one, as
      // when deleted records are reused.
      uint32_t record = next_record++;
      if (!freed.empty() && rng_() % 4 == 0) {
        --next_record;
        record = freed.back();
        freed.pop_back();
      }
      Entry e{RandomValue(), record};
      ASSERT_TRUE(fast_->Insert(e.second, e.first).ok());
      ASSERT_TRUE(walking_->Insert(e.second, e.first).ok());
      live.push_back(e);
    } else {
      const size_t pick = rng_() % live.size();
      const Entry e = live[pick];
      live.erase(live.begin() + long(pick));
      freed.push_back(e.second);
      ASSERT_TRUE(fast_->Remove(e.second, e.first).ok());
      ASSERT_TRUE(walking_->Remove(e.second, e.first).ok());
    }
    ASSERT_EQ(fast_->changed_nodes(), walking_->changed_nodes()) << "step " << step;
    ASSERT_EQ(ReadAll(*fs_, "F.K01"), ReadAll(*fs_, "W.K01")) << "step " << step;
    deepest = std::max<unsigned>(deepest, fast_->header().depth);
    if (step % 50 == 0) {
      ASSERT_EQ(CheckKeyFile(*fast_), "") << "step " << step;
      // Every record number around the live ones, below, among and above
      // the duplicates of each value.
      for (unsigned v = 0; v <= GetParam().values; ++v) {
        const auto value = fast_->BuildValue(Record("D" + Digits(int(v)), "M").data());
        for (uint32_t r : {0u, 1u, next_record / 3, next_record / 2, next_record - 1, next_record, next_record + 9}) {
          ExpectSameSearch(value, r);
        }
      }
      for (const Entry& e : live) {
        if (rng_() % 8 == 0) ExpectSameSearch(e.first, e.second);
      }
      if (step % 250 == 0) ExpectSameSearchNear();
    }
  }
  EXPECT_GE(deepest, 3u);
}

INSTANTIATE_TEST_SUITE_P(Seeds, SearchShortcuts,
                         ::testing::Values(Case{&kByDept, 3, 1}, Case{&kByDept, 1, 2}, Case{&kWideKey, 4, 3},
                                           Case{&kWideKey, 2, 4}, Case{&kWideKey, 1, 5}));

}  // namespace
}  // namespace lenslog
