// BUILD's packed tree: the sorted stream of entries written as full leaves
// and full interior nodes, the root at node 1 (engine/build.h tells the
// shape), nodes going out front to back in runs of consecutive numbers.
#pragma once

#include <cstdint>
#include <vector>

#include "base/status.h"
#include "engine/format/declaration.h"
#include "engine/format/keyfile.h"
#include "platform/files.h"

namespace lenslog {

// The shape of the packed tree: nodes per level, leaves first, and the
// number of each level's first node (the root is node 1).
struct LevelTable {
  std::vector<uint32_t> sizes;
  std::vector<uint32_t> first;

  LevelTable(uint32_t entries, unsigned max);
  uint32_t nodes() const;
  uint16_t depth() const { return uint16_t(sizes.size()); }
};

// Writes the packed tree of `entries` entries into a fresh key file.
class TreeWriter {
 public:
  TreeWriter(File& file, const KeyDecl& key, uint32_t entries);

  // Takes the next entry of the stream, writing each leaf as it fills.
  // REQUIRES: fewer than `entries` entries taken so far, in key order.
  Status AddLeafEntry(const uint8_t* entry);
  // Writes the last leaf and the levels above, then the header block.
  Status Finish();

  const KeyHeader& header() const { return header_; }

 private:
  Status FlushNode(size_t level);
  Status Queue(uint32_t n);
  Status WritePending();

  // Each write is a megabyte of nodes at most, which the disk starts to
  // write at once (File::WillCommit): the key file's commit at the end
  // waits only for the last writes.
  static constexpr size_t kWriteBatch = 2048 * kKeyNodeSize;
  std::vector<uint8_t> pending_;
  uint32_t pending_first_ = 0;
  uint32_t pending_next_ = 0;

  File& file_;
  unsigned es_;
  unsigned max_;
  LevelTable levels_;
  KeyHeader header_;
  KeyNode node_;
  uint32_t written_ = 0;          // nodes written on the current level
  uint32_t added_ = 0;            // leaf entries taken
  std::vector<uint8_t> greatest_;  // the greatest values of the level written
};

}  // namespace lenslog
