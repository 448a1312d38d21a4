// The B+-tree of a key file.
//
// Invariants of a sound tree, which every operation keeps and keycheck.h
// verifies: each level is a chain in key order through next and previous;
// every interior entry carries its child's greatest value and the child names
// that node as its parent; the root has no links and no parent; the header's
// counters describe the leaf chain (entries, last leaf, first and last
// record). The root node is read once at open and then lives in root_; every
// write of the root refreshes it.
//
// The search shortcuts stand on the greatest values the interior entries
// carry: below a node, the children whose greatest value equals the value
// sought are exactly those ending on one of its duplicates, in rising record
// numbers, so the one holding (value, record) can be found without walking
// the leaves between them.
#include "engine/format/keyfile.h"

#include <algorithm>
#include <bit>
#include <cstring>
#include <map>

#include "base/endian.h"
#include "engine/format/key_value.h"

namespace lenslog {

namespace {
constexpr uint8_t kComparedFlags = kKeyDuplicates | kKeyUpperCase | kKeyKeepEmpty;
}  // namespace

// Eight bytes at a time, as big-endian words: the comparison is on the hot
// path of every search and of BUILD's sort.
int CompareKeyValues(const uint8_t* a, const uint8_t* b, unsigned length) {
  for (; length >= 8; a += 8, b += 8, length -= 8) {
    uint64_t x, y;
    std::memcpy(&x, a, 8);
    std::memcpy(&y, b, 8);
    if (x == y) continue;
    if constexpr (std::endian::native == std::endian::little) {
      x = __builtin_bswap64(x);
      y = __builtin_bswap64(y);
    }
    return x < y ? -1 : 1;
  }
  for (; length > 0; ++a, ++b, --length) {
    if (*a != *b) return *a < *b ? -1 : 1;
  }
  return 0;
}

// ---- header and node bytes ----

KeyHeader KeyHeader::EmptyFor(const KeyDecl& key) {
  KeyHeader h;
  h.flags = key.flags;
  h.max_entries = MaxEntriesFor(key.length());
  h.components = uint8_t(key.components.size());
  h.entry_size = uint16_t(key.length() + 4);
  return h;
}

void KeyHeader::EncodeTo(uint8_t* out) const {
  std::memset(out, 0, kKeyHeaderSize);
  PutU32(out + 0, root);
  PutU32(out + 4, entries);
  PutU32(out + 8, nodes);
  PutU32(out + 12, last_leaf);
  PutU32(out + 16, last_record);
  PutU32(out + 20, first_record);
  out[28] = flags;
  out[29] = max_entries;
  out[30] = components;
  PutU16(out + 31, entry_size);
  PutU16(out + 33, depth);
}

KeyHeader KeyHeader::DecodeFrom(const uint8_t* in) {
  KeyHeader h;
  h.root = GetU32(in + 0);
  h.entries = GetU32(in + 4);
  h.nodes = GetU32(in + 8);
  h.last_leaf = GetU32(in + 12);
  h.last_record = GetU32(in + 16);
  h.first_record = GetU32(in + 20);
  h.flags = in[28];
  h.max_entries = in[29];
  h.components = in[30];
  h.entry_size = GetU16(in + 31);
  h.depth = GetU16(in + 33);
  return h;
}

uint32_t KeyNode::next() const { return GetU32(bytes_.data() + 1); }
uint32_t KeyNode::prev() const { return GetU32(bytes_.data() + 5); }
uint32_t KeyNode::parent() const { return GetU32(bytes_.data() + 9); }
void KeyNode::set_next(uint32_t n) { PutU32(bytes_.data() + 1, n); }
void KeyNode::set_prev(uint32_t n) { PutU32(bytes_.data() + 5, n); }
void KeyNode::set_parent(uint32_t n) { PutU32(bytes_.data() + 9, n); }
uint32_t KeyNode::number(unsigned i, unsigned entry_size) const { return GetU32(entry(i, entry_size)); }

namespace {

using Entry = std::vector<uint8_t>;  // 4-byte number, then the value

Entry MakeEntry(uint32_t number, const uint8_t* value, unsigned key_length) {
  Entry e(key_length + 4);
  PutU32(e.data(), number);
  std::copy(value, value + key_length, e.begin() + 4);
  return e;
}

Entry EntryOf(const KeyNode& node, unsigned i, unsigned es) {
  const uint8_t* p = node.entry(i, es);
  return Entry(p, p + es);
}

void InsertAt(KeyNode& node, unsigned i, const Entry& e) {
  const unsigned es = unsigned(e.size());
  uint8_t* at = node.entry(i, es);
  std::memmove(at + es, at, (node.count() - i) * es);
  std::memcpy(at, e.data(), es);
  node.set_count(uint8_t(node.count() + 1));
}

void RemoveAt(KeyNode& node, unsigned i, unsigned es) {
  uint8_t* at = node.entry(i, es);
  std::memmove(at, at + es, (node.count() - i - 1) * es);
  std::memset(node.entry(node.count() - 1, es), 0, es);
  node.set_count(uint8_t(node.count() - 1));
}

void AppendEntry(KeyNode& node, const Entry& e) { InsertAt(node, node.count(), e); }

// The index of child's entry in an interior node, or -1.
int IndexOfChild(const KeyNode& node, uint32_t child, unsigned es) {
  for (unsigned i = 0; i < node.count(); ++i) {
    if (node.number(i, es) == child) return int(i);
  }
  return -1;
}

}  // namespace

// ---- the working set of one insertion or removal ----

// The nodes one operation reads and changes, written together at the end.
class KeyFile::Edit {
 public:
  explicit Edit(KeyFile& kf) : kf_(kf) {}

