// BUILD's sort areas, run file and merge; the tree writer is in build_tree.cc.
//
// The entries reach the tree writer as one sorted stream: the sorted sort
// area when everything fitted, else the merge of the runs in the run file,
// taking at every step the smallest head entry of all runs. Entries compare
// by value and then by record number, so no two are equal and every sort
// gives the same stream, whatever the size of the sort area.
#include "engine/ops/build.h"

#include <algorithm>
#include <deque>
#include <optional>
#include <system_error>
#include <thread>
#include <vector>

#include "base/endian.h"
#include "base/errors.h"
#include "engine/format/build_tree.h"
#include "engine/format/file_names.h"
#include "engine/format/key_value.h"
#include "engine/format/keyfile.h"
#include "engine/ops/entry_sort.h"
#include "platform/sync_together.h"

namespace lenslog {
namespace {

constexpr size_t kDefaultSortAreaEntries = size_t(1) << 20;
constexpr std::string_view kBuildText = "ERROR IN BUILD";
size_t g_sort_area_entries = kDefaultSortAreaEntries;

// The records are read in parts of at least this many slots, so that a
// small file is read by one thread.
constexpr uint32_t kLeastSlotsPerPart = 256;
constexpr unsigned kMostReaders = 8;
unsigned g_readers = 0;  // 0: the machine's cores, at most kMostReaders

// The sort area: up to capacity entries in one block.
class SortArea {
 public:
  SortArea(size_t capacity, unsigned entry_size) : capacity_(capacity), es_(entry_size) {}
  bool full() const { return count() >= capacity_; }
  size_t capacity() const { return capacity_; }
  size_t count() const { return bytes_.size() / es_; }
  void Add(const uint8_t* entry) { bytes_.insert(bytes_.end(), entry, entry + es_); }
  void Clear() { bytes_.clear(); }
  // Room for the entries of up to `slots` records, within the capacity.
  void Reserve(size_t slots) { bytes_.reserve(std::min(capacity_, slots) * es_); }
  void Release() { std::vector<uint8_t>().swap(bytes_); }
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
      auto created = fs_.CreateNew(path_, "");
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
    if (heap_.empty()) return Status::Error(ErrorCode::kInvalidData);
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
    return *got < run.ahead.size() ? Status::Error(ErrorCode::kInvalidData) : Status::Ok();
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

// One duplicate a key's stream met, for the report.
struct Duplicate {
  uint32_t previous, record;
  bool first_of_run;
};

// Watches the stream for equal values of a key without duplicates and keeps
// them, so that keys built at once list theirs in the report in key order.
class DuplicateCheck {
 public:
  explicit DuplicateCheck(const KeyDecl& key) : on_(!(key.flags & kKeyDuplicates)), kl_(key.length()) {}

  void See(const uint8_t* entry) {
    if (!on_) return;
    const bool equal = !previous_.empty() && CompareKeyValues(previous_.data() + 4, entry + 4, kl_) == 0;
    if (equal) found_.push_back({GetU32(previous_.data()), GetU32(entry), !in_run_});
    in_run_ = equal;
    previous_.assign(entry, entry + kl_ + 4);
  }
  std::vector<Duplicate> Take() { return std::move(found_); }

 private:
  bool on_;
  unsigned kl_;
  std::vector<uint8_t> previous_;
  bool in_run_ = false;
  std::vector<Duplicate> found_;
};

// One key being built: its sort area, run file and key file. Records come
// in slot order; at the end the sorted stream becomes the tree.
class KeyBuilder {
 public:
  KeyBuilder(FileSystem& fs, const KeyToBuild& k, uint32_t slots)
      : fs_(fs),
        key_(k.key),
        path_(k.path),
        like_(k.like),
        area_(SortAreaEntries(), key_.length() + 4u),
        runs_(fs, CompanionPath(path_, ".KTP"), key_.length() + 4u),
        entry_(key_.length() + 4u) {
    area_.Reserve(slots);
  }

  const std::string& path() const { return path_; }
  const KeyDecl& key() const { return key_; }

  // Takes live record r's entry, unless its value is empty and the key
  // leaves empty values out; a full sort area is spilled as a run first.
  Status Add(uint32_t r, const uint8_t* record) {
    if (!MakeEntry(r, record)) return Status::Ok();
    if (area_.full()) {
      Status s = Spill();
      if (!s.ok()) return s;
    }
    Keep();
    return Status::Ok();
  }

