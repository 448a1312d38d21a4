/*
 * Works out the whole shape of the tree from the entry count alone, so a node gets its number and
 * links before its neighbours exist. AddLeafEntry fills the one node buffer and FlushNode sends it
 * out; Finish then builds each upper level from the greatest values the level below left in
 * greatest_. Levels share that buffer and the written_ counter, so one must be complete before the
 * next starts. The header goes out last.
 */
#include "engine/format/build_tree.h"

#include <algorithm>
#include <cstring>
#include <numeric>

#include "base/endian.h"

namespace lenslog {

// With max 10, 250 entries give sizes 25, 3, 1 and first 5, 2, 1, numbered from the root down. No
// entries still give one leaf, which is then the root.
LevelTable::LevelTable(uint32_t entries, unsigned max) {
  uint32_t n = std::max<uint32_t>(1, (entries + max - 1) / max);
  sizes.push_back(n);
  while (n > 1) {
    n = (n + max - 1) / max;
    sizes.push_back(n);
  }
  first.resize(sizes.size());
  uint32_t next = 1;
  for (size_t level = sizes.size(); level-- > 0;) {
    first[level] = next;
    next += sizes[level];
  }
}

uint32_t LevelTable::nodes() const { return std::accumulate(sizes.begin(), sizes.end(), 0u); }

TreeWriter::TreeWriter(File& file, const KeyDecl& key, uint32_t entries)
    : file_(file),
      es_(key.length() + 4u),
      max_(MaxEntriesFor(key.length())),
      levels_(entries, max_),
      header_(KeyHeader::EmptyFor(key)) {
  header_.entries = entries;
  header_.nodes = levels_.nodes();
  header_.depth = levels_.depth();
  header_.last_leaf = levels_.first[0] + levels_.sizes[0] - 1;
}

Status TreeWriter::AddLeafEntry(const uint8_t* entry) {
  if (header_.first_record == 0 && added_ == 0) header_.first_record = GetU32(entry);
  header_.last_record = GetU32(entry);
  ++added_;
  std::memcpy(node_.entry(node_.count(), es_), entry, es_);
  node_.set_count(uint8_t(node_.count() + 1));
  return node_.count() == max_ ? FlushNode(0) : Status::Ok();
}

Status TreeWriter::Finish() {
  // An empty stream still writes its one empty leaf; a last leaf that filled exactly has gone out
  // already.
  if (node_.count() > 0 || written_ == 0) {
    Status s = FlushNode(0);
    if (!s.ok()) return s;
  }
  for (size_t level = 1; level < levels_.sizes.size(); ++level) {
    // FlushNode refills greatest_ for the level being written, so the values from below are moved
    // out first.
    std::vector<uint8_t> children;
    children.swap(greatest_);
    const uint32_t child_first = levels_.first[level - 1];
    written_ = 0;
    const unsigned kl = es_ - 4;
    for (size_t c = 0; c * kl < children.size(); ++c) {
      uint8_t* e = node_.entry(node_.count(), es_);
      PutU32(e, child_first + uint32_t(c));
      std::memcpy(e + 4, children.data() + c * kl, kl);
      node_.set_count(uint8_t(node_.count() + 1));
      if (node_.count() == max_) {
        Status s = FlushNode(level);
        if (!s.ok()) return s;
      }
    }
    if (node_.count() > 0) {
      Status s = FlushNode(level);
      if (!s.ok()) return s;
    }
  }
  if (!pending_.empty()) {
    Status s = WritePending();
    if (!s.ok()) return s;
  }
  std::vector<uint8_t> block(kKeyNodeSize, 0);
  header_.EncodeTo(block.data());
  return file_.Write(0, block.data(), block.size());
}

// Links the node as the next one of its level, keeps its greatest value for
// the level above and writes it.
Status TreeWriter::FlushNode(size_t level) {
  const uint32_t index = written_++;
  const uint32_t n = levels_.first[level] + index;
  const bool top = level + 1 == levels_.sizes.size();
  // Block 0 holds the header, which leaves 0 free to mean no node in the links.
  node_.set_prev(index == 0 ? 0 : n - 1);
  node_.set_next(index + 1 == levels_.sizes[level] ? 0 : n + 1);
  // Parents take max_ children each, in order: in the 250-entry tree, leaf index 12 is node 17 and
  // its parent 2 + 12 / 10 = 3.
  node_.set_parent(top ? 0 : levels_.first[level + 1] + index / max_);
  if (node_.count() > 0) {
    const uint8_t* last = node_.entry(node_.count() - 1, es_) + 4;
    greatest_.insert(greatest_.end(), last, last + (es_ - 4));
  }
  Status s = Queue(n);
  node_.Clear();
  return s;
}

// Nodes go out in runs of consecutive numbers, many to a write.
Status TreeWriter::Queue(uint32_t n) {
  // Lower levels have the higher numbers, so each step up jumps back (node 29 to 2) and ends the
  // run.
  if (!pending_.empty() && (n != pending_next_ || pending_.size() >= kWriteBatch)) {
    Status s = WritePending();
    if (!s.ok()) return s;
  }
  if (pending_.empty()) pending_first_ = n;
  pending_.insert(pending_.end(), node_.data(), node_.data() + kKeyNodeSize);
  pending_next_ = n + 1;
  return Status::Ok();
}

Status TreeWriter::WritePending() {
  const uint64_t offset = uint64_t(pending_first_) * kKeyNodeSize;
  Status s = file_.Write(offset, pending_.data(), pending_.size());
  if (s.ok()) file_.WillCommit(offset, pending_.size());
  // Dropped even after a failed write: the caller gets the failure, and these nodes are not
  // written again.
  pending_.clear();
  return s;
}

}  // namespace lenslog
