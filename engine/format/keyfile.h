// Key files: one B+-tree of 512-byte nodes per declared key, whose entries
// pair a key value with a record number, ordered by value and then by record
// number.
//
// Header block (node 0, offset 0, 512 bytes; the bytes after 35 are zero and
// only the first 35 are read and written once the file exists):
//
//   OFFSET  SIZE  MEANING
//   0       4     root node number
//   4       4     number of entries in the key
//   8       4     number of nodes in use (the highest node number)
//   12      4     number of the last (rightmost) leaf
//   16      4     record number of the last entry in key order, 0 when empty
//   20      4     record number of the first entry in key order, 0 when empty
//   24      4     0 (unused)
//   28      1     key flags (0x10 duplicates, 0x20 upper case, 0x40 keep empty)
//   29      1     max entries per node: 499 / entry size
//   30      1     number of key components
//   31      2     entry size: key length + 4
//   33      2     depth: number of levels, 1 when the root is a leaf
//
// Node n (n >= 1) at offset n * 512, 512 bytes:
//
//   OFFSET  SIZE                MEANING
//   0       1                   number of entries in the node
//   1       4                   next node on the same level, 0 = none
//   5       4                   previous node on the same level, 0 = none
//   9       4                   parent node, 0 for the root
//   13      entry size * count  the entries in order; the rest is zeros
//
// Entry: a 4-byte number followed by the key value. In a leaf the number is a
// record number; in an interior node it is a child's node number and the value
// is the greatest value of that child's subtree (its last entry's). Every level
// is chained through next and previous, so the leaf chain runs through all
// entries in order. Nodes freed by removal stay in the file as zero blocks
// until the key is rebuilt; under-filled nodes are never merged.
//
// All numbers are little-endian.
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <unordered_map>
#include <vector>

#include "base/status.h"
#include "engine/format/declaration.h"
#include "platform/files.h"

namespace lenslog {

inline constexpr size_t kKeyNodeSize = 512;
inline constexpr size_t kKeyHeaderSize = 35;
inline constexpr size_t kKeyNodeHeadSize = 13;
inline constexpr size_t kKeyNodeRoom = kKeyNodeSize - kKeyNodeHeadSize;  // 499

// Max entries per node for a key length: 17 for 25, 14 for 30.
constexpr uint8_t MaxEntriesFor(unsigned key_length) { return uint8_t(kKeyNodeRoom / (key_length + 4)); }

// The header fields of a key file.
struct KeyHeader {
  uint32_t root = 1;
  uint32_t entries = 0;
  uint32_t nodes = 1;
  uint32_t last_leaf = 1;
  uint32_t last_record = 0;
  uint32_t first_record = 0;
  uint8_t flags = 0;
  uint8_t max_entries = 0;
  uint8_t components = 0;
  uint16_t entry_size = 0;
  uint16_t depth = 1;

  // The header of an empty key file for the declared key.
  static KeyHeader EmptyFor(const KeyDecl& key);
  // REQUIRES: out has kKeyHeaderSize bytes.
  void EncodeTo(uint8_t* out) const;
  // REQUIRES: in has kKeyHeaderSize bytes.
  static KeyHeader DecodeFrom(const uint8_t* in);

  friend bool operator==(const KeyHeader&, const KeyHeader&) = default;
};

// One node's 512 bytes with accessors. The entry size comes from the key.
class KeyNode {
 public:
  KeyNode() { bytes_.fill(0); }

  uint8_t count() const { return bytes_[0]; }
  uint32_t next() const;
  uint32_t prev() const;
  uint32_t parent() const;
  void set_count(uint8_t n) { bytes_[0] = n; }
  void set_next(uint32_t n);
  void set_prev(uint32_t n);
  void set_parent(uint32_t n);

  // REQUIRES: 13 + (i + 1) * entry_size <= 512.
  uint8_t* entry(unsigned i, unsigned entry_size) { return bytes_.data() + kKeyNodeHeadSize + i * entry_size; }
  const uint8_t* entry(unsigned i, unsigned entry_size) const {
    return bytes_.data() + kKeyNodeHeadSize + i * entry_size;
  }
  uint32_t number(unsigned i, unsigned entry_size) const;

  void Clear() { bytes_.fill(0); }
  uint8_t* data() { return bytes_.data(); }
  const uint8_t* data() const { return bytes_.data(); }

  friend bool operator==(const KeyNode&, const KeyNode&) = default;