  Result<KeyNode*> Get(uint32_t n) {
    auto it = nodes_.find(n);
    if (it != nodes_.end()) return &it->second;
    auto node = kf_.ReadNode(n);
    if (!node.ok()) return node.status();
    return &nodes_.emplace(n, *node).first->second;
  }

  // A new zero node numbered nodes in use + 1.
  KeyNode* New(uint32_t& n) {
    n = ++kf_.header_.nodes;
    dirty_.push_back(n);
    return &nodes_[n];
  }

  void Touch(uint32_t n) { dirty_.push_back(n); }

  Status Flush() {
    std::sort(dirty_.begin(), dirty_.end());
    dirty_.erase(std::unique(dirty_.begin(), dirty_.end()), dirty_.end());
    kf_.changed_ = dirty_;
    for (uint32_t n : dirty_) {
      Status s = kf_.WriteNode(n, nodes_[n]);
      if (!s.ok()) return s;
    }
    return Status::Ok();
  }

 private:
  KeyFile& kf_;
  std::map<uint32_t, KeyNode> nodes_;  // node addresses stay put
  std::vector<uint32_t> dirty_;
};

// ---- opening and node I/O ----

KeyFile::KeyFile(std::unique_ptr<File> file, const KeyDecl& key, const KeyHeader& header)
    : file_(std::move(file)),
      path_(file_->path()),
      key_(key),
      header_(header),
      max_(MaxEntriesFor(header.entry_size - 4u)) {}

Status KeyFile::Create(FileSystem& fs, const std::string& path, const KeyDecl& key) {
  auto file = fs.Create(path);
  if (!file.ok()) return file.status();
  std::vector<uint8_t> bytes(2 * kKeyNodeSize, 0);
  KeyHeader::EmptyFor(key).EncodeTo(bytes.data());
  Status s = (*file)->Write(0, bytes.data(), bytes.size());
  return s.ok() ? (*file)->Sync() : s;
}

Result<std::unique_ptr<KeyFile>> KeyFile::Open(FileSystem& fs, const std::string& path, const KeyDecl& key,
                                               OpenMode mode) {
  auto file = fs.Open(path, mode);
  if (!file.ok()) {
    return file.status().code() == ErrorCode::kFileNotFound ? Status::Error(ErrorCode::kKeyFileMustBeRebuilt) : file.status();
  }
  uint8_t bytes[kKeyHeaderSize];
  auto got = (*file)->Read(0, bytes, sizeof bytes);
  if (!got.ok()) return Status::HaltingOnIo(got.status(), path);
  if (*got < kKeyHeaderSize) return Status::Error(ErrorCode::kInvalidKeyFile);
  KeyHeader header = KeyHeader::DecodeFrom(bytes);
  if (header.entry_size != key.length() + 4u) return Status::Error(ErrorCode::kDataFileMismatch);
  if ((header.flags & kComparedFlags) != (key.flags & kComparedFlags)) return Status::Halting(ErrorCode::kInvalidKeyDeclaration, path);

  std::unique_ptr<KeyFile> kf(new KeyFile(std::move(*file), key, header));
  // A root outside the tree, more levels than nodes, more nodes than the
  // file holds or a root that is no node: the file is damaged, and OPEN
  // hands that back (38) so that the keys can be built again.
  auto size = kf->file_->Size();
  if (!size.ok()) return kf->FailedIo(size.status());
  if (header.root < 1 || header.root > header.nodes || header.depth < 1 || header.depth > header.nodes ||
      *size / kKeyNodeSize < uint64_t(header.nodes) + 1) {
    return Status::Error(ErrorCode::kInvalidKeyFile);
  }
  KeyNode root;
  auto got_root = kf->file_->Read(uint64_t(header.root) * kKeyNodeSize, root.data(), kKeyNodeSize);
  if (!got_root.ok()) return kf->FailedIo(got_root.status());
  if (*got_root < kKeyNodeSize || root.count() > kf->max_) return Status::Error(ErrorCode::kInvalidKeyFile);
  ++kf->node_reads_;
  kf->root_ = root;
  return kf;
}

Status KeyFile::Damaged(ErrorCode code) const { return Status::Halting(code, path_); }
Status KeyFile::FailedIo(const Status& failure) const { return Status::HaltingOnIo(failure, path_); }

Result<KeyNode> KeyFile::ReadNode(uint32_t n) {
  if (n < 1 || n > header_.nodes) return Damaged(ErrorCode::kInvalidKeyFile);
  if (n == header_.root) return root_;
  if (auto cached = cache_.find(n); cached != cache_.end()) return cached->second;
  return ReadStored(n);
}

void KeyFile::WillReadNode(uint32_t n) {
  if (n >= 1 && n <= header_.nodes) file_->WillRead(uint64_t(n) * kKeyNodeSize, kKeyNodeSize);
}

Result<KeyNode> KeyFile::ReadStored(uint32_t n) {
  KeyNode node;
  ++node_reads_;
  auto got = file_->Read(uint64_t(n) * kKeyNodeSize, node.data(), kKeyNodeSize);
  if (!got.ok()) return FailedIo(got.status());
  if (*got < kKeyNodeSize || node.count() > max_) return Damaged(ErrorCode::kInvalidKeyFile);
  return node;
}

Status KeyFile::WriteNode(uint32_t n, const KeyNode& node) {
  if (n < 1 || n > header_.nodes) return Damaged(ErrorCode::kInvalidKeyFile);
  Status s = file_->Write(uint64_t(n) * kKeyNodeSize, node.data(), kKeyNodeSize);
  if (!s.ok()) return FailedIo(s);
  if (n == header_.root) root_ = node;
  if (auto cached = cache_.find(n); cached != cache_.end()) cached->second = node;
  return Status::Ok();
}

// The nodes of a level mostly follow one another in the file (BUILD numbers
// them so): once a node follows the one read before it, the cache reads on
// a run of nodes at a time rather than one.
class KeyFile::NodeRun {
 public:
  explicit NodeRun(KeyFile& key) : key_(key) {}