  // The records read in parts, each on a thread of its own: part p's
  // reader takes room for the entries of its records (StartPart), makes
  // them there one after another (MakeEntry), and ends the part with the
  // end of the last, which sorts it (EndPart). Finish merges the parts.
  // REQUIRES: no entry was added yet, and the entries of every part fit in
  // the sort area together.
  void SplitInto(size_t parts) {
    area_.Release();
    parts_.resize(parts);
  }
  uint8_t* StartPart(size_t p, uint32_t slots) {
    parts_[p].resize(size_t(slots) * entry_.size());
    return parts_[p].data();
  }
  void EndPart(size_t p, const uint8_t* end) {
    parts_[p].resize(size_t(end - parts_[p].data()));
    SortEntries(parts_[p], unsigned(entry_.size()));
  }
  // The entry of record r at entry; false when it has none.
  bool MakeEntry(uint32_t r, const uint8_t* record, uint8_t* entry) const {
    BuildKeyValue(key_, record, entry + 4);
    if (!(key_.flags & kKeyKeepEmpty) && KeyValueEmpty(key_, entry + 4)) return false;
    PutU32(entry, r);
    return true;
  }
  unsigned entry_size() const { return unsigned(entry_.size()); }

  // The same without a run file: false, taking nothing, when the sort area
  // is full.
  bool Gather(uint32_t r, const uint8_t* record) {
    if (!MakeEntry(r, record)) return true;
    if (area_.full()) return false;
    Keep();
    return true;
  }

  // Writes the tree from the sorted stream into a new key file, commits it
  // and puts it in the old one's place (engine/ops/build.h), and deletes the
  // run file. Keeps the equal values a key without duplicates received for
  // Report. Touches nothing but this key's own: keys may finish at once.
  Status Finish() {
    auto created = Replacement::Start(fs_, path_, like_);
    if (!created.ok()) return created.status();
    file_ = std::move(*created);
    Status s;
    if (runs_.exists()) {
      s = Spill();
    } else if (parts_.empty()) {
      area_.Sort();
    } else {
      for (const std::vector<uint8_t>& part : parts_) entries_ += uint32_t(part.size() / entry_.size());
    }
    DuplicateCheck duplicates(key_);
    if (s.ok()) s = WriteTree(duplicates);
    if (s.ok()) s = file_->Install();
    Discard();
    duplicates_ = duplicates.Take();
    return s;
  }

  // Lists what Finish kept; returns whether there was any.
  Result<bool> Report(DuplicateReport& report) {
    for (const Duplicate& d : duplicates_) {
      if (Status s = report.Add(path_, d.previous, d.record, d.first_of_run); !s.ok()) return s;
    }
    return !duplicates_.empty();
  }

  // Drops the new key file unless installed and deletes the run file; the
  // sort area is freed.
  void Discard() {
    file_.reset();
    runs_.Discard();
    area_.Release();
    parts_.clear();
  }

 private:
  bool MakeEntry(uint32_t r, const uint8_t* record) { return MakeEntry(r, record, entry_.data()); }

  void Keep() {
    area_.Add(entry_.data());
    ++entries_;
  }

  Status Spill() {
    area_.Sort();
    Status s = runs_.AddRun(area_);
    area_.Clear();
    return s;
  }

  // Feeds the sorted stream to the tree writer and the duplicate check.
  Status WriteTree(DuplicateCheck& duplicates) {
    TreeWriter tree(file_->file(), key_, entries_);
    if (runs_.exists()) {
      Status s = runs_.StartMerge(area_.capacity());
      if (!s.ok()) return s;
    }
    std::optional<EntryMerge> parts;
    if (!parts_.empty()) parts.emplace(parts_, unsigned(entry_.size()));
    for (uint32_t i = 0; i < entries_; ++i) {
      const uint8_t* entry;
      if (runs_.exists()) {
        auto taken = runs_.Take();
        if (!taken.ok()) return taken.status();
        entry = *taken;
      } else {
        entry = parts ? parts->Take() : area_.entry(i);
      }
      duplicates.See(entry);
      if (Status s = tree.AddLeafEntry(entry); !s.ok()) return s;
    }
    return tree.Finish();
  }

