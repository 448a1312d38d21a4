/*
 * Damages a small memo file, or the list of records that refer to it, and compares the problems
 * CheckMemoChains reports with an exact list, order included. Each case builds its own Fixture, so
 * no damage carries over to the next.
 */
#include "engine/ops/memo_check.h"

#include <gtest/gtest.h>

#include <functional>

#include "base/endian.h"

namespace lenslog {

// Googletest finds this through the argument's namespace, so it can't move into the unnamed one
// below.
void PrintTo(const MemoProblem& p, std::ostream* os) { *os << p.record << ": " << p.text; }

namespace {

constexpr char kPath[] = "/d/LENSLG.MEM";

std::vector<uint8_t> Memo(size_t significant) {
  std::vector<uint8_t> memo(255, ' ');
  std::fill_n(memo.begin(), significant, 'n');
  return memo;
}

// Three memos: record 1 in blocks 1-2, record 2 in block 3, and the freed
// memo of a deleted record (blocks 4-5) on the free chain: 5 -> 4.
struct Fixture {
  Fixture() {
    auto file = fs->Create(kPath);
    // A block holds 252 bytes of text, so 255 take two blocks and no sound chain here is longer.
    memo = std::move(*MemoFile::Create(std::move(*file), {255, false, 0}));
    refs.push_back({1, *memo->WriteNew(Memo(255))});
    refs.push_back({2, *memo->WriteNew(Memo(10))});
    EXPECT_TRUE(memo->Free(*memo->WriteNew(Memo(300 - 45))).ok());
  }
  void Reopen() {
    memo.reset();
    memo = std::move(*MemoFile::Open(std::move(*fs->Open(kPath, OpenMode::kReadWrite)), {255, false, 0}));
  }
  void SetLink(uint32_t block, uint32_t link) {
    uint8_t bytes[4];
    PutU32(bytes, link);
    // Block 3, for example, begins at 6 + 512 = 518, with its link in the first four bytes.
    ASSERT_TRUE(memo->file().Write(6 + 256 * (block - 1), bytes, 4).ok());
  }
  std::unique_ptr<FileSystem> fs = NewMemFileSystem();
  std::unique_ptr<MemoFile> memo;
  std::vector<MemoRef> refs;
};

TEST(CheckMemoChains, FindsEachKindOfDamage) {
  struct Case {
    const char* name;
    std::function<void(Fixture&)> damage;
    std::vector<MemoProblem> expected;
  } cases[] = {
      {"healthy", [](Fixture&) {}, {}},
      {"two records share a block", [](Fixture& f) { f.refs.push_back({7, 3}); },
       {{7, "memo block 3 is also used by record 2"}}},
      {"a chain runs into the free chain", [](Fixture& f) { f.SetLink(3, 4); },
       {{2, "memo block 4 is also used by the free chain"}}},
      {"a block outside the file", [](Fixture& f) { f.refs.push_back({8, 99}); },
       {{8, "memo block 99 lies outside the file"}}},
      {"a free chain that cycles", [](Fixture& f) { f.SetLink(4, 5); },
       {{0, "memo chain comes back to block 5"}}},
      {"a chain runs into another record's", [](Fixture& f) { f.SetLink(2, 3); },
       {{1, "memo chain of 3 blocks is longer than the memo"},
        {2, "memo block 3 is also used by record 1"}}},
  };
  for (Case& c : cases) {
    SCOPED_TRACE(c.name);
    Fixture f;
    c.damage(f);
    // The free chain counts as record 0 and claims its blocks before the records do; a shared
    // block is reported for the later one.
    EXPECT_EQ(CheckMemoChains(*f.memo, f.refs), c.expected);
  }
}

TEST(CheckMemoChains, ReportsAChainLongerThanTheMemoNeeds) {
  Fixture f;
  uint8_t no_free_chain[4] = {0, 0, 0, 0};
  // With the free chain left in place, block 4 would be reported as shared as well.
  ASSERT_TRUE(f.memo->file().Write(2, no_free_chain, 4).ok());
  f.SetLink(2, 4);  // record 1: 1 -> 2 -> 4
  // Takes the changed free head from the file. Block 5 is now in no chain, which is not reported.
  f.Reopen();
  EXPECT_EQ(CheckMemoChains(*f.memo, f.refs),
            (std::vector<MemoProblem>{{1, "memo chain of 3 blocks is longer than the memo"}}));
}

}  // namespace
}  // namespace lenslog
