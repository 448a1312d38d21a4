// BUILD's sort, merge and packed tree.
//
// The entries reach the tree writer as one sorted stream: the sorted sort
// area when everything fitted, else the merge of the runs in the run file,
// taking at every step the smallest head entry of all runs. Entries compare
// by value and then by record number, so no two are equal and every sort
// gives the same stream, whatever the size of the sort area.
#include "engine/build.h"

#include <algorithm>
#include <cstring>
#include <numeric>
#include <vector>

#include "engine/engine_halt.h"
#include "engine/entry_sort.h"
#include "engine/file_names.h"
#include "engine/key_value.h"
#include "engine/keyfile.h"
#include "platform/endian.h"
#include "runtime/errors.h"

namespace lenslog {
namespace {

constexpr size_t kDefaultSortAreaEntries = size_t(1) << 20;
constexpr uint16_t kDosInvalidData = 13;
constexpr std::string_view kBuildText = "ERROR IN BUILD";
size_t g_sort_area_entries = kDefaultSortAreaEntries;

// The sort area: up to capacity entries in one block.
class SortArea {
 public:
  SortArea(size_t capacity, unsigned entry_size) : capacity_(capacity), es_(entry_size) {
    bytes_.reserve(std::min<size_t>(capacity, 1024) * es_);
  }
  bool full() const { return count() >= capacity_; }
  size_t capacity() const { return capacity_; }
  size_t count() const { return bytes_.size() / es_; }
  void Add(const uint8_t* entry) { bytes_.insert(bytes_.end(), entry, entry + es_); }
  void Clear() { bytes_.clear(); }
  void Sort() { SortEntries(bytes_, es_); }
  const uint8_t* entry(size_t i) const { return bytes_.data() + i * es_; }
  const std::vector<uint8_t>& bytes() const { return bytes_; }

 private:
  size_t capacity_;
  unsigned es_;
  std::vector<uint8_t> bytes_;
};

// The run file: sorted runs one after another, created at the first run.
// The merge reads each run ahead into a buffer of its own and keeps the runs
// in a heap ordered by their head entries.
class RunFile {
 public:
  RunFile(FileSystem& fs, std::string path, unsigned entry_size)
      : fs_(fs), path_(std::move(path)), es_(entry_size) {}
  ~RunFile() { Discard(); }

  bool exists() const { return file_ != nullptr; }

  Status AddRun(const SortArea& area) {
    if (!file_) {
      auto created = fs_.Create(path_);
      if (!created.ok()) return created.status();
      file_ = std::move(*created);
    }
    Status s = file_->Write(end_, area.bytes().data(), area.bytes().size());
    if (!s.ok()) return s;
    runs_.push_back(Run{end_, area.count(), {}, 0});
    end_ += area.bytes().size();
    return Status::Ok();
  }

  // Starts the merge with read-ahead buffers of, together, about
  // total_entries entries (at least one per run, at most 64 KB each).
  Status StartMerge(size_t total_entries) {
    ahead_ = std::clamp<size_t>(total_entries / runs_.size(), 1, std::max<size_t>(1, kMaxReadAhead / es_));
    for (uint32_t i = 0; i < runs_.size(); ++i) {
      if (runs_[i].left == 0) continue;
      Status s = ReadAhead(runs_[i]);
      if (!s.ok()) return s;
      heap_.push_back(i);
    }
    std::make_heap(heap_.begin(), heap_.end(), After{this});
    return Status::Ok();
  }

  // The smallest head entry of all runs, taken from its run.
  Result<const uint8_t*> Take() {
    if (heap_.empty()) return Status::Error(kDosInvalidData);
    std::pop_heap(heap_.begin(), heap_.end(), After{this});
    Run& run = runs_[heap_.back()];
    std::copy_n(Head(run), es_, taken_.begin());
    run.at += es_;
    if (--run.left == 0) {
      heap_.pop_back();
      return taken_.data();
    }
    if (run.at == run.ahead.size()) {
      Status s = ReadAhead(run);
      if (!s.ok()) return s;
    }
    std::push_heap(heap_.begin(), heap_.end(), After{this});
    return taken_.data();
  }

  // Closes and deletes the run file.
  void Discard() {
    if (!file_) return;
    file_.reset();
    (void)fs_.Delete(path_);
  }

 private:
  static constexpr size_t kMaxReadAhead = 64 * 1024;

  struct Run {
    uint64_t offset;            // of the first entry not yet read ahead
    size_t left;                // entries not yet taken
    std::vector<uint8_t> ahead;  // entries read ahead, the head at `at`
    size_t at;
  };
  // Heap order: the run whose head comes later is below.
  struct After {
    const RunFile* runs;
    bool operator()(uint32_t a, uint32_t b) const {
      return EntryBefore(runs->Head(runs->runs_[b]), runs->Head(runs->runs_[a]), runs->es_);
    }
  };

