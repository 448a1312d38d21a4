// Random insertions and removals against a model of the entries, with the
// integrity check after every step.
#include <gtest/gtest.h>

#include <random>
#include <set>

#include "engine/format/keyfile.h"
#include "engine/ops/keycheck.h"
#include "engine/tests/key_test_support.h"

namespace lenslog {
namespace {

using namespace lenslog::testing;

// A key of 160 bytes holds 3 entries per node, so a few hundred entries make
// a deep tree with splits and sibling moves at every level.
constexpr KeyComponentDecl kWide[] = {{kTypeText, 1, 0, 160}};
constexpr KeyDecl kWideKey = {"TST:WIDE", 0x30, kWide};
constexpr KeyDecl kWideKeepEmpty = {"TST:KEEP", 0x70, kWide};

struct Case {
  const KeyDecl* key;
  unsigned seed;
};

class KeyFileProperty : public ::testing::TestWithParam<Case> {
 protected:
  using Entry = std::pair<std::vector<uint8_t>, uint32_t>;

  // Few distinct texts in mixed case, some blank, so that duplicates, case
  // variants and empty values are common.
  std::vector<uint8_t> RandomRecord() {
    static const char* kWords[] = {"", "", "lab", "LAB", "Lab", "studio", "darkroom", "a", "b", "zz", "Z"};
    std::vector<uint8_t> r(341, ' ');
    std::string dept = kWords[rng_() % std::size(kWords)];
    std::string make = kWords[rng_() % std::size(kWords)];
    std::copy(dept.begin(), dept.end(), r.begin());
    std::copy(make.begin(), make.end(), r.begin() + 55);
    if (rng_() % 4 == 0) r[100] = uint8_t('0' + rng_() % 10);  // only the wide key sees it
    return r;
  }

  std::vector<uint32_t> Walk() {
    std::vector<uint32_t> out;
    auto at = kf_->First();
    if (!at.ok() || !*at) return out;
    KeyCursor c = **at;
    do out.push_back(c.record(kf_->entry_size()));
    while (*kf_->Next(c) && out.size() <= model_.size());
    return out;
  }

  std::vector<uint32_t> ModelOrder() const {
    std::vector<uint32_t> out;
    for (const auto& e : model_) out.push_back(e.second);
    return out;
  }

  std::unique_ptr<FileSystem> fs_ = NewMemFileSystem();
  std::unique_ptr<KeyFile> kf_;
  std::set<Entry> model_;
  std::mt19937 rng_;
};

TEST_P(KeyFileProperty, AgreesWithAModelAndStaysSound) {
  const KeyDecl& key = *GetParam().key;
  rng_.seed(GetParam().seed);
  kf_ = CreateAndOpen(*fs_, key);
  ASSERT_NE(kf_, nullptr);
  const bool keep_empty = key.flags & kKeyKeepEmpty;
  std::vector<Entry> live;  // what may be removed, in insertion order
  uint32_t next_record = 1;
  unsigned deepest = 0;

  for (int step = 0; step < 1500; ++step) {
    const bool grow = live.empty() || rng_() % 100 < (step < 700 ? 70 : 35);
    if (grow) {
      std::vector<uint8_t> record = RandomRecord();
      Entry e{kf_->BuildValue(record.data()), next_record++};
      ASSERT_TRUE(kf_->Insert(e.second, e.first).ok());
      if (keep_empty || !kf_->Empty(e.first)) {
        model_.insert(e);
        live.push_back(e);
      }
    } else {
      size_t pick = rng_() % live.size();
      Entry e = live[pick];
      live.erase(live.begin() + long(pick));
      ASSERT_TRUE(kf_->Remove(e.second, e.first).ok());
      model_.erase(e);
    }
    ASSERT_EQ(CheckKeyFile(*kf_), "") << "step " << step;
    ASSERT_EQ(kf_->header().entries, model_.size());
    deepest = std::max<unsigned>(deepest, kf_->header().depth);
    if (step % 25 == 0) {
      ASSERT_EQ(Walk(), ModelOrder()) << "step " << step;
    }
  }

  EXPECT_GE(deepest, 3u);  // interior levels split and pass entries too

  // Searches by value alone find the first equal entry, or the next above.
  for (int probe = 0; probe < 200; ++probe) {
    std::vector<uint8_t> value = kf_->BuildValue(RandomRecord().data());
    auto found = kf_->Search(value);
    ASSERT_TRUE(found.ok());
    auto it = model_.lower_bound(Entry{value, 0});
    if (it == model_.end()) {
      EXPECT_EQ(found->result, SearchResult::kNone);
    } else {
      EXPECT_EQ(found->result, it->first == value ? SearchResult::kExact : SearchResult::kAbove);
      EXPECT_EQ(found->at.record(kf_->entry_size()), it->second);
    }
  }
  // Positions agree with the model's order.
  std::vector<uint32_t> order = ModelOrder();
  for (size_t i = 0; i < order.size(); i += 7) {
    EXPECT_EQ(*kf_->PositionOf(order[i]), i + 1);
    EXPECT_EQ((*kf_->EntryAt(uint32_t(i + 1)))->record(kf_->entry_size()), order[i]);
  }

  // Everything removed: an empty key, and a sound one.
  for (const Entry& e : live) ASSERT_TRUE(kf_->Remove(e.second, e.first).ok());
  EXPECT_EQ(kf_->header().entries, 0u);
  EXPECT_EQ(CheckKeyFile(*kf_), "");
  EXPECT_FALSE(kf_->First()->has_value());
}

INSTANTIATE_TEST_SUITE_P(Seeds, KeyFileProperty,
                         ::testing::Values(Case{&kByDept, 1}, Case{&kByDept, 2}, Case{&kByMake, 3},
                                           Case{&kWideKey, 4}, Case{&kWideKey, 5}, Case{&kWideKey, 6},
                                           Case{&kWideKeepEmpty, 7}));

}  // namespace
}  // namespace lenslog