  // Node n as ReadStored reads it; wanted: how many more the cache takes.
  Result<KeyNode> Read(uint32_t n, uint32_t wanted) {
    const bool follows = n == last_ + 1;
    last_ = n;
    if (n < first_ || n >= first_ + count_) {
      if (!follows) return key_.ReadStored(n);
      const uint32_t want = std::min({kRunNodes, key_.header_.nodes - n + 1, wanted});
      bytes_.resize(size_t(want) * kKeyNodeSize);
      auto got = key_.file_->Read(uint64_t(n) * kKeyNodeSize, bytes_.data(), bytes_.size());
      if (!got.ok()) return key_.FailedIo(got.status());
      first_ = n;
      count_ = uint32_t(*got / kKeyNodeSize);
      if (count_ == 0) return key_.ReadStored(n);  // short: halts as a lone read does
    }
    KeyNode node;
    std::memcpy(node.data(), bytes_.data() + size_t(n - first_) * kKeyNodeSize, kKeyNodeSize);
    ++key_.node_reads_;
    if (node.count() > key_.max_) return key_.Damaged(ErrorCode::kInvalidKeyFile);
    return node;
  }

 private:
  static constexpr uint32_t kRunNodes = 64;
  KeyFile& key_;
  std::vector<uint8_t> bytes_;
  uint32_t first_ = 0, count_ = 0, last_ = 0;
};

Status KeyFile::Cache(uint32_t count) {
  ReleaseCache();
  if (header_.nodes < 2 || header_.depth < 2) return Status::Ok();
  NodeRun run(*this);
  KeyNode first_above = root_;  // the first node of the level above
  for (unsigned level = 2; level <= header_.depth && cache_.size() < count; ++level) {
    if (first_above.count() == 0) return Damaged(ErrorCode::kInvalidKeyFile);
    uint32_t n = first_above.number(0, entry_size());
    for (bool first = true; n != 0 && cache_.size() < count; first = false) {
      // A number outside the file or met twice (a chain in a circle).
      if (n > header_.nodes || cache_.count(n)) return Damaged(ErrorCode::kInvalidKeyFile);
      auto node = run.Read(n, count - uint32_t(cache_.size()));
      if (!node.ok()) return node.status();
      cache_.emplace(n, *node);
      if (first) first_above = *node;
      n = node->next();
    }
  }
  return Status::Ok();
}

Status KeyFile::WriteHeader() {
  uint8_t bytes[kKeyHeaderSize];
  header_.EncodeTo(bytes);
  Status s = file_->Write(0, bytes, sizeof bytes);
  return s.ok() ? s : FailedIo(s);
}

Status KeyFile::Commit() {
  Status s = file_->Sync();
  return s.ok() ? s : FailedIo(s);
}

// ---- values ----

std::vector<uint8_t> KeyFile::BuildValue(const uint8_t* record) const { return BuildKeyValue(key_, record); }

bool KeyFile::Empty(std::span<const uint8_t> value) const { return KeyValueEmpty(key_, value.data()); }

bool KeyFile::Skips(std::span<const uint8_t> value) const {
  return !(header_.flags & kKeyKeepEmpty) && Empty(value);
}

// ---- search ----

Status KeyFile::CheckedStep(unsigned& steps) const {
  return ++steps > header_.nodes ? Damaged(ErrorCode::kInvalidKeyFile) : Status::Ok();
}

uint32_t KeyFile::LastLeafNumber() const {
  // An emptied key may name no last leaf; its root is then the only leaf.
  return header_.last_leaf != 0 ? header_.last_leaf : header_.root;
}

Result<KeySearch> KeyFile::Search(std::span<const uint8_t> value, std::optional<uint32_t> record) {
  if (shortcuts_ && record && header_.depth >= 2) {
    auto found = SearchAfterDuplicates(value, *record);
    if (found.ok() && !*found) found = SearchAmongDuplicates(value, *record);
    if (!found.ok()) return found.status();
    if (*found) return std::move(**found);
  }
  return WalkingSearch(value, record);
}

// The position after the last entry of the last leaf; node is node_no's copy.
Result<KeySearch> KeyFile::NoneFound(uint32_t node_no, const KeyNode& node) {
  const uint32_t last = LastLeafNumber();
  KeySearch found;
  found.result = SearchResult::kNone;
  if (last == node_no) {
    found.at = KeyCursor{last, node.count(), node};
    return found;
  }
  auto leaf = ReadNode(last);
  if (!leaf.ok()) return leaf.status();
  found.at = KeyCursor{last, leaf->count(), *leaf};
  return found;
}

// Descends by value alone, then walks the leaves to the first entry not
// below (value, record).
Result<KeySearch> KeyFile::WalkingSearch(std::span<const uint8_t> value, std::optional<uint32_t> record) {
  const unsigned es = entry_size(), kl = key_length();
  KeyNode node = root_;
  uint32_t node_no = header_.root;
  unsigned steps = 0;
  auto step_to = [&](uint32_t n) -> Status {
    Status s = CheckedStep(steps);
    if (!s.ok()) return s;
    auto next = ReadNode(n);
    if (!next.ok()) return next.status();
    node = *next;
    node_no = n;
    return Status::Ok();
  };

  for (unsigned level = 1; level < header_.depth; ++level) {
    for (;;) {
      unsigned i = 0;
      while (i < node.count() && CompareKeyValues(node.entry(i, es) + 4, value.data(), kl) < 0) ++i;
      if (i < node.count()) {
        Status s = step_to(node.number(i, es));
        if (!s.ok()) return s;
        break;
      }
      if (node.next() == 0) return NoneFound(node_no, node);
      Status s = step_to(node.next());
      if (!s.ok()) return s;
    }
  }
  for (;;) {
    for (unsigned i = 0; i < node.count(); ++i) {
      int c = CompareKeyValues(node.entry(i, es) + 4, value.data(), kl);
      if (c < 0) continue;
      uint32_t number = node.number(i, es);
      if (c == 0 && record && number < *record) continue;
      bool exact = c == 0 && (!record || number == *record);
      return KeySearch{exact ? SearchResult::kExact : SearchResult::kAbove, KeyCursor{node_no, i, node}};
    }
    if (node.next() == 0) return NoneFound(node_no, node);
    Status s = step_to(node.next());
    if (!s.ok()) return s;
  }
}

namespace {

using MaybeFound = std::optional<KeySearch>;

// The index of the first entry whose value is above (or, with or_equal, not
// below) the value; the count when there is none.
unsigned FirstFrom(const KeyNode& node, const uint8_t* value, unsigned kl, bool or_equal) {
  const unsigned es = kl + 4;
  unsigned i = 0;
  while (i < node.count()) {
    int c = CompareKeyValues(node.entry(i, es) + 4, value, kl);
    if (c > 0 || (or_equal && c == 0)) break;
    ++i;
  }
  return i;
}

// Whether a leaf entry comes before (value, record) in key order.
bool BelowTarget(const uint8_t* entry, const uint8_t* value, uint32_t record, unsigned kl) {
  int c = CompareKeyValues(entry + 4, value, kl);
  return c < 0 || (c == 0 && GetU32(entry) < record);
}

}  // namespace

// The common case of an insertion: the record number is above every record
// number of the value. The entry sought is then the first one whose value is
// above, which a descent by "first separator above the value" reaches in one
// node per level; the entry before it, below (value, record), confirms it.
// None when that entry is not below: the duplicates must be searched.
Result<MaybeFound> KeyFile::SearchAfterDuplicates(std::span<const uint8_t> value, uint32_t record) {
  const unsigned es = entry_size(), kl = key_length();
  KeyNode node = root_;
  uint32_t node_no = header_.root;
  SearchResult result = SearchResult::kAbove;
  for (unsigned level = 1; level < header_.depth && result == SearchResult::kAbove; ++level) {
    const unsigned i = FirstFrom(node, value.data(), kl, false);
    if (i == node.count()) {
      if (level > 1 || node.count() == 0) return MaybeFound();
      result = SearchResult::kNone;  // every value is at most the one sought
      node_no = LastLeafNumber();
    } else {
      node_no = node.number(i, es);
    }
    auto next = ReadNode(node_no);
    if (!next.ok()) return next.status();
    node = *next;
  }
  const unsigned at = result == SearchResult::kNone ? node.count() : FirstFrom(node, value.data(), kl, false);
  if (node.count() == 0 || (result == SearchResult::kAbove && at == node.count())) return MaybeFound();
  if (at > 0) {
    if (!BelowTarget(node.entry(at - 1, es), value.data(), record, kl)) return MaybeFound();
  } else if (node.prev() != 0) {
    auto before = ReadNode(node.prev());
    if (!before.ok()) return before.status();
    if (before->count() == 0 || !BelowTarget(before->entry(before->count() - 1u, es), value.data(), record, kl)) {
      return MaybeFound();
    }
  }
  return MaybeFound(KeySearch{result, KeyCursor{node_no, at, node}});
}

// The record number of the last entry in the subtree of node n, levels
// levels high (1: n is a leaf); none when a node on the way is empty.
Result<std::optional<uint32_t>> KeyFile::LastRecordUnder(uint32_t n, unsigned levels) {
  const unsigned es = entry_size();
  for (unsigned level = 1;; ++level) {
    auto node = ReadNode(n);
    if (!node.ok()) return node.status();
    if (node->count() == 0) return std::optional<uint32_t>();
    n = node->number(node->count() - 1u, es);
    if (level >= levels) return std::optional<uint32_t>(n);
  }
}

// The entry (value, record) or the first one above it, among any number of
// duplicates. In each interior node the children whose greatest value is the
// value sought hold rising record numbers, so the first of them whose last
// record number is not below the one sought is found by halving, each probe
// going down that child's right edge; when there is none, the child after
// them holds the entry. None when the tree's shape does not allow this.
Result<MaybeFound> KeyFile::SearchAmongDuplicates(std::span<const uint8_t> value, uint32_t record) {
  const unsigned es = entry_size(), kl = key_length();
  KeyNode node = root_;
  uint32_t node_no = header_.root;
  for (unsigned level = 1; level < header_.depth; ++level) {
    if (node.count() == 0) return MaybeFound();
    unsigned lo = FirstFrom(node, value.data(), kl, true);
    unsigned hi = FirstFrom(node, value.data(), kl, false);
    while (lo < hi) {
      const unsigned mid = (lo + hi) / 2;
      auto last = LastRecordUnder(node.number(mid, es), header_.depth - level);
      if (!last.ok()) return last.status();
      if (!*last) return MaybeFound();
      if (**last < record) {
        lo = mid + 1;
      } else {
        hi = mid;
      }
    }
    if (lo == node.count()) {
      if (level > 1) return MaybeFound();
      auto none = NoneFound(node_no, node);  // every entry is below
      if (!none.ok()) return none.status();
      return MaybeFound(*none);
    }
    node_no = node.number(lo, es);
    auto next = ReadNode(node_no);
    if (!next.ok()) return next.status();
    node = *next;
  }
  for (unsigned i = 0; i < node.count(); ++i) {
    const uint8_t* entry = node.entry(i, es);
    if (BelowTarget(entry, value.data(), record, kl)) continue;
    const bool exact = CompareKeyValues(entry + 4, value.data(), kl) == 0 && GetU32(entry) == record;
    return MaybeFound(KeySearch{exact ? SearchResult::kExact : SearchResult::kAbove, KeyCursor{node_no, i, node}});
  }
  return MaybeFound();
}

Result<KeySearch> KeyFile::SearchNear(const KeyCursor& near, std::span<const uint8_t> value, uint32_t record) {
  if (shortcuts_ && near.node.count() != 0) {
    auto found = FoundNear(near, value, record);
    if (!found.ok()) return found.status();
    if (*found) return std::move(**found);
  }
  return Search(value, record);
}

// Entries are in order along the leaf chain, so the first entry not below
// (value, record) is found in the first leaf whose last entry is not below
// it. None when that leaf lies beyond near's neighbours.
Result<MaybeFound> KeyFile::FoundNear(const KeyCursor& near, std::span<const uint8_t> value, uint32_t record) {
  const unsigned es = entry_size(), kl = key_length();
  auto first_not_below = [&](const KeyNode& node) {
    unsigned i = 0;
    while (i < node.count() && BelowTarget(node.entry(i, es), value.data(), record, kl)) ++i;
    return i;
  };
  auto exact = [&](const KeyCursor& at) {
    const uint8_t* entry = at.node.entry(at.index, es);
    return CompareKeyValues(entry + 4, value.data(), kl) == 0 && GetU32(entry) == record;
  };
  auto found_at = [&](const KeyCursor& at) {
    return MaybeFound(KeySearch{exact(at) ? SearchResult::kExact : SearchResult::kAbove, at});
  };
  const KeyCursor here{near.leaf, first_not_below(near.node), near.node};
  KeyCursor at = here;
  if (here.index == here.node.count()) {  // every entry here is below: the next leaf
    at.index--;
    auto stepped = Next(at);
    if (!stepped.ok()) return stepped.status();
    if (!*stepped) {
      auto none = NoneFound(here.leaf, here.node);
      if (!none.ok()) return none.status();
      return MaybeFound(*none);
    }
    at.index = first_not_below(at.node);
    return at.index == at.node.count() ? MaybeFound() : found_at(at);
  }
  if (here.index > 0 || exact(here)) return found_at(here);
  // Every entry here is above: the entry sought may end the leaf before.
  auto stepped = Previous(at);
  if (!stepped.ok()) return stepped.status();
  if (!*stepped) return found_at(here);
  at.index = first_not_below(at.node);
  if (at.index == at.node.count()) return found_at(here);
  if (at.index == 0 && !exact(at)) return MaybeFound();  // further back
  return found_at(at);
}

Result<bool> KeyFile::Exists(std::span<const uint8_t> value) {
  auto found = Search(value);
  if (!found.ok()) return found.status();
  return found->result == SearchResult::kExact;
}

// ---- insertion ----

// Puts entry at the end of node n (the last node of its level) and carries
// the new greatest value up the right edge; a full node gets a new right
// neighbour holding only the entry, and a full root a new root above both.
Status KeyFile::AppendAtLevel(Edit& ed, uint32_t n, const Entry& entry, unsigned level) {
  const unsigned kl = key_length();
  if (level > header_.depth) return Damaged(ErrorCode::kInvalidKeyFile);
  auto got = ed.Get(n);
  if (!got.ok()) return got.status();
  KeyNode& node = **got;
  if (node.count() < max_) {
    AppendEntry(node, entry);
    ed.Touch(n);
    return RepairRightEdge(ed, node.parent(), entry.data() + 4);
  }
  uint32_t added_no;
  KeyNode& added = *ed.New(added_no);
  AppendEntry(added, entry);
  added.set_prev(n);
  added.set_parent(node.parent());
  node.set_next(added_no);
  ed.Touch(n);
  if (level == 1) header_.last_leaf = added_no;
  if (level > 1) {
    Status s = Adopt(ed, entry, added_no);
    if (!s.ok()) return s;
  }
  if (node.parent() == 0) return GrowRoot(ed, n, added_no);
  return AppendAtLevel(ed, node.parent(), MakeEntry(added_no, entry.data() + 4, kl), level + 1);
}

Status KeyFile::RepairRightEdge(Edit& ed, uint32_t n, const uint8_t* value) {
  const unsigned es = entry_size(), kl = key_length();
  for (unsigned steps = 0; n != 0; ++steps) {
    if (steps > header_.depth) return Damaged(ErrorCode::kInvalidKeyFile);
    auto got = ed.Get(n);
    if (!got.ok()) return got.status();
    KeyNode& node = **got;
    if (node.count() == 0) return Damaged(ErrorCode::kInvalidKeyFile);
    std::memcpy(node.entry(node.count() - 1, es) + 4, value, kl);
    ed.Touch(n);
    n = node.parent();
  }
  return Status::Ok();
}

// Makes a new root over left and right, one level higher.
Status KeyFile::GrowRoot(Edit& ed, uint32_t left, uint32_t right) {
  const unsigned es = entry_size(), kl = key_length();
  uint32_t root_no;
  KeyNode& root = *ed.New(root_no);
  for (uint32_t child : {left, right}) {
    auto got = ed.Get(child);
    if (!got.ok()) return got.status();
    KeyNode& node = **got;
    if (node.count() == 0) return Damaged(ErrorCode::kInvalidKeyFile);
    AppendEntry(root, MakeEntry(child, node.entry(node.count() - 1, es) + 4, kl));
    node.set_parent(root_no);
    ed.Touch(child);
  }
  header_.root = root_no;
  header_.depth++;
  return Status::Ok();
}

// The child named by an interior entry now hangs under node parent_no.
Status KeyFile::Adopt(Edit& ed, const Entry& entry, uint32_t parent_no) {
  uint32_t child = GetU32(entry.data());
  auto got = ed.Get(child);
  if (!got.ok()) return got.status();
  (*got)->set_parent(parent_no);
  ed.Touch(child);
  return Status::Ok();
}

// Gives child's entry in node n the value; while that entry is its node's
// last, the node's greatest value changed too and the repair goes up.
Status KeyFile::RepairSeparator(Edit& ed, uint32_t child, uint32_t n, const uint8_t* value) {
  const unsigned es = entry_size(), kl = key_length();
  for (unsigned steps = 0; n != 0; ++steps) {
    if (steps > header_.depth) return Damaged(ErrorCode::kInvalidKeyFile);
    auto got = ed.Get(n);
    if (!got.ok()) return got.status();
    KeyNode& node = **got;
    int i = IndexOfChild(node, child, es);
    if (i < 0) return Damaged(ErrorCode::kInvalidKeyFile);
    std::memcpy(node.entry(unsigned(i), es) + 4, value, kl);
    ed.Touch(n);
    if (unsigned(i) != node.count() - 1u) break;
    child = n;
    n = node.parent();
  }
  return Status::Ok();
}

// Inserts entry at index i of node n, before an existing entry. A full node
// first tries to pass one entry to a previous sibling with room, else splits
// to the left.
Status KeyFile::InsertAtLevel(Edit& ed, uint32_t n, unsigned i, const Entry& entry, unsigned level) {
  if (level > header_.depth) return Damaged(ErrorCode::kInvalidKeyFile);
  auto got = ed.Get(n);
  if (!got.ok()) return got.status();
  KeyNode& node = **got;
  if (i > node.count()) return Damaged(ErrorCode::kInvalidKeyFile);
  if (node.count() < max_) {
    InsertAt(node, i, entry);
    ed.Touch(n);
    return Status::Ok();
  }
  if (node.prev() != 0) {
    auto sibling = ed.Get(node.prev());
    if (!sibling.ok()) return sibling.status();
    if ((*sibling)->count() < max_) return ShiftIntoSibling(ed, n, i, entry, level);
  }
  return SplitLeft(ed, n, i, entry, level);
}

Status KeyFile::ShiftIntoSibling(Edit& ed, uint32_t n, unsigned i, const Entry& entry, unsigned level) {
  const unsigned es = entry_size();
  KeyNode& node = **ed.Get(n);
  const uint32_t sibling_no = node.prev();
  KeyNode& sibling = **ed.Get(sibling_no);
  Entry moved = entry;
  if (i > 0) {
    moved = EntryOf(node, 0, es);
    RemoveAt(node, 0, es);
    InsertAt(node, i - 1, entry);
  }
  AppendEntry(sibling, moved);
  ed.Touch(n);
  ed.Touch(sibling_no);
  if (level > 1) {
    Status s = Adopt(ed, moved, sibling_no);
    if (!s.ok()) return s;
  }
  return RepairSeparator(ed, sibling_no, sibling.parent(), moved.data() + 4);
}

Status KeyFile::SplitLeft(Edit& ed, uint32_t n, unsigned i, const Entry& entry, unsigned level) {
  const unsigned es = entry_size(), kl = key_length();
  uint32_t left_no;
  KeyNode& left = *ed.New(left_no);
  KeyNode& node = **ed.Get(n);
  // Leaves give the lower half to the new node, interior nodes one entry.
  const unsigned moved = level == 1 ? max_ / 2 : (i == 0 ? 0 : 1);
  for (unsigned k = 0; k < moved; ++k) {
    AppendEntry(left, EntryOf(node, 0, es));
    RemoveAt(node, 0, es);
  }
  const bool into_left = level == 1 ? i <= moved : i == 0;
  if (into_left) {
    InsertAt(left, i, entry);
  } else {
    InsertAt(node, i - moved, entry);
  }
  if (level > 1) {
    for (unsigned k = 0; k < left.count(); ++k) {
      Status s = Adopt(ed, EntryOf(left, k, es), left_no);
      if (!s.ok()) return s;
    }
  }
  left.set_prev(node.prev());
  left.set_next(n);
  left.set_parent(node.parent());
  if (node.prev() != 0) {
    auto before = ed.Get(node.prev());
    if (!before.ok()) return before.status();
    (*before)->set_next(left_no);
    ed.Touch(node.prev());
  }
  node.set_prev(left_no);
  ed.Touch(n);
  if (node.parent() == 0) return GrowRoot(ed, left_no, n);
  auto parent = ed.Get(node.parent());
  if (!parent.ok()) return parent.status();
  int at = IndexOfChild(**parent, n, es);
  if (at < 0) return Damaged(ErrorCode::kInvalidKeyFile);
  Entry up = MakeEntry(left_no, left.entry(left.count() - 1, es) + 4, kl);
  return InsertAtLevel(ed, node.parent(), unsigned(at), up, level + 1);
}

Status KeyFile::Insert(uint32_t record, std::span<const uint8_t> value) {
  changed_.clear();
  if (Skips(value)) return Status::Ok();
  auto found = Search(value, record);
  if (!found.ok()) return found.status();
  Edit ed(*this);
  const Entry entry = MakeEntry(record, value.data(), key_length());
  header_.entries++;
  Status s;
  if (found->result == SearchResult::kNone) {
    s = AppendAtLevel(ed, LastLeafNumber(), entry, 1);
    header_.last_record = record;
    if (header_.entries == 1) header_.first_record = record;
  } else {
    s = InsertAtLevel(ed, found->at.leaf, found->at.index, entry, 1);
    if (found->at.index == 0 && found->at.node.prev() == 0) header_.first_record = record;
  }
  if (!s.ok()) return s;
  return Finish(ed);
}

// Writes the changed nodes and the header, and commits them.
Status KeyFile::Finish(Edit& ed) {
  Status s = ed.Flush();
  if (s.ok()) s = WriteHeader();
  return s.ok() ? Commit() : s;
}

// ---- removal ----

// Removes entry i of node n. A node left empty is unlinked, zeroed and taken
// out of its parent in turn; a root left with one child hands the root to it.
Status KeyFile::RemoveAtLevel(Edit& ed, uint32_t n, unsigned i, unsigned level) {
  const unsigned es = entry_size();
  if (level > header_.depth) return Damaged(ErrorCode::kInvalidKeyFile);
  auto got = ed.Get(n);
  if (!got.ok()) return got.status();
  KeyNode& node = **got;
  if (i >= node.count()) return Damaged(ErrorCode::kInvalidKeyFile);
  ed.Touch(n);
  if (node.count() > 1) {
    const bool was_last = i == node.count() - 1u;
    RemoveAt(node, i, es);
    if (!was_last) return Status::Ok();
    return RepairSeparator(ed, n, node.parent(), node.entry(node.count() - 1, es) + 4);
  }
  if (n == header_.root) {
    // The tree is empty: its root is the one, empty leaf.
    node.Clear();
    header_.depth = 1;
    header_.last_leaf = n;
    header_.first_record = header_.last_record = 0;
    return Status::Ok();
  }
  const uint32_t parent_no = node.parent();
  Status s = Unlink(ed, node);
  if (!s.ok()) return s;
  node.Clear();
  if (parent_no == 0) return Damaged(ErrorCode::kInvalidKeyFile);
  auto parent = ed.Get(parent_no);
  if (!parent.ok()) return parent.status();
  int at = IndexOfChild(**parent, n, es);
  if (at < 0) return Damaged(ErrorCode::kInvalidKeyFile);
  const bool parent_is_root = parent_no == header_.root;
  s = RemoveAtLevel(ed, parent_no, unsigned(at), level + 1);
  if (!s.ok() || !parent_is_root) return s;
  return CollapseRoot(ed);
}

Status KeyFile::Unlink(Edit& ed, const KeyNode& node) {
  if (node.prev() != 0) {
    auto before = ed.Get(node.prev());
    if (!before.ok()) return before.status();
    (*before)->set_next(node.next());
    ed.Touch(node.prev());
  }
  if (node.next() != 0) {
    auto after = ed.Get(node.next());
    if (!after.ok()) return after.status();
    (*after)->set_prev(node.prev());
    ed.Touch(node.next());
  }
  return Status::Ok();
}

Status KeyFile::CollapseRoot(Edit& ed) {
  const unsigned es = entry_size();
  while (header_.depth >= 2) {
    auto got = ed.Get(header_.root);
    if (!got.ok()) return got.status();
    KeyNode& root = **got;
    if (root.count() != 1) break;
    const uint32_t old_root = header_.root, child = root.number(0, es);
    auto next = ed.Get(child);
    if (!next.ok()) return next.status();
    (*next)->set_next(0);
    (*next)->set_prev(0);
    (*next)->set_parent(0);
    ed.Touch(child);
    root.Clear();
    ed.Touch(old_root);
    header_.root = child;
    header_.depth--;
  }
  return Status::Ok();
}

// The record number of the entry before (or after) index i of a leaf, 0 at
// the end of the chain.
Result<uint32_t> KeyFile::NeighbourRecord(Edit& ed, const KeyNode& leaf, unsigned i, bool before) {
  const unsigned es = entry_size();
  if (before ? i > 0 : i + 1 < leaf.count()) return leaf.number(before ? i - 1 : i + 1, es);
  const uint32_t n = before ? leaf.prev() : leaf.next();
  if (n == 0) return uint32_t(0);
  auto got = ed.Get(n);
  if (!got.ok()) return got.status();
  const KeyNode& other = **got;
  if (other.count() == 0) return uint32_t(0);
  return other.number(before ? other.count() - 1u : 0u, es);
}

Status KeyFile::Remove(uint32_t record, std::span<const uint8_t> value) {
  changed_.clear();
  if (Skips(value)) return Status::Ok();
  auto found = Search(value, record);
  if (!found.ok()) return found.status();
  if (found->result != SearchResult::kExact) return Damaged(ErrorCode::kKeyFileMustBeRebuilt);
  Edit ed(*this);
  const uint32_t leaf_no = found->at.leaf;
  const unsigned i = found->at.index;
  const KeyNode& leaf = found->at.node;
  header_.entries--;
  if (record == header_.last_record) {
    auto r = NeighbourRecord(ed, leaf, i, true);
    if (!r.ok()) return r.status();
    header_.last_record = *r;
  }
  if (record == header_.first_record) {
    auto r = NeighbourRecord(ed, leaf, i, false);
    if (!r.ok()) return r.status();
    header_.first_record = *r;
  }
  if (leaf_no == LastLeafNumber() && leaf.count() == 1 && leaf_no != header_.root) {
    header_.last_leaf = leaf.prev();
  }
  Status s = RemoveAtLevel(ed, leaf_no, i, 1);
  if (!s.ok()) return s;
  return Finish(ed);
}

// ---- walking ----

Result<uint32_t> KeyFile::LeftmostLeaf() {
  uint32_t n = header_.root;
  KeyNode node = root_;
  for (unsigned level = 1; level < header_.depth; ++level) {
    if (node.count() == 0) return Damaged(ErrorCode::kInvalidKeyFile);
    n = node.number(0, entry_size());
    auto got = ReadNode(n);
    if (!got.ok()) return got.status();
    node = *got;
  }
  return n;
}

Result<std::optional<KeyCursor>> KeyFile::First() {
  auto n = LeftmostLeaf();
  if (!n.ok()) return n.status();
  auto node = ReadNode(*n);
  if (!node.ok()) return node.status();
  if (node->count() == 0) return std::optional<KeyCursor>();
  return std::optional<KeyCursor>(KeyCursor{*n, 0, *node});
}

Result<std::optional<KeyCursor>> KeyFile::Last() {
  const uint32_t n = LastLeafNumber();
  auto node = ReadNode(n);
  if (!node.ok()) return node.status();
  if (node->count() == 0) return std::optional<KeyCursor>();
  return std::optional<KeyCursor>(KeyCursor{n, node->count() - 1u, *node});
}

// Moving to a neighbouring leaf: the leaf reached must be in order and go on
// from the one left, so that a chain running in a circle halts instead of
// walking for ever.
Result<bool> KeyFile::StepLeaf(KeyCursor& at, bool forward) {
  const unsigned es = entry_size();
  if (at.node.count() == 0) return false;
  const uint32_t n = forward ? at.node.next() : at.node.prev();
  if (n == 0) return false;
  auto got = ReadNode(n);
  if (!got.ok()) return got.status();
  const KeyNode& node = *got;
  if (node.count() == 0 || !InOrder(node)) return Damaged(ErrorCode::kInvalidKeyFile);
  const uint8_t* from = at.node.entry(forward ? at.node.count() - 1u : 0u, es);
  const uint8_t* to = node.entry(forward ? 0u : node.count() - 1u, es);
  if (forward ? !EntryBelow(from, to) : !EntryBelow(to, from)) return Damaged(ErrorCode::kInvalidKeyFile);
  at = KeyCursor{n, forward ? 0u : node.count() - 1u, node};
  return true;
}

// Entries compare by value, then by number.
bool KeyFile::EntryBelow(const uint8_t* a, const uint8_t* b) const {
  int c = CompareKeyValues(a + 4, b + 4, key_length());
  return c < 0 || (c == 0 && GetU32(a) < GetU32(b));
}

bool KeyFile::InOrder(const KeyNode& node) const {
  for (unsigned i = 1; i < node.count(); ++i) {
    if (!EntryBelow(node.entry(i - 1, entry_size()), node.entry(i, entry_size()))) return false;
  }
  return true;
}

Result<bool> KeyFile::Next(KeyCursor& at) {
  if (at.index + 1 < at.node.count()) {
    at.index++;
    return true;
  }
  return StepLeaf(at, true);
}

Result<bool> KeyFile::Previous(KeyCursor& at) {
  if (at.index > 0 && at.index <= at.node.count()) {
    at.index--;
    return true;
  }
  return StepLeaf(at, false);
}

Result<std::optional<KeyCursor>> KeyFile::EntryAt(uint32_t n) {
  if (n == 0) return std::optional<KeyCursor>();
  auto first = LeftmostLeaf();
  if (!first.ok()) return first.status();
  uint32_t leaf = *first;
  for (unsigned steps = 0;;) {
    auto node = ReadNode(leaf);
    if (!node.ok()) return node.status();
    if (n <= node->count()) return std::optional<KeyCursor>(KeyCursor{leaf, n - 1, *node});
    n -= node->count();
    leaf = node->next();
    if (leaf == 0) return std::optional<KeyCursor>();
    Status s = CheckedStep(steps);
    if (!s.ok()) return s;
  }
}

Result<uint32_t> KeyFile::PositionOf(uint32_t record) {
  auto first = LeftmostLeaf();
  if (!first.ok()) return first.status();
  uint32_t leaf = *first, position = 0;
  for (unsigned steps = 0;;) {
    auto node = ReadNode(leaf);
    if (!node.ok()) return node.status();
    for (unsigned i = 0; i < node->count(); ++i) {
      ++position;
      if (node->number(i, entry_size()) == record) return position;
    }
    leaf = node->next();
    if (leaf == 0) return uint32_t(0);
    Status s = CheckedStep(steps);
    if (!s.ok()) return s;
  }
}

}  // namespace lenslog