  const uint8_t* Head(const Run& run) const { return run.ahead.data() + run.at; }

  // A run read short is a damaged run file (13).
  Status ReadAhead(Run& run) {
    run.ahead.resize(std::min(run.left, ahead_) * es_);
    run.at = 0;
    auto got = file_->Read(run.offset, run.ahead.data(), run.ahead.size());
    if (!got.ok()) return got.status();
    run.offset += run.ahead.size();
    return *got < run.ahead.size() ? Status::Error(kDosInvalidData) : Status::Ok();
  }

  FileSystem& fs_;
  std::string path_;
  unsigned es_;
  std::unique_ptr<File> file_;
  uint64_t end_ = 0;
  std::vector<Run> runs_;
  std::vector<uint32_t> heap_;  // the runs with entries left
  size_t ahead_ = 1;
  std::vector<uint8_t> taken_ = std::vector<uint8_t>(es_);
};

// The shape of the packed tree: nodes per level, leaves first, and the
// number of each level's first node (the root is node 1).
struct LevelTable {
  std::vector<uint32_t> sizes;
  std::vector<uint32_t> first;

  LevelTable(uint32_t entries, unsigned max) {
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
  uint32_t nodes() const { return std::accumulate(sizes.begin(), sizes.end(), 0u); }
  uint16_t depth() const { return uint16_t(sizes.size()); }
};

// Writes the packed tree from the sorted stream.
class TreeWriter {
 public:
  TreeWriter(File& file, const KeyDecl& key, uint32_t entries)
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

  // Takes the next entry of the stream, writing each leaf as it fills.
  Status AddLeafEntry(const uint8_t* entry) {
    if (header_.first_record == 0 && added_ == 0) header_.first_record = GetU32(entry);
    header_.last_record = GetU32(entry);
    ++added_;
    std::memcpy(node_.entry(node_.count(), es_), entry, es_);
    node_.set_count(uint8_t(node_.count() + 1));
    return node_.count() == max_ ? FlushNode(0) : Status::Ok();
  }

