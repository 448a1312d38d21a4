/*
 * Walks the free chain and then each record's memo chain, and enters every block with its first
 * owner in one map shared by all the walks. A block met again is thus a fault, either of a chain
 * that loops or of two chains that share it. Because the free chain goes first, a block it shares
 * with a record is reported against the record.
 */
#include "engine/ops/memo_check.h"

#include <unordered_map>
#include <unordered_set>

namespace lenslog {
namespace {

constexpr uint32_t kFreeChain = 0;

std::string Owner(uint32_t record) {
  return record == kFreeChain ? "the free chain" : "record " + std::to_string(record);
}

class ChainChecker {
 public:
  explicit ChainChecker(MemoFile& memo) : memo_(memo) {}

  // Walks one chain up to its first fault, claiming its blocks for
  // `record`; returns the number of blocks walked.
  size_t Walk(uint32_t record, uint32_t first_block) {
    std::unordered_set<uint32_t> passed;
    size_t length = 0;
    for (uint32_t block = first_block; block != 0; ++length) {
      std::string fault = Claim(record, block, passed);
      if (fault.empty()) {
        auto link = memo_.ReadLink(block);
        // The continue still counts the block just passed, while the break below does not count
        // the one at fault. A chain 5, 6, 6 therefore has length 2.
        if (link.ok()) {
          block = *link;
          continue;
        }
        fault = link.status().code() == ErrorCode::kInvalidMemoFile
                    ? "memo block " + std::to_string(block) + " lies outside the file"
                    : "memo block " + std::to_string(block) + " cannot be read (error " +
                          std::to_string(Number(link.status().code())) + ")";
      }
      Report(record, std::move(fault));
      break;
    }
    return length;
  }

  void Report(uint32_t record, std::string text) { problems_.push_back({record, std::move(text)}); }
  std::vector<MemoProblem> TakeProblems() { return std::move(problems_); }

 private:
  // "" when the block is new to this chain and to every other one.
  std::string Claim(uint32_t record, uint32_t block, std::unordered_set<uint32_t>& passed) {
    // The chain's own blocks are tested first, since they are in owners_ too and a loop would
    // otherwise be reported as sharing with itself.
    if (!passed.insert(block).second) return "memo chain comes back to block " + std::to_string(block);
    auto [it, fresh] = owners_.emplace(block, record);
    if (!fresh) return "memo block " + std::to_string(block) + " is also used by " + Owner(it->second);
    return "";
  }

  MemoFile& memo_;
  std::unordered_map<uint32_t, uint32_t> owners_;  // block -> record (0: free)
  std::vector<MemoProblem> problems_;
};

}  // namespace

std::vector<MemoProblem> CheckMemoChains(MemoFile& memo, std::span<const MemoRef> memos) {
  ChainChecker checker(memo);
  checker.Walk(kFreeChain, memo.free_head());
  // Rounds up: a memo one byte longer than two full blocks of text may use 3. A chain with a fault
  // can also be too long, and then gives two problems.
  size_t most = (memo.memo_length() + kMemoTextPerBlock - 1) / kMemoTextPerBlock;
  for (const MemoRef& ref : memos) {
    size_t length = checker.Walk(ref.record, ref.first_block);
    if (length > most) {
      checker.Report(ref.record, "memo chain of " + std::to_string(length) +
                                     " blocks is longer than the memo");
    }
  }
  return checker.TakeProblems();
}

}  // namespace lenslog
