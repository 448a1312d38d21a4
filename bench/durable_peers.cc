// Durable changes against SQLite on the same rows and indexes, in one run:
// ADD, PUT (the department and the notes changed) and DELETE on the machine's
// own files, one after another with SQLite's INSERT, UPDATE and DELETE of the
// same row, each in its own transaction, in rollback-journal mode and in WAL
// mode, both with synchronous=FULL. Beside each, its floor: the very writes
// and commits each statement made (its record in the change log and that
// log's commit; now and then a checkpoint: the writes held since the last
// one made to the files, their commits and the log's new start), recorded
// as it ran and replayed straight after it on a copy of the files, commits
// issued together as the statement issued them, so the floor grows the
// files as the statement does.
//
//   bench_durable DIR [BASE] [OPS]    (BASE records to start from, default
//   100000; OPS of each statement, default 1000, so that ten of each
//   lie above its 99th percentile)
//
// Prints the median and the 99th percentile of each, and the ratios with
// their goals: medians at most 0.5 times the journal's, the 99th percentile
// at most the journal's.
#include <sqlite3.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <mutex>
#include <string>
#include <vector>

#include "app/declarations.h"
#include "bench/bench_files.h"
#include "bench/sqlite_items.h"
#include "engine/format/file_names.h"
#include "engine/ops/records.h"
#include "platform/files.h"
#include "platform/sync_together.h"
#include "tools/sample/sample_equipment.h"

namespace lenslog {
namespace {

namespace fs = std::filesystem;

constexpr const char* kExtensions[] = {"DAT", "MEM", "K01", "K02", "K03", "JNL"};

int FileIndex(const std::string& path) {
  for (size_t i = 0; i < std::size(kExtensions); ++i) {
    if (path.size() > 3 && path.compare(path.size() - 3, 3, kExtensions[i]) == 0) return int(i);
  }
  return -1;
}

// One call that changed a file: a write of `bytes` at `offset`, a
// truncation to `offset`, or a commit.
struct Event {
  enum class Kind { kWrite, kTruncate, kSync } kind;
  int file;
  uint64_t offset;
  std::vector<uint8_t> bytes;
};

// The machine's files, every change to the equipment files recorded.
class TracingFiles final : public FileSystem {
 public:
  Result<std::unique_ptr<File>> Open(const std::string& path, OpenMode mode) override {
    return Wrap(PosixFileSystem().Open(path, mode));
  }
  Result<std::unique_ptr<File>> Create(const std::string& path) override {
    return Wrap(PosixFileSystem().Create(path));
  }
  Result<std::unique_ptr<File>> CreateNew(const std::string& path, const std::string& like) override {
    return Wrap(PosixFileSystem().CreateNew(path, like));
  }
  Result<std::unique_ptr<File>> OpenAppend(const std::string& path) override {
    return PosixFileSystem().OpenAppend(path);
  }
  Status Delete(const std::string& path) override { return PosixFileSystem().Delete(path); }
  Status Rename(const std::string& from, const std::string& to) override {
    return PosixFileSystem().Rename(from, to);
  }
  bool Exists(const std::string& path) override { return PosixFileSystem().Exists(path); }
  Status SyncDir(const std::string& dir) override { return PosixFileSystem().SyncDir(dir); }

  // The events since the last call.
  std::vector<Event> Take() {
    std::lock_guard lock(mutex_);
    return std::move(events_);
  }

 private:
  class TracedFile final : public File {
   public:
    TracedFile(TracingFiles& owner, std::unique_ptr<File> file, int index)
        : owner_(owner), file_(std::move(file)), index_(index) {}
    Result<size_t> Read(uint64_t offset, void* buf, size_t n) override { return file_->Read(offset, buf, n); }
    Status Write(uint64_t offset, const void* buf, size_t n) override {
      const auto* bytes = static_cast<const uint8_t*>(buf);
      owner_.Note({Event::Kind::kWrite, index_, offset, {bytes, bytes + n}});
      return file_->Write(offset, buf, n);
    }
    Result<uint64_t> Size() override { return file_->Size(); }
    Status Truncate(uint64_t size) override {
      owner_.Note({Event::Kind::kTruncate, index_, size, {}});
      return file_->Truncate(size);
    }
    Status Sync() override {
      owner_.Note({Event::Kind::kSync, index_, 0, {}});
      return file_->Sync();
    }
    bool SyncsOnAnyThread() const override { return file_->SyncsOnAnyThread(); }
    const std::string& path() const override { return file_->path(); }

   private:
    TracingFiles& owner_;
    std::unique_ptr<File> file_;
    int index_;
  };

  Result<std::unique_ptr<File>> Wrap(Result<std::unique_ptr<File>> file) {
    if (!file.ok()) return file;
    const int index = FileIndex((*file)->path());
    if (index < 0) return file;
    return std::unique_ptr<File>(std::make_unique<TracedFile>(*this, std::move(*file), index));
  }
  void Note(Event e) {
    std::lock_guard lock(mutex_);
    events_.push_back(std::move(e));
  }

