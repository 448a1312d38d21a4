// Random sequences of new memos, rewrites and frees, checked after every step
// against a model: each memo reads back as written, the chains stay sound and
// disjoint, and every block of the file is either in a chain or free.
#include <gtest/gtest.h>

#include <map>
#include <random>

#include "engine/format/memofile.h"
#include "engine/ops/memo_check.h"

namespace lenslog {
namespace {

struct Params {
  uint32_t seed;
  uint16_t memo_length;
  bool scrambled;
};

class MemoFileProperty : public ::testing::TestWithParam<Params> {
 protected:
  std::vector<uint8_t> RandomMemo() {
    std::vector<uint8_t> memo(GetParam().memo_length, ' ');
    size_t length = Pick(4) == 0 ? 0 : Pick(memo.size() + 1);
    for (size_t i = 0; i < length; ++i) {
      memo[i] = Pick(5) == 0 ? ' ' : uint8_t(1 + Pick(255));  // blanks and zeros inside too
    }
    return memo;
  }
  size_t Pick(size_t n) { return std::uniform_int_distribution<size_t>(0, n - 1)(rng_); }

  // What a memo reads back as: in every block, the zero bytes at the end of
  // its text become blanks.
  static std::vector<uint8_t> AsRead(std::vector<uint8_t> memo) {
    size_t length = MemoSignificantLength(memo);
    for (size_t start = 0; start < length; start += kMemoTextPerBlock) {
      size_t i = std::min(start + kMemoTextPerBlock, length);
      while (i > start && memo[i - 1] == 0) memo[--i] = ' ';
    }
    return memo;
  }

  std::mt19937 rng_{GetParam().seed};
};

TEST_P(MemoFileProperty, AgreesWithTheModelAfterEveryStep) {
  const Params p = GetParam();
  auto fs = NewMemFileSystem();
  auto memo = std::move(*MemoFile::Create(std::move(*fs->Create("/m/X.MEM")), {p.memo_length, p.scrambled, 0x1F2E}));
  std::map<uint32_t, std::pair<uint32_t, std::vector<uint8_t>>> records;  // record -> (first block, memo)
  uint32_t next_record = 1;
  for (int step = 0; step < 400; ++step) {
    SCOPED_TRACE(step);
    size_t op = records.empty() ? 0 : Pick(3);
    if (op == 0) {
      auto text = RandomMemo();
      auto first = memo->WriteNew(text);
      ASSERT_TRUE(first.ok());
      records[next_record++] = {*first, AsRead(text)};
    } else {
      auto it = std::next(records.begin(), long(Pick(records.size())));
      auto& [first, text] = it->second;
      std::vector<uint8_t> buffer(p.memo_length);
      ASSERT_TRUE(memo->Read(first, buffer).ok());  // as GET does before PUT or DELETE
      if (op == 1) {
        auto changed = Pick(4) == 0 ? buffer : RandomMemo();
        auto put = memo->Rewrite(first, changed);
        ASSERT_TRUE(put.ok());
        first = *put;
        text = AsRead(changed);
      } else {
        ASSERT_TRUE(memo->Free(first).ok());
        records.erase(it);
      }
    }

    std::vector<MemoRef> refs;
    size_t blocks_in_chains = 0;
    for (const auto& [record, entry] : records) {
      std::vector<uint8_t> back(p.memo_length);
      ASSERT_TRUE(memo->Read(entry.first, back).ok());
      ASSERT_EQ(back, entry.second) << "record " << record;
      if (entry.first != 0) {
        refs.push_back({record, entry.first});
        blocks_in_chains += memo->Chain(entry.first)->size();
      }
    }
    ASSERT_EQ(CheckMemoChains(*memo, refs).size(), 0u);
    blocks_in_chains += memo->Chain(memo->free_head())->size();
    ASSERT_EQ(blocks_in_chains, *memo->BlockCount());
  }
}

INSTANTIATE_TEST_SUITE_P(Seeds, MemoFileProperty,
                         ::testing::Values(Params{1, 255, false}, Params{2, 255, true}, Params{3, 700, false},
                                           Params{4, 700, true}));

}  // namespace
}  // namespace lenslog