  FileSystem& fs_;
  const KeyDecl& key_;
  const std::string path_, like_;
  SortArea area_;
  RunFile runs_;
  std::vector<uint8_t> entry_;
  std::vector<std::vector<uint8_t>> parts_;  // by part of the records
  std::unique_ptr<Replacement> file_;
  uint32_t entries_ = 0;
  std::vector<Duplicate> duplicates_;
};

// Runs work(i) for every i below count, each on a thread of its own when
// there are several and the file system may be used from threads at once
// (the work the system gives no thread for runs on the caller's, after its
// own), else one after another until one fails; the results by i.
template <typename Work>
std::vector<Status> ForEach(size_t count, FileSystem& fs, const Work& work) {
  std::vector<Status> results(count);
  if (count > 1 && fs.UsableFromThreads()) {
    std::vector<std::thread> workers;
    size_t i = 1;
    for (; i < count; ++i) {
      try {
        workers.emplace_back([&work, &results, i] {
          BlockSignalsInThisThread();
          results[i] = work(i);
        });
      } catch (const std::system_error&) {
        break;
      }
    }
    results[0] = work(0);
    for (; i < count; ++i) results[i] = work(i);
    for (std::thread& t : workers) t.join();
    return results;
  }
  for (size_t i = 0; i < count; ++i) {
    results[i] = work(i);
    if (!results[i].ok()) break;
  }
  return results;
}

// Reads every live record once, handing it to every key.
Status ReadInto(BuildSource& source, size_t record_length, std::deque<KeyBuilder>& keys) {
  std::vector<uint8_t> record(record_length);
  const uint32_t slots = source.slots();
  for (uint64_t slot = 1; slot <= slots; ++slot) {
    const uint32_t r = uint32_t(slot);
    auto live = source.Read(r, record.data());
    if (!live.ok()) return live.status();
    if (!*live) continue;
    for (KeyBuilder& key : keys) {
      if (Status s = key.Add(r, record.data()); !s.ok()) return s;
    }
  }
  return Status::Ok();
}

// Reads every live record of slots first to end - 1 once, handing it to
// every key as part p of the records, and sorts each key's part.
Status ReadPart(BuildSource& source, size_t record_length, std::deque<KeyBuilder>& keys, uint32_t first, uint32_t end,
                size_t p) {
  std::vector<uint8_t> record(record_length);
  std::vector<uint8_t*> next;  // by key, where its next entry goes
  for (KeyBuilder& key : keys) next.push_back(key.StartPart(p, end - first));
  for (uint32_t r = first; r < end; ++r) {
    auto live = source.Read(r, record.data());
    if (!live.ok()) return live.status();
    if (!*live) continue;
    for (size_t k = 0; k < keys.size(); ++k) {
      if (keys[k].MakeEntry(r, record.data(), next[k])) next[k] += keys[k].entry_size();
    }
  }
  for (size_t k = 0; k < keys.size(); ++k) keys[k].EndPart(p, next[k]);
  return Status::Ok();
}

// The number of parts the records of a file of `slots` slots are read in.
size_t PartsOf(uint32_t slots) {
  const unsigned readers = g_readers ? g_readers : std::clamp(std::thread::hardware_concurrency(), 1u, kMostReaders);
  return std::clamp<size_t>(slots / kLeastSlotsPerPart, 1, readers);
}

// Reads the records for every key. Where every key's entries fit in its
// sort area and the source has twins, the records are read in parts of
// consecutive slots, each part on a thread of its own (see ForEach) making
// and sorting the entries of every key: the records are read once and the
// work is shared among the machine's cores. Each key merges its sorted parts
// when it is written, which gives the stream one sort of all its entries
// would (no two entries are equal). Otherwise the records are read in turn,
// each key spilling its sort area as a run whenever it fills, so that no
// room is taken for slots not yet read. A failure comes back as the first
// part's that failed.
Status ReadRecords(BuildSource& source, size_t record_length, std::deque<KeyBuilder>& keys, FileSystem& fs) {
  const uint32_t slots = source.slots();
  if (slots > SortAreaEntries()) return ReadInto(source, record_length, keys);
  const size_t parts = fs.UsableFromThreads() ? PartsOf(slots) : 1;
  std::vector<std::unique_ptr<BuildSource>> twins;
  for (size_t p = 1; p < parts; ++p) {
    if (auto twin = source.Twin()) twins.push_back(std::move(twin));
  }
  if (twins.size() + 1 != parts) return ReadInto(source, record_length, keys);
  for (KeyBuilder& key : keys) key.SplitInto(parts);
  const auto first_of = [&](size_t p) { return uint32_t(1 + uint64_t(slots) * p / parts); };
  for (const Status& s : ForEach(parts, fs, [&](size_t p) {
         return ReadPart(p == 0 ? source : *twins[p - 1], record_length, keys, first_of(p), first_of(p + 1), p);
       })) {
    if (!s.ok()) return s;
  }
  return Status::Ok();
}

// Finishes every key (see ForEach); the results by key.
std::vector<Status> FinishEach(std::deque<KeyBuilder>& keys, FileSystem& fs) {
  return ForEach(keys.size(), fs, [&keys](size_t k) { return keys[k].Finish(); });
}

// Writes every key's file after a pass that ended with s, and lists the
// duplicates in key order. A failure halts with "ERROR IN BUILD".
Result<bool> FinishKeys(std::deque<KeyBuilder>& keys, FileSystem& fs, Status s, DuplicateReport& report) {
  bool duplicates = false;
  if (s.ok()) {
    const std::vector<Status> results = FinishEach(keys, fs);
    for (size_t i = 0; i < keys.size() && s.ok(); ++i) {
      s = results[i];
      if (!s.ok()) break;
      auto found = keys[i].Report(report);
      if (found.ok()) {
        duplicates = duplicates || *found;
      } else {
        s = found.status();
      }
    }
  }
  if (!s.ok()) {
    for (KeyBuilder& key : keys) key.Discard();
    SetError(s);
    return s.halts() ? s : Status::Halting(s.code(), std::string(kBuildText));
  }
  return duplicates;
}

// The keys built from one pass over the source.
Result<bool> BuildInOnePass(FileSystem& fs, std::span<const KeyToBuild> keys, size_t record_length,
                            BuildSource& source, DuplicateReport& report) {
  std::deque<KeyBuilder> builders;
  for (const KeyToBuild& k : keys) builders.emplace_back(fs, k, source.slots());
  Status s = ReadRecords(source, record_length, builders, fs);
  return FinishKeys(builders, fs, s, report);
}

}  // namespace

size_t SortAreaEntries() { return g_sort_area_entries; }
void SetSortAreaEntries(size_t entries) { g_sort_area_entries = entries ? entries : kDefaultSortAreaEntries; }
void SetBuildReaders(unsigned readers) { g_readers = std::min(readers, kMostReaders); }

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
    auto created = fs_.CreateNew(path_, "");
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

Result<bool> BuildKeyFiles(FileSystem& fs, std::span<const KeyToBuild> keys, size_t record_length,
                           BuildSource& source, DuplicateReport& report) {
  if (keys.empty()) return false;
  if (keys.size() == 1 || source.slots() <= SortAreaEntries()) {
    return BuildInOnePass(fs, keys, record_length, source, report);
  }
  // A sort area that may fill: key by key, so that one sort area is in use.
  bool duplicates = false;
  for (const KeyToBuild& k : keys) {
    auto found = BuildInOnePass(fs, {&k, 1}, record_length, source, report);
    if (!found.ok()) return found;
    duplicates = duplicates || *found;
  }
  return duplicates;
}

struct GatheredKeys::Keys {
  explicit Keys(FileSystem& files) : fs(files) {}
  FileSystem& fs;
  std::deque<KeyBuilder> builders;
};

GatheredKeys::GatheredKeys(FileSystem& fs, std::span<const KeyToBuild> keys, uint32_t slots)
    : keys_(std::make_unique<Keys>(fs)), complete_(slots <= SortAreaEntries()) {
  if (!complete_) return;
  for (const KeyToBuild& k : keys) keys_->builders.emplace_back(fs, k, slots);
}

GatheredKeys::~GatheredKeys() = default;

void GatheredKeys::Add(uint32_t r, const uint8_t* record) {
  if (!complete_) return;
  for (KeyBuilder& key : keys_->builders) complete_ = complete_ && key.Gather(r, record);
  last_record_ = r;
  if (!complete_) keys_->builders.clear();  // BUILD reads the records itself
}

bool GatheredKeys::Covers(std::span<const KeyToBuild> keys, uint32_t slots) const {
  if (!complete_ || last_record_ != slots || keys.size() != keys_->builders.size()) return false;
  for (size_t i = 0; i < keys.size(); ++i) {
    const KeyBuilder& key = keys_->builders[i];
    if (key.path() != keys[i].path || &key.key() != &keys[i].key) return false;
  }
  return true;
}

Result<bool> GatheredKeys::Write(DuplicateReport& report) { return FinishKeys(keys_->builders, keys_->fs, Status::Ok(), report); }

Result<bool> BuildKeyFile(FileSystem& fs, const std::string& key_path, const KeyDecl& key, size_t record_length,
                          BuildSource& source, DuplicateReport& report) {
  const KeyToBuild k{key_path, key, key_path};
  return BuildKeyFiles(fs, {&k, 1}, record_length, source, report);
}

}  // namespace lenslog