  std::mutex mutex_;
  std::vector<Event> events_;
};

// The equipment files of a copy, replaying what was recorded on the others.
// Its change log is there from the start (the statements' own is made by
// the first ADD, whose replay writes it whole again).
class Replay {
 public:
  explicit Replay(const std::string& dir) {
    for (const char* extension : kExtensions) {
      const std::string path = dir + "/LENSLG." + extension;
      auto file = PosixFileSystem().Exists(path) ? PosixFileSystem().Open(path, OpenMode::kReadWrite)
                                                 : PosixFileSystem().Create(path);
      if (!file.ok()) {
        std::fprintf(stderr, "cannot open the copy in %s\n", dir.c_str());
        std::exit(1);
      }
      files_.push_back(std::move(*file));
    }
  }
  // The events in order, the commits that follow one another issued
  // together; returns the seconds taken.
  double Run(const std::vector<Event>& events) {
    const Stopwatch watch;
    std::vector<File*> commits;
    auto commit = [&] {
      std::vector<Status> results(commits.size());
      SyncTogether(commits, results);
      commits.clear();
    };
    for (const Event& e : events) {
      File& file = *files_[size_t(e.file)];
      if (e.kind == Event::Kind::kSync) {
        if (std::find(commits.begin(), commits.end(), &file) == commits.end()) commits.push_back(&file);
        continue;
      }
      if (!commits.empty()) commit();
      if (e.kind == Event::Kind::kWrite) {
        (void)file.Write(e.offset, e.bytes.data(), e.bytes.size());
      } else {
        (void)file.Truncate(e.offset);
      }
    }
    if (!commits.empty()) commit();
    return watch.Seconds();
  }

 private:
  std::vector<std::unique_ptr<File>> files_;
};

// A database of its own file, the rows and indexes of the equipment file.
class Peer {
 public:
  Peer(const std::string& path, const char* journal_mode)
      : db_(path),
        insert_(PrepareInsertItem(db_)),
        update_(db_.Prepare("UPDATE items SET DEPT = ?1, NOTES = ?2 WHERE rowid = ?3")),
        delete_(db_.Prepare("DELETE FROM items WHERE rowid = ?1")) {
    db_.Exec(std::string("PRAGMA journal_mode = ") + journal_mode);
    db_.Exec("PRAGMA synchronous = FULL");
  }
  ~Peer() {
    for (sqlite3_stmt* s : {insert_, update_, delete_}) sqlite3_finalize(s);
  }
  // Each as its own transaction; returns the seconds taken.
  double Insert() {
    BindItem(insert_);
    return Step(insert_);
  }
  double Update(uint32_t row, const std::string& dept, const std::string& notes) {
    sqlite3_bind_text(update_, 1, dept.data(), int(dept.size()), SQLITE_TRANSIENT);
    sqlite3_bind_text(update_, 2, notes.data(), int(notes.size()), SQLITE_TRANSIENT);
    sqlite3_bind_int64(update_, 3, row);
    return Step(update_);
  }
  double Delete(uint32_t row) {
    sqlite3_bind_int64(delete_, 1, row);
    return Step(delete_);
  }

 private:
  double Step(sqlite3_stmt* s) {
    const Stopwatch watch;
    if (sqlite3_step(s) != SQLITE_DONE) db_.Fail("step");
    const double seconds = watch.Seconds();
    sqlite3_reset(s);
    return seconds;
  }