 private:
  std::array<uint8_t, kKeyNodeSize> bytes_;
};

// The result of a search: exact (equal value, and equal record number when
// one was given), above (the entry found is greater) or none (every entry is
// below; the position is then after the last entry of the last leaf).
enum class SearchResult { kExact, kAbove, kNone };

// A place in the leaf chain with a copy of its leaf (the file's work buffer).
struct KeyCursor {
  uint32_t leaf = 0;
  unsigned index = 0;
  KeyNode node;

  // REQUIRES: index < node.count().
  uint32_t record(unsigned entry_size) const { return node.number(index, entry_size); }
  const uint8_t* value(unsigned entry_size) const { return node.entry(index, entry_size) + 4; }
};

struct KeySearch {
  SearchResult result = SearchResult::kNone;
  KeyCursor at;  // for kNone: the last leaf, index = its count
};

// One open key file: its header copy, the root node held in memory, and the
// tree operations. Failures that the statement meeting them must halt on (a
// damaged tree, a failed read or write) come back as a halting Status naming
// the key file by its path (Status::Halting, Status::HaltingOnIo). Every walk
// is bounded by the number of nodes in use, so a damaged chain fails with 38
// instead of looping.
class KeyFile {
 public:
  // Creates (truncating) the key file at path: the header of an empty key
  // and node 1 all zeros, 1024 bytes. Returns the files layer's failure.
  static Status Create(FileSystem& fs, const std::string& path, const KeyDecl& key);

  // Opens the key file at path with the data file's mode. A missing file
  // returns 46, other failures to open return the DOS error, a header shorter
  // than 35 bytes returns 38, an entry size other than the key length + 4
  // returns 27. Flag bits 0x10/0x20/0x40 that differ from the declaration
  // halt with 42; a short or damaged root, and a header whose root, depth or
  // node count the file cannot hold, return 38 too: start-up builds such a
  // key file again as it builds a missing one.
  // REQUIRES: key outlives the KeyFile.
  static Result<std::unique_ptr<KeyFile>> Open(FileSystem& fs, const std::string& path, const KeyDecl& key,
                                               OpenMode mode);

  const std::string& path() const { return path_; }
  const KeyDecl& key() const { return key_; }
  // Replaces the File by what `wrap` makes of it (see DataFile::WrapFiles).
  void WrapFile(const std::function<std::unique_ptr<File>(std::unique_ptr<File>)>& wrap) { file_ = wrap(std::move(file_)); }
  const KeyHeader& header() const { return header_; }
  unsigned entry_size() const { return header_.entry_size; }
  unsigned key_length() const { return header_.entry_size - 4u; }
  unsigned max_entries() const { return max_; }

  // The key value of the record buffer (key length bytes).
  std::vector<uint8_t> BuildValue(const uint8_t* record) const;
  // True when every component of the value is empty.
  bool Empty(std::span<const uint8_t> value) const;

  // REQUIRES: value has key_length() bytes (here and below).
  // On a sound tree a search with a record number reads a few nodes per
  // level however many entries share the value; it finds exactly the entry
  // the walk along the leaves would find. Where the tree's shape does not
  // allow the shortcut (a node that should hold entries is empty), the search
  // walks.
  Result<KeySearch> Search(std::span<const uint8_t> value, std::optional<uint32_t> record = std::nullopt);
  // The same result as Search(value, record), found without a descent when
  // it lies in near's leaf or in the leaf just before or after it: what a
  // walk standing on near needs for a SET a few entries away. It reads at
  // most that neighbour before it falls back to Search.
  // REQUIRES: near.node is the current content of node near.leaf.
  Result<KeySearch> SearchNear(const KeyCursor& near, std::span<const uint8_t> value, uint32_t record);
  // Off, every search with a record number descends by value and walks the
  // leaf chain across the duplicates: the reference the shortcuts are
  // measured and tested against. On by default.
  void SetSearchShortcuts(bool on) { shortcuts_ = on; }
  // Nodes read from the file (not the root buffer or the node cache) since
  // the key was opened.
  uint64_t node_reads() const { return node_reads_; }
  // A hint that node n is read soon (File::WillRead); nothing for a number
  // outside the file.
  void WillReadNode(uint32_t n);
  Result<bool> Exists(std::span<const uint8_t> value);
  // Adds the entry (record, value); an empty value of a key without 0x40
  // gets none. Insert and Remove write the changed nodes and the header and
  // commit them before they return.
  Status Insert(uint32_t record, std::span<const uint8_t> value);
  // Removes exactly the entry (record, value); a missing entry halts with 46.
  Status Remove(uint32_t record, std::span<const uint8_t> value);
  // The nodes the last Insert or Remove wrote, so that a sequence standing on
  // one of them can find its entry again.
  const std::vector<uint32_t>& changed_nodes() const { return changed_; }