  // Writes the last leaf and the levels above, then the header block.
  Status Finish() {
    if (node_.count() > 0 || written_ == 0) {
      Status s = FlushNode(0);
      if (!s.ok()) return s;
    }
    for (size_t level = 1; level < levels_.sizes.size(); ++level) {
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

  const KeyHeader& header() const { return header_; }

 private:
  // Links the node as the next one of its level, keeps its greatest value for
  // the level above and writes it.
  Status FlushNode(size_t level) {
    const uint32_t index = written_++;
    const uint32_t n = levels_.first[level] + index;
    const bool top = level + 1 == levels_.sizes.size();
    node_.set_prev(index == 0 ? 0 : n - 1);
    node_.set_next(index + 1 == levels_.sizes[level] ? 0 : n + 1);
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
  Status Queue(uint32_t n) {
    if (!pending_.empty() && (n != pending_next_ || pending_.size() >= kWriteBatch)) {
      Status s = WritePending();
      if (!s.ok()) return s;
    }
    if (pending_.empty()) pending_first_ = n;
    pending_.insert(pending_.end(), node_.data(), node_.data() + kKeyNodeSize);
    pending_next_ = n + 1;
    return Status::Ok();
  }

  Status WritePending() {
    Status s = file_.Write(uint64_t(pending_first_) * kKeyNodeSize, pending_.data(), pending_.size());
    pending_.clear();
    return s;
  }

  static constexpr size_t kWriteBatch = 128 * kKeyNodeSize;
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

// Watches the stream for equal values of a key without duplicates.
class DuplicateCheck {
 public:
  DuplicateCheck(const KeyDecl& key, const std::string& key_path, DuplicateReport& report)
      : on_(!(key.flags & kKeyDuplicates)), kl_(key.length()), key_path_(key_path), report_(report) {}

  Status See(const uint8_t* entry) {
    if (!on_) return Status::Ok();
    const bool equal = !previous_.empty() && CompareKeyValues(previous_.data() + 4, entry + 4, kl_) == 0;
    Status s;
    if (equal) {
      s = report_.Add(key_path_, GetU32(previous_.data()), GetU32(entry), !in_run_);
      found_ = true;
    }
    in_run_ = equal;
    previous_.assign(entry, entry + kl_ + 4);
    return s;
  }
  bool found() const { return found_; }

 private:
  bool on_;
  unsigned kl_;
  const std::string& key_path_;
  DuplicateReport& report_;
  std::vector<uint8_t> previous_;
  bool in_run_ = false;
  bool found_ = false;
};

// Reads every live record into the sort area, spilling runs when it fills.
// Returns the number of entries.
Result<uint32_t> Collect(const KeyDecl& key, size_t record_length, BuildSource& source, SortArea& area,
                         RunFile& runs) {
  const unsigned kl = key.length();
  std::vector<uint8_t> record(record_length), entry(kl + 4u);
  uint32_t entries = 0;
  const uint32_t slots = source.slots();
  for (uint64_t slot = 1; slot <= slots; ++slot) {
    const uint32_t r = uint32_t(slot);
    auto live = source.Read(r, record.data());
    if (!live.ok()) return live.status();
    if (!*live) continue;
    BuildKeyValue(key, record.data(), entry.data() + 4);
    if (!(key.flags & kKeyKeepEmpty) && KeyValueEmpty(key, entry.data() + 4)) continue;
    PutU32(entry.data(), r);
    if (area.full()) {
      area.Sort();
      Status s = runs.AddRun(area);
      if (!s.ok()) return s;
      area.Clear();
    }
    area.Add(entry.data());
    ++entries;
  }
  area.Sort();
  if (runs.exists()) {
    Status s = runs.AddRun(area);
    if (!s.ok()) return s;
    area.Clear();
  }
  return entries;
}

// Feeds the sorted stream to the tree writer and the duplicate check.
Status WriteTree(File& file, const KeyDecl& key, uint32_t entries, SortArea& area, RunFile& runs,
                 DuplicateCheck& duplicates) {
  TreeWriter tree(file, key, entries);
  if (runs.exists()) {
    Status s = runs.StartMerge(area.capacity());
    if (!s.ok()) return s;
  }
  for (uint32_t i = 0; i < entries; ++i) {
    const uint8_t* entry;
    if (runs.exists()) {
      auto taken = runs.Take();
      if (!taken.ok()) return taken.status();
      entry = *taken;
    } else {
      entry = area.entry(i);
    }
    Status s = duplicates.See(entry);
    if (s.ok()) s = tree.AddLeafEntry(entry);
    if (!s.ok()) return s;
  }
  return tree.Finish();
}

}  // namespace

size_t SortAreaEntries() { return g_sort_area_entries; }
void SetSortAreaEntries(size_t entries) { g_sort_area_entries = entries ? entries : kDefaultSortAreaEntries; }

DuplicateReport::DuplicateReport(FileSystem& fs, std::string path) : fs_(fs), path_(std::move(path)) {}
DuplicateReport::~DuplicateReport() = default;

void DuplicateReport::Close() {
  file_.reset();
  size_ = 0;
  heading_for_.clear();
}

Status DuplicateReport::Line(const std::string& text) {
  const std::string line = text + "\r\n";
  Status s = file_->Write(size_, line.data(), line.size());
  size_ += line.size();
  return s;
}

Status DuplicateReport::Add(const std::string& key_path, uint32_t previous, uint32_t record, bool first_of_run) {
  const bool first_heading = file_ == nullptr;
  if (first_heading) {
    auto created = fs_.Create(path_);
    if (!created.ok()) return created.status();
    file_ = std::move(*created);
  }
  Status s;
  if (heading_for_ != key_path) {
    if (!first_heading) s = Line("");
    if (s.ok()) s = Line("The Following record numbers are duplicates for:");
    if (s.ok()) s = Line(key_path);
    heading_for_ = key_path;
  }
  if (s.ok() && first_of_run) {
    s = Line("");
    if (s.ok()) s = Line("RECORD NUMBER: " + std::to_string(previous));
  }
  return s.ok() ? Line("RECORD NUMBER: " + std::to_string(record)) : s;
}

Result<bool> BuildKeyFile(FileSystem& fs, const std::string& key_path, const KeyDecl& key, size_t record_length,
                          BuildSource& source, DuplicateReport& report) {
  const unsigned es = key.length() + 4u;
  auto created = fs.Create(key_path);
  if (!created.ok()) {
    SetError(created.status());
    return EngineHalt(kBuildText, created.status().code());
  }
  std::unique_ptr<File> file = std::move(*created);
  SortArea area(SortAreaEntries(), es);
  RunFile runs(fs, CompanionPath(key_path, ".KTP"), es);
  DuplicateCheck duplicates(key, key_path, report);

  Status s;
  auto entries = Collect(key, record_length, source, area, runs);
  if (!entries.ok()) s = entries.status();
  if (s.ok()) s = WriteTree(*file, key, *entries, area, runs, duplicates);
  if (s.ok()) s = file->Sync();
  file.reset();
  runs.Discard();
  if (!s.ok()) {
    SetError(s);
    return EngineHalt(kBuildText, s.code());
  }
  return duplicates.found();
}

}  // namespace lenslog