  Sqlite db_;
  sqlite3_stmt* insert_;
  sqlite3_stmt* update_;
  sqlite3_stmt* delete_;
};

// The times of one statement, by whom.
struct Times {
  std::vector<double> ours, replay, journal, wal;
};

double Percentile(std::vector<double> v, double p) {
  std::sort(v.begin(), v.end());
  return v[std::min(v.size() - 1, size_t(p * double(v.size())))];
}

void SetText(char* field, size_t width, const std::string& text) {
  std::memset(field, ' ', width);
  std::memcpy(field, text.data(), std::min(width, text.size()));
}

const char* Verdict(bool met) { return met ? "met" : "NOT met"; }

void Report(const char* what, const Times& t) {
  const double ours = Percentile(t.ours, 0.5), ours99 = Percentile(t.ours, 0.99);
  const double journal = Percentile(t.journal, 0.5), journal99 = Percentile(t.journal, 0.99);
  const double wal = Percentile(t.wal, 0.5), wal99 = Percentile(t.wal, 0.99);
  std::printf("  %-7s lenslog %6.3f ms, p99 %6.3f   journal %6.3f, p99 %6.3f   WAL %6.3f, p99 %6.3f\n", what,
              ours * 1e3, ours99 * 1e3, journal * 1e3, journal99 * 1e3, wal * 1e3, wal99 * 1e3);
  std::printf("          / journal: median %.2f (goal <= 0.50: %s), p99 %.2f (goal <= 1.00: %s); / WAL: median %.2f\n",
              ours / journal, Verdict(ours <= journal * 0.5), ours99 / journal99, Verdict(ours99 <= journal99),
              ours / wal);
  if (!t.replay.empty()) {
    const double replay = Percentile(t.replay, 0.5);
    std::printf("          its own writes and commits replayed: %6.3f ms; %s / replay: %.2f\n", replay * 1e3, what,
                ours / replay);
  }
}

int Run(const std::string& dir, uint32_t base, uint32_t ops) {
  const std::string ours_dir = dir + "/lenslog", replay_dir = dir + "/replay";
  fs::create_directories(ours_dir);
  MakeSampleEquipment(ours_dir, base);
  fs::copy(ours_dir, replay_dir, fs::copy_options::recursive | fs::copy_options::overwrite_existing);
  {
    Sqlite db(dir + "/journal.sqlite");
    LoadSampleItems(db, base);
    db.Exec("CREATE INDEX by_dept ON items(upper(DEPT), upper(MAKE))");
    db.Exec("CREATE INDEX by_make ON items(upper(MAKE), upper(MODEL))");
    db.Exec("CREATE INDEX by_vender ON items(upper(VENDER))");
  }
  fs::copy_file(dir + "/journal.sqlite", dir + "/wal.sqlite", fs::copy_options::overwrite_existing);
  Peer journal(dir + "/journal.sqlite", "DELETE");
  Peer wal(dir + "/wal.sqlite", "WAL");

  TracingFiles tracing;
  SetFiles(&tracing);
  SetDataDirectory(ours_dir);
  Replay replay(replay_dir);
  if (Open(ITM_FILE) != ErrorCode::kNone) {
    std::fprintf(stderr, "cannot open the equipment file in %s\n", ours_dir.c_str());
    return 1;
  }
  (void)tracing.Take();

  Times add, put, del;
  SampleEquipment sample(7);
  for (uint32_t i = 0; i < ops; ++i) {
    sample.Next(ITM, ITM_NOTES);
    Stopwatch watch;
    if (Add(ITM_FILE) != ErrorCode::kNone) return 1;
    add.ours.push_back(watch.Seconds());
    add.replay.push_back(replay.Run(tracing.Take()));
    add.journal.push_back(journal.Insert());
    add.wal.push_back(wal.Insert());
  }
  // PUT and DELETE spread over the file: different rows for each.
  const uint32_t stride = std::max<uint32_t>(1, base / (2 * ops + 1));
  for (uint32_t i = 0; i < ops; ++i) {
    const uint32_t row = 1 + 2 * i * stride;
    const std::string dept = "CHANGED " + std::to_string(i), notes = "notes changed " + std::to_string(i);
    Stopwatch watch;
    if (Get(ITM_FILE, row) != ErrorCode::kNone) return 1;
    SetText(ITM.DEPT, sizeof ITM.DEPT, dept);
    SetText(ITM_NOTES, sizeof ITM_NOTES, notes);
    if (Put(ITM_FILE) != ErrorCode::kNone) return 1;
    put.ours.push_back(watch.Seconds());
    put.replay.push_back(replay.Run(tracing.Take()));
    put.journal.push_back(journal.Update(row, dept, notes));
    put.wal.push_back(wal.Update(row, dept, notes));
  }
  for (uint32_t i = 0; i < ops; ++i) {
    const uint32_t row = 1 + (2 * i + 1) * stride;
    Stopwatch watch;
    if (Get(ITM_FILE, row) != ErrorCode::kNone || Delete(ITM_FILE) != ErrorCode::kNone) return 1;
    del.ours.push_back(watch.Seconds());
    del.replay.push_back(replay.Run(tracing.Take()));
    del.journal.push_back(journal.Delete(row));
    del.wal.push_back(wal.Delete(row));
  }
  ITM_FILE.Close();
  SetFiles(nullptr);
  SetDataDirectory("");

  std::printf("durable changes on %u records, %u of each, one after another with SQLite's, synchronous=FULL\n",
              base, ops);
  Report("ADD", add);
  Report("PUT", put);
  Report("DELETE", del);
  return 0;
}

}  // namespace
}  // namespace lenslog

int main(int argc, char** argv) {
  if (argc < 2 || argc > 4) {
    std::fprintf(stderr, "usage: bench_durable DIR [BASE] [OPS]\n");
    return 2;
  }
  const uint32_t base = argc > 2 ? uint32_t(std::strtoul(argv[2], nullptr, 10)) : 100000;
  const uint32_t ops = argc > 3 ? uint32_t(std::strtoul(argv[3], nullptr, 10)) : 1000;
  if (base < 2 * ops + 1 || ops == 0) {
    std::fprintf(stderr, "bench_durable: BASE must be more than twice OPS\n");
    return 2;
  }
  return lenslog::Run(argv[1], base, ops);
}
