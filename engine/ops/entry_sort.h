// BUILD's in-memory sort of key entries: entry_size bytes each, a 4-byte
// record number followed by the key value. The order is the key file's: by
// value, bytes compared as unsigned, then by record number. No two entries of
// one BUILD are equal, so every way of sorting gives the same bytes.
#pragma once

#include <cstdint>
#include <span>
#include <vector>

namespace lenslog {

// Sorts the entries in place.
// REQUIRES: entries.size() is a multiple of entry_size; entry_size > 4.
void SortEntries(std::vector<uint8_t>& entries, unsigned entry_size);

// The order of two entries: true when a comes before b.
bool EntryBefore(const uint8_t* a, const uint8_t* b, unsigned entry_size);

// Sorted parts of entries, no entry in two, taken as one sorted stream. The
// parts sit at the leaves of a tree whose every node keeps the part that
// lost there, so that each entry taken costs one comparison per level, or
// one in all while the entries come from the part that gave the last.
class EntryMerge {
 public:
  // REQUIRES: each part sorted, its size a multiple of entry_size; the
  // parts outlive the merge.
  EntryMerge(std::span<const std::vector<uint8_t>> parts, unsigned entry_size);
  // The next entry. REQUIRES: some part has entries left.
  const uint8_t* Take();

 private:
  // True when part a's next entry comes before part b's; a part with none
  // left comes after every other.
  bool Before(uint32_t a, uint32_t b) const;
  void FindRunnerUp();

  unsigned es_;
  uint32_t leaves_;                  // the parts, and ended ones up to a power of two
  std::vector<const uint8_t*> at_;   // each part's next entry
  std::vector<const uint8_t*> end_;
  std::vector<uint32_t> loser_;      // by node, 1 the root; the leaves are leaves_ + part
  uint32_t winner_ = 0;
  uint32_t runner_up_ = 0;  // the part whose next entry comes after the winner's
};

}  // namespace lenslog