  // Walking the leaf chain. Each returns false (no cursor) past the end.
  Result<std::optional<KeyCursor>> First();
  Result<std::optional<KeyCursor>> Last();
  Result<bool> Next(KeyCursor& at);
  Result<bool> Previous(KeyCursor& at);
  // The n-th entry in key order (from 1); none when n is 0 or too large.
  Result<std::optional<KeyCursor>> EntryAt(uint32_t n);
  // The 1-based position of record's entry; 0 when it has none.
  Result<uint32_t> PositionOf(uint32_t record);

  // Node n: numbers outside 1 to nodes in use halt with 38, as does a short
  // read or a node that claims more entries than fit. The root comes from and
  // goes to the root buffer as well as the file.
  Result<KeyNode> ReadNode(uint32_t n);
  Status WriteNode(uint32_t n, const KeyNode& node);
  // The node cache: copies of up to count nodes, taken level by level from
  // the level below the root, each level from its first node along the next
  // links. Reads of a cached node come from memory; writes update the copy
  // as well as the file, so releasing it writes nothing. A key of fewer than
  // 2 nodes or a depth below 2 caches nothing. A new cache replaces the old.
  Status Cache(uint32_t count);
  void ReleaseCache() { cache_.clear(); }
  size_t cached_nodes() const { return cache_.size(); }

  // Writes the 35 header bytes.
  Status WriteHeader();
  // Commits what was written to the disk (inside a change of the data
  // file's journal, the change's commit stands for it).
  Status Commit();

 private:
  class Edit;
  class NodeRun;
  using Entry = std::vector<uint8_t>;  // 4-byte number, then the value

  KeyFile(std::unique_ptr<File> file, const KeyDecl& key, const KeyHeader& header);
  Status Damaged(ErrorCode code) const;
  Status FailedIo(const Status& failure) const;
  Result<KeyNode> ReadStored(uint32_t n);
  bool Skips(std::span<const uint8_t> value) const;
  Result<uint32_t> LeftmostLeaf();
  uint32_t LastLeafNumber() const;
  Status CheckedStep(unsigned& steps) const;
  Result<KeySearch> WalkingSearch(std::span<const uint8_t> value, std::optional<uint32_t> record);
  Result<std::optional<KeySearch>> SearchAfterDuplicates(std::span<const uint8_t> value, uint32_t record);
  Result<std::optional<KeySearch>> SearchAmongDuplicates(std::span<const uint8_t> value, uint32_t record);
  Result<std::optional<uint32_t>> LastRecordUnder(uint32_t n, unsigned levels);
  Result<KeySearch> NoneFound(uint32_t node_no, const KeyNode& node);
  Result<std::optional<KeySearch>> FoundNear(const KeyCursor& near, std::span<const uint8_t> value, uint32_t record);

  Status AppendAtLevel(Edit& ed, uint32_t n, const Entry& entry, unsigned level);
  Status RepairRightEdge(Edit& ed, uint32_t n, const uint8_t* value);
  Status GrowRoot(Edit& ed, uint32_t left, uint32_t right);
  Status Adopt(Edit& ed, const Entry& entry, uint32_t parent_no);
  Status RepairSeparator(Edit& ed, uint32_t child, uint32_t n, const uint8_t* value);
  Status InsertAtLevel(Edit& ed, uint32_t n, unsigned i, const Entry& entry, unsigned level);
  Status ShiftIntoSibling(Edit& ed, uint32_t n, unsigned i, const Entry& entry, unsigned level);
  Status SplitLeft(Edit& ed, uint32_t n, unsigned i, const Entry& entry, unsigned level);
  Status RemoveAtLevel(Edit& ed, uint32_t n, unsigned i, unsigned level);
  Status Unlink(Edit& ed, const KeyNode& node);
  Status CollapseRoot(Edit& ed);
  Status Finish(Edit& ed);
  Result<uint32_t> NeighbourRecord(Edit& ed, const KeyNode& leaf, unsigned i, bool before);
  Result<bool> StepLeaf(KeyCursor& at, bool forward);
  bool EntryBelow(const uint8_t* a, const uint8_t* b) const;
  bool InOrder(const KeyNode& node) const;

  std::unique_ptr<File> file_;
  std::string path_;
  const KeyDecl& key_;
  KeyHeader header_;
  unsigned max_;
  KeyNode root_;
  std::vector<uint32_t> changed_;
  std::unordered_map<uint32_t, KeyNode> cache_;
  bool shortcuts_ = true;
  uint64_t node_reads_ = 0;
};

// Compares key values byte by byte as unsigned bytes.
int CompareKeyValues(const uint8_t* a, const uint8_t* b, unsigned length);

}  // namespace lenslog
