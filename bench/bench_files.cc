/*
 * Supports benchmarks that run the engine on real files. CountingFiles forwards to the machine's
 * file system and wraps each file it opens in a CountingFile, which adds its reads to a counter
 * shared by all files of the same extension. The sample file is built through the engine on
 * in-memory files and then copied to disk, and PlainRead gives a raw reading time to compare with.
 */
#include "bench/bench_files.h"

#include <filesystem>
#include <utility>
#include <vector>

#include "app/declarations.h"
#include "engine/format/datafile.h"
#include "engine/format/file_names.h"
#include "engine/ops/records.h"
#include "tools/sample/sample_equipment.h"

namespace lenslog {
namespace {

// Returns the part after the last dot with its case unchanged, so counts must be asked for as
// "DAT", not "dat" or ".DAT".
std::string Extension(const std::string& path) {
  const size_t dot = path.rfind('.');
  return dot == std::string::npos ? "" : path.substr(dot + 1);
}

// Owns the wrapped file but only refers to its counter, so the CountingFiles that made it must
// outlive it. The counter is chosen at opening, so a later rename does not move the counts.
class CountingFile final : public File {
 public:
  CountingFile(std::unique_ptr<File> file, ReadCount& count, bool commits)
      : file_(std::move(file)), count_(count), commits_(commits) {}

  Result<size_t> Read(uint64_t offset, void* buf, size_t n) override {
    // A failed read still counts as a call; bytes are added only on success, by the amount
    // actually read.
    ++count_.calls;
    Result<size_t> got = file_->Read(offset, buf, n);
    if (got.ok()) count_.bytes += *got;
    return got;
  }
  Status Write(uint64_t offset, const void* buf, size_t n) override { return file_->Write(offset, buf, n); }
  Result<uint64_t> Size() override { return file_->Size(); }
  Status Truncate(uint64_t size) override { return file_->Truncate(size); }
  Status Sync() override { return commits_ ? file_->Sync() : Status(); }
  bool SyncsOnAnyThread() const override { return commits_ && file_->SyncsOnAnyThread(); }
  const std::string& path() const override { return file_->path(); }

 private:
  std::unique_ptr<File> file_;
  ReadCount& count_;  // a node of the map: stays where it is
  bool commits_;
};

}  // namespace

Result<std::unique_ptr<File>> CountingFiles::Wrap(Result<std::unique_ptr<File>> file) {
  if (!file.ok()) return file;
  // The path has to be read before the file is moved away on the next line. The first file of an
  // extension creates its counter at zero.
  ReadCount& count = reads_[Extension((*file)->path())];
  return std::unique_ptr<File>(std::make_unique<CountingFile>(std::move(*file), count, commits_));
}

Result<std::unique_ptr<File>> CountingFiles::Open(const std::string& path, OpenMode mode) {
  return Wrap(PosixFileSystem().Open(path, mode));
}
Result<std::unique_ptr<File>> CountingFiles::Create(const std::string& path) {
  return Wrap(PosixFileSystem().Create(path));
}
Result<std::unique_ptr<File>> CountingFiles::OpenAppend(const std::string& path) {
  return Wrap(PosixFileSystem().OpenAppend(path));
}
Status CountingFiles::Delete(const std::string& path) { return PosixFileSystem().Delete(path); }
Status CountingFiles::Rename(const std::string& from, const std::string& to) {
  return PosixFileSystem().Rename(from, to);
}
bool CountingFiles::Exists(const std::string& path) { return PosixFileSystem().Exists(path); }
Status CountingFiles::SyncDir(const std::string& dir) { return commits_ ? PosixFileSystem().SyncDir(dir) : Status(); }

ReadCount CountingFiles::ReadsOf(const std::string& extension) const {
  const auto it = reads_.find(extension);
  return it == reads_.end() ? ReadCount{} : it->second;
}

std::string AbsoluteDirectory(const std::string& dir) { return std::filesystem::absolute(dir).string(); }

std::string MakeSampleEquipment(const std::string& dir, uint32_t records) {
  const std::unique_ptr<FileSystem> memory = NewMemFileSystem();
  // The in-memory layer must be set before the DataFile is constructed, since the constructor
  // takes the current Files().
  SetFiles(memory.get());
  SetDataDirectory(dir);
  DataFile file(kEquipmentDecl, Files(), CurrentClock());
  (void)Create(file);
  SampleEquipment sample;
  for (uint32_t r = 1; r <= records; ++r) {
    sample.Next(ITM, ITM_NOTES);
    (void)Add(file);
  }
  const std::string path = file.path();
  // Closed before the copy so that the engine is finished with the files when their bytes are
  // read.
  file.Close();
  // Memory and disk use the same full names, so the path returned also names the copy. A file that
  // cannot be opened or created is skipped.
  for (const char* extension : {".DAT", ".MEM", ".K01", ".K02", ".K03"}) {
    const std::string name = dir + "/LENSLG" + extension;
    auto from = memory->Open(name, OpenMode::kReadOnly);
    auto to = PosixFileSystem().Create(name);
    if (!from.ok() || !to.ok()) continue;
    std::vector<uint8_t> bytes(size_t(*(*from)->Size()));
    (void)(*from)->Read(0, bytes.data(), bytes.size());
    (void)(*to)->Write(0, bytes.data(), bytes.size());
  }
  // The in-memory layer is destroyed on return, so the global setting must stop pointing to it
  // first.
  SetFiles(nullptr);
  return path;
}

std::string SampleFile(const std::string& dir, uint32_t records) {
  std::filesystem::create_directories(dir);
  SetDataDirectory(dir);
  {
    // The inner block ends this DataFile before MakeSampleEquipment writes the same files anew.
    DataFile file(kEquipmentDecl, Files(), CurrentClock());
    // The record count alone decides reuse: a directory with 500 records is rebuilt when 1000 are
    // asked for. Open is tried only when the data file exists.
    if (std::filesystem::exists(dir + "/LENSLG.DAT") && Open(file) == ErrorCode::kNone && Records(file) == records) {
      return file.path();
    }
  }
  return MakeSampleEquipment(dir, records);
}

// Goes straight to the machine's files, so these reads appear in no CountingFiles. Opening and
// allocating come before the stopwatch starts. A file that cannot be opened gives 0, which a
// caller must not divide by.
double PlainRead(const std::string& path) {
  auto file = PosixFileSystem().Open(path, OpenMode::kReadOnly);
  if (!file.ok()) return 0;
  std::vector<uint8_t> block(64 * 1024);
  const Stopwatch watch;
  uint64_t offset = 0;
  for (;;) {
    Result<size_t> got = (*file)->Read(offset, block.data(), block.size());
    // A read of zero bytes marks the end: 100000 bytes take reads of 65536 and 34464, then an
    // empty one, if no read comes up short. A failed read also stops the loop, and the time so far
    // is returned.
    if (!got.ok() || *got == 0) break;
    offset += *got;
  }
  return watch.Seconds();
}

}  // namespace lenslog
