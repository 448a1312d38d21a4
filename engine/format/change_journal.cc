#include "engine/format/change_journal.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <map>

#include "engine/format/file_names.h"
#include "platform/sync_together.h"

namespace lenslog {

std::string ChangeLogPath(const std::string& data_path) { return CompanionPath(data_path, ".JNL"); }

namespace {

// Writes laid over one another: disjoint runs of bytes by offset, each
// write merged into the runs it overlaps or touches, the later bytes kept.
struct WriteRuns {
  std::map<uint64_t, std::vector<uint8_t>> runs;
  uint64_t end = 0;  // the end of the last byte written

  void Add(uint64_t offset, const uint8_t* bytes, size_t n) {
    uint64_t low = offset, high = offset + n;
    auto first = runs.lower_bound(offset);
    if (first != runs.begin()) {
      auto before = std::prev(first);
      if (before->first + before->second.size() >= offset) first = before;
    }
    auto last = first;
    for (; last != runs.end() && last->first <= high; ++last) {
      low = std::min(low, last->first);
      high = std::max(high, last->first + last->second.size());
    }
    end = std::max(end, offset + n);
    // A write within one run or at its end (the records and notes blocks
    // a run of ADDs appends one after another) goes into that run.
    if (first != last && std::next(first) == last && first->first <= offset) {
      std::vector<uint8_t>& run = first->second;
      run.resize(size_t(high - low));
      std::memcpy(run.data() + (offset - low), bytes, n);
      return;
    }
    std::vector<uint8_t> merged(size_t(high - low));
    for (auto run = first; run != last; ++run) {
      std::memcpy(merged.data() + (run->first - low), run->second.data(), run->second.size());
    }
    std::memcpy(merged.data() + (offset - low), bytes, n);
    runs.erase(first, last);
    runs.emplace(low, std::move(merged));
  }
  void Clear() {
    runs.clear();
    end = 0;
  }
};

// The bytes of `runs` laid over n bytes at offset of which the first
// `have` are read from the file; returns how many the read gives then.
// Past the file's end the runs may go on; between them the bytes read as
// zeros, as in a file written with gaps.
size_t LayOver(const WriteRuns& runs, uint64_t offset, uint8_t* out, size_t n, size_t have) {
  if (runs.runs.empty()) return have;
  const uint64_t end = std::min(offset + n, std::max(offset + have, runs.end));
  if (end > offset + have) std::memset(out + have, 0, size_t(end - offset - have));
  auto run = runs.runs.upper_bound(offset);
  if (run != runs.runs.begin()) --run;
  for (; run != runs.runs.end() && run->first < end; ++run) {
    const uint64_t from = std::max(offset, run->first);
    const uint64_t to = std::min(end, run->first + run->second.size());
    if (from < to) std::memcpy(out + (from - offset), run->second.data() + (from - run->first), size_t(to - from));
  }
  return std::max(have, size_t(end > offset ? end - offset : 0));
}

}  // namespace

// A file of the data file with two layers of writes over it: those of
// changes the log holds that are not yet made to the file (the checkpoint
// makes them), and over those the writes of the open change.
class ChangeJournal::HeldFile final : public File {
 public:
  HeldFile(ChangeJournal& journal, std::unique_ptr<File> inner, uint8_t which)
      : journal_(journal), inner_(std::move(inner)), which_(which) {}
  ~HeldFile() override { std::erase(journal_.files_, this); }

  Result<size_t> Read(uint64_t offset, void* buf, size_t n) override {
    auto got = inner_->Read(offset, buf, n);
    if (!got.ok()) return got;
    auto* out = static_cast<uint8_t*>(buf);
    return LayOver(held_, offset, out, n, LayOver(logged_, offset, out, n, *got));
  }

  Status Write(uint64_t offset, const void* buf, size_t n) override {
    if (journal_.in_change_) {
      held_.Add(offset, static_cast<const uint8_t*>(buf), n);
      return Status::Ok();
    }
    if (Status s = WriteLogged(); !s.ok()) return s;
    dirty_ = true;
    return inner_->Write(offset, buf, n);
  }

  Result<uint64_t> Size() override {
    auto size = inner_->Size();
    if (!size.ok()) return size;
    return std::max({*size, logged_.end, held_.end});
  }

  // A change only writes; a truncation cannot be held.
  Status Truncate(uint64_t size) override {
    if (journal_.in_change_) return Status::Error(ErrorCode::kInvalidFunctionNumber, EINVAL);
    if (Status s = WriteLogged(); !s.ok()) return s;
    dirty_ = true;
    return inner_->Truncate(size);
  }

  // Inside a change the log's commit stands for this one.
  Status Sync() override {
    if (journal_.in_change_) return Status::Ok();
    if (Status s = WriteLogged(); !s.ok()) return s;
    Status s = inner_->Sync();
    if (s.ok()) dirty_ = false;
    return s;
  }

  // The logged writes only: those of an open change are not yet anyone's.
  Status Flush() override { return WriteLogged(); }

