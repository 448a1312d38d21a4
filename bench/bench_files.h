// What the benchmarks that run the engine on real files share: a files
// layer over the machine's own that counts the reads of each file and can
// leave out the commits (for untimed preparation), the sample equipment file
// itself, and a stopwatch.
#pragma once

#include <chrono>
#include <cstdint>
#include <map>
#include <memory>
#include <string>

#include "platform/files.h"

namespace lenslog {

// A data directory named on a benchmark's command line, made absolute: the
// engine takes its files' names from the data directory while the sample is
// written from where the benchmark started, and both must name one place.
std::string AbsoluteDirectory(const std::string& dir);

// Reads of one file: calls and bytes.
struct ReadCount {
  uint64_t calls = 0;
  uint64_t bytes = 0;
};

// Passes every call to the machine's files, counting the reads by file
// extension ("DAT", "K01", ...). With commits off, Sync and SyncDir do
// nothing: the files are the same, only not durable until the kernel writes
// them.
class CountingFiles final : public FileSystem {
 public:
  explicit CountingFiles(bool commits = true) : commits_(commits) {}

  Result<std::unique_ptr<File>> Open(const std::string& path, OpenMode mode) override;
  Result<std::unique_ptr<File>> Create(const std::string& path) override;
  Result<std::unique_ptr<File>> OpenAppend(const std::string& path) override;
  Status Delete(const std::string& path) override;
  Status Rename(const std::string& from, const std::string& to) override;
  bool Exists(const std::string& path) override;
  Status SyncDir(const std::string& dir) override;

  // The reads since the last Reset, by extension.
  const std::map<std::string, ReadCount>& reads() const { return reads_; }
  ReadCount ReadsOf(const std::string& extension) const;
  void Reset() {
    for (auto& [extension, count] : reads_) count = {};  // open files count into these
  }

 private:
  Result<std::unique_ptr<File>> Wrap(Result<std::unique_ptr<File>> file);

  bool commits_;
  std::map<std::string, ReadCount> reads_;
};

// Writes the equipment file of `records` sample records (the fixed seed)
// with its notes and its three keys into `dir`: every record goes through
// ADD on the in-memory files, which then are written out whole, so that a
// million records take seconds rather than a million commits. Returns the
// data file's path.
std::string MakeSampleEquipment(const std::string& dir, uint32_t records);

// The sample equipment file of `records` records in `dir`, made unless the
// directory holds one of that size already; returns its path.
std::string SampleFile(const std::string& dir, uint32_t records);

// Seconds a plain read of the file from start to end in 64 KB blocks takes.
double PlainRead(const std::string& path);

// Seconds on a steady clock since it was made.
class Stopwatch {
 public:
  double Seconds() const { return std::chrono::duration<double>(std::chrono::steady_clock::now() - start_).count(); }

 private:
  std::chrono::steady_clock::time_point start_ = std::chrono::steady_clock::now();
};

}  // namespace lenslog
