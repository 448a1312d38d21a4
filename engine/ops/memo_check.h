// The memo part of the integrity check: every memo chain of the data file is
// well formed (its blocks lie in the file, it never comes back to a block it
// passed, it is no longer than the declared memo needs), and the chains are
// disjoint from each other and from the free chain, which is well formed too.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "engine/format/memofile.h"

namespace lenslog {

// A live record that has a memo.
struct MemoRef {
  uint32_t record;
  uint32_t first_block;  // not 0
};

struct MemoProblem {
  uint32_t record;  // 0: the free chain
  std::string text;  // "memo block 9 lies outside the file"
  friend bool operator==(const MemoProblem&, const MemoProblem&) = default;
};

// Reads the memo file only. Each chain is walked up to its first problem.
std::vector<MemoProblem> CheckMemoChains(MemoFile& memo, std::span<const MemoRef> memos);

}  // namespace lenslog