  bool SyncsOnAnyThread() const override { return inner_->SyncsOnAnyThread(); }
  const std::string& path() const override { return inner_->path(); }
  void WillRead(uint64_t offset, size_t n) override { inner_->WillRead(offset, n); }

  uint8_t which() const { return which_; }
  File& inner() { return *inner_; }
  bool dirty() const { return dirty_; }
  void set_dirty(bool on) { dirty_ = on; }

  // Moves the held writes to the end of change.
  void TakeHeld(LoggedChange& change) {
    for (auto& [offset, bytes] : held_.runs) change.push_back({which_, offset, std::move(bytes)});
    Drop();
  }
  void Drop() { held_.Clear(); }
  // A write of a change the log now holds.
  void Logged(const LoggedWrite& w) { logged_.Add(w.offset, w.bytes.data(), w.bytes.size()); }

  // Makes the logged writes to the file, in the order of their offsets,
  // uncommitted. A failure leaves them held, the log for the next OPEN.
  Status WriteLogged() {
    for (const auto& [offset, bytes] : logged_.runs) {
      dirty_ = true;
      if (Status s = inner_->Write(offset, bytes.data(), bytes.size()); !s.ok()) {
        return journal_.Failed(Status::HaltingOnIo(s, path()));
      }
    }
    logged_.Clear();
    return Status::Ok();
  }

 private:
  ChangeJournal& journal_;
  std::unique_ptr<File> inner_;
  uint8_t which_;
  WriteRuns logged_;
  WriteRuns held_;
  bool dirty_ = false;  // written since its last commit
};

ChangeJournal::ChangeJournal(FileSystem& fs, std::string data_path, uint64_t log_size)
    : fs_(fs), data_path_(std::move(data_path)), log_path_(ChangeLogPath(data_path_)), log_size_(log_size) {}

ChangeJournal::~ChangeJournal() = default;

std::unique_ptr<File> ChangeJournal::Wrap(std::unique_ptr<File> file, uint8_t which) {
  auto held = std::make_unique<HeldFile>(*this, std::move(file), which);
  files_.push_back(held.get());
  return held;
}

ChangeJournal::HeldFile* ChangeJournal::FileOf(uint8_t which) const {
  auto found = std::find_if(files_.begin(), files_.end(), [which](HeldFile* f) { return f->which() == which; });
  return found != files_.end() ? *found : nullptr;
}

void ChangeJournal::Begin() { in_change_ = true; }

void ChangeJournal::Abandon() {
  for (HeldFile* f : files_) f->Drop();
  in_change_ = false;
}

Status ChangeJournal::Commit() {
  LoggedChange change;
  for (HeldFile* f : files_) f->TakeHeld(change);
  in_change_ = false;
  if (change.empty()) return Status::Ok();
  if (log_ == nullptr) {
    const uint64_t first = std::min(log_size_, std::max(log_size_ / 8, kChangeLogHeaderSize + 4096));
    auto made = ChangeLog::Create(fs_, log_path_, data_path_, first);
    if (!made.ok()) return Failed(Status::HaltingOnIo(made.status(), log_path_));
    log_ = std::move(*made);
  }
  auto logged = log_->Append(change);
  while (logged.ok() && !*logged) {
    // No room left: the files take what the log holds, and the log starts
    // again, larger while it may grow, for this change.
    if (log_->empty() && log_->size() >= log_size_) return Status::Halting(ErrorCode::kInsufficientMemory, log_path_);
    if (Status s = StartAgain(std::min(log_size_, 2 * log_->size())); !s.ok()) return s;
    logged = log_->Append(change);
  }
  if (!logged.ok()) return Failed(Status::HaltingOnIo(logged.status(), log_path_));
  for (const LoggedWrite& w : change) FileOf(w.file)->Logged(w);
  return Status::Ok();
}

Status ChangeJournal::SyncFiles() {
  std::vector<File*> files;
  std::vector<HeldFile*> owners;
  for (HeldFile* f : files_) {
    if (Status s = f->WriteLogged(); !s.ok()) return s;
    if (!f->dirty()) continue;
    files.push_back(&f->inner());
    owners.push_back(f);
  }
  std::vector<Status> results(files.size());
  SyncTogether(files, results);
  for (size_t i = 0; i < files.size(); ++i) {
    if (!results[i].ok()) return Failed(Status::HaltingOnIo(results[i], owners[i]->path()));
    owners[i]->set_dirty(false);
  }
  return Status::Ok();
}

Status ChangeJournal::Failed(Status failure) {
  failed_ = true;
  return failure;
}

Status ChangeJournal::Checkpoint() {
  if (log_ == nullptr || log_->empty()) return Status::Ok();
  return StartAgain(0);
}

Status ChangeJournal::StartAgain(uint64_t grow_to) {
  if (Status s = SyncFiles(); !s.ok()) return s;
  Status s = log_->Reset(grow_to);
  return s.ok() ? s : Failed(Status::HaltingOnIo(s, log_path_));
}

Status ChangeJournal::Close() {
  if (log_ == nullptr || in_change_ || failed_) return Status::Ok();
  if (!log_->empty()) {
    if (Status s = SyncFiles(); !s.ok()) return s;
  }
  log_.reset();
  Status s = fs_.Delete(log_path_);
  return s.ok() ? s : Status::HaltingOnIo(s, log_path_);
}

namespace {

// The changes the log beside the data file holds; none without a log.
Result<std::vector<LoggedChange>> ReadLog(FileSystem& fs, const std::string& log_path) {
  if (!fs.Exists(log_path)) return std::vector<LoggedChange>{};
  auto log = fs.Open(log_path, OpenMode::kReadOnly);
  if (!log.ok()) return log.status();
  return ChangeLog::ReadChanges(**log);
}

// The files a log names, by the number it names them with: the data file
// as given, the others opened in `mode`; nullptr for one that is missing.
struct LoggedFiles {
  std::vector<std::unique_ptr<File>> opened;
  std::vector<File*> files;

  File* Of(uint8_t which) const { return which < files.size() ? files[which] : nullptr; }
};

Result<LoggedFiles> OpenLoggedFiles(FileSystem& fs, File& data, const std::string& data_path, size_t key_count,
                                    bool has_memo, OpenMode mode) {
  LoggedFiles out;
  out.opened.resize(size_t(LoggedKeyFile(key_count)));
  out.files.assign(out.opened.size(), nullptr);
  out.files[kLoggedDataFile] = &data;
  auto open = [&](uint8_t which, const std::string& path) -> Status {
    if (!fs.Exists(path)) return Status::Ok();
    auto file = fs.Open(path, mode);
    if (!file.ok()) return Status::HaltingOnIo(file.status(), path);
    out.opened[which] = std::move(*file);
    out.files[which] = out.opened[which].get();
    return Status::Ok();
  };
  if (has_memo) {
    if (Status s = open(kLoggedMemoFile, CompanionPath(data_path, ".MEM")); !s.ok()) return s;
  }
  for (size_t k = 0; k < key_count; ++k) {
    if (Status s = open(LoggedKeyFile(k), KeyFilePath(data_path, int(k + 1))); !s.ok()) return s;
  }
  return out;
}

// True when each file holds already what the changes, written in order,
// would leave in it.
Result<bool> AllInFiles(const std::vector<LoggedChange>& changes, const LoggedFiles& files) {
  std::map<uint8_t, WriteRuns> last;
  for (const LoggedChange& change : changes) {
    for (const LoggedWrite& w : change) last[w.file].Add(w.offset, w.bytes.data(), w.bytes.size());
  }
  std::vector<uint8_t> found;
  for (const auto& [which, runs] : last) {
    File* file = files.Of(which);
    if (file == nullptr) continue;
    for (const auto& [offset, bytes] : runs.runs) {
      found.resize(bytes.size());
      auto got = file->Read(offset, found.data(), found.size());
      if (!got.ok()) return got.status();
      if (*got != bytes.size() || found != bytes) return false;
    }
  }
  return true;
}

}  // namespace

Status ReplayChangeLog(FileSystem& fs, File& data, const std::string& data_path, size_t key_count, bool has_memo) {
  const std::string log_path = ChangeLogPath(data_path);
  if (!fs.Exists(log_path)) return Status::Ok();
  auto changes = ReadLog(fs, log_path);
  if (!changes.ok()) return Status::HaltingOnIo(changes.status(), log_path);
  if (!changes->empty()) {
    auto files = OpenLoggedFiles(fs, data, data_path, key_count, has_memo, OpenMode::kReadWrite);
    if (!files.ok()) return files.status();
    std::vector<File*> written;
    for (const LoggedChange& change : *changes) {
      for (const LoggedWrite& w : change) {
        File* file = files->Of(w.file);
        if (file == nullptr) continue;
        if (Status s = file->Write(w.offset, w.bytes.data(), w.bytes.size()); !s.ok()) {
          return Status::HaltingOnIo(s, file->path());
        }
        if (std::find(written.begin(), written.end(), file) == written.end()) written.push_back(file);
      }
    }
    std::vector<Status> results(written.size());
    SyncTogether(written, results);
    for (size_t i = 0; i < written.size(); ++i) {
      if (!results[i].ok()) return Status::HaltingOnIo(results[i], written[i]->path());
    }
  }
  Status s = fs.Delete(log_path);
  return s.ok() ? s : Status::HaltingOnIo(s, log_path);
}

Result<WaitingChanges> ChangesWaiting(FileSystem& fs, const std::string& data_path, size_t key_count, bool has_memo) {
  auto changes = ReadLog(fs, ChangeLogPath(data_path));
  if (!changes.ok()) return changes.status();
  WaitingChanges waiting;
  waiting.logged = changes->size();
  if (changes->empty()) return waiting;
  auto data = fs.Open(data_path, OpenMode::kReadOnly);
  if (!data.ok()) return data.status();
  auto files = OpenLoggedFiles(fs, **data, data_path, key_count, has_memo, OpenMode::kReadOnly);
  if (!files.ok()) return files.status();
  auto in_files = AllInFiles(*changes, *files);
  if (!in_files.ok()) return in_files.status();
  waiting.in_files = *in_files;
  return waiting;
}

}  // namespace lenslog
