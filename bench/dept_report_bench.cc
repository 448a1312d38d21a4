// The department report of n sample records to the text file DEPT.TXT,
// against a plain sequential write of a file of the same size, in the same
// run. The equipment file is made in memory, so that only the listing is
// measured: the walk in key order, the sections and their writes, and the
// sync of the file on close (bench_report's BM_SyncAfterEverySection shows
// what a sync after every section would cost instead). The sizes stop at
// 100,000 records: adding a million records one by one to make the file
// takes far longer than the listing.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <filesystem>
#include <map>

#include "app/declarations.h"
#include "app/reports.h"
#include "engine/format/datafile.h"
#include "engine/format/file_names.h"
#include "engine/ops/records.h"
#include "platform/files.h"
#include "report/report.h"
#include "tools/sample/sample_equipment.h"

namespace lenslog {
namespace {

namespace fs = std::filesystem;

// "/data/..." in memory, everything else on the disk.
class SplitFileSystem final : public FileSystem {
 public:
  FileSystem& For(const std::string& path) {
    return path.rfind("/data/", 0) == 0 ? *memory_ : PosixFileSystem();
  }
  Result<std::unique_ptr<File>> Open(const std::string& path, OpenMode mode) override {
    return For(path).Open(path, mode);
  }
  Result<std::unique_ptr<File>> Create(const std::string& path) override {
    return For(path).Create(path);
  }
  Result<std::unique_ptr<File>> OpenAppend(const std::string& path) override {
    return For(path).OpenAppend(path);
  }
  Status Delete(const std::string& path) override { return For(path).Delete(path); }
  Status Rename(const std::string& from, const std::string& to) override {
    return For(from).Rename(from, to);
  }
  bool Exists(const std::string& path) override { return For(path).Exists(path); }
  Status SyncDir(const std::string& dir) override { return For(dir + "/").SyncDir(dir); }

 private:
  std::unique_ptr<FileSystem> memory_ = NewMemFileSystem();
};

// The equipment file with n sample records, made once per n; the process
// works in a scratch directory, where DEPT.TXT is written.
void UseSampleFile(int64_t n) {
  static SplitFileSystem files;
  static int64_t made = -1;
  static const fs::path scratch = [] {
    fs::path dir = fs::temp_directory_path() / ("lenslog_report_bench_" + std::to_string(::getpid()));
    fs::create_directories(dir);
    fs::current_path(dir);
    return dir;
  }();
  (void)scratch;
  if (made == n) return;
  SetFiles(&files);
  SetDataDirectory("/data");
  ITM_FILE.Close();
  for (const char* ext : {"DAT", "K01", "K02", "K03", "MEM"}) {
    (void)files.Delete(std::string("/data/LENSLG.") + ext);
  }
  (void)Create(ITM_FILE);
  SampleEquipment sample;
  for (int64_t i = 0; i < n; ++i) {
    sample.Next(ITM, ITM_NOTES);
    (void)Add(ITM_FILE);
  }
  made = n;
}

uint64_t ReportSize() { return fs::file_size("DEPT.TXT"); }

void BM_DeptReportToTextFile(benchmark::State& state) {
  UseSampleFile(state.range(0));
  for (auto _ : state) REPORT_DT();
  state.counters["bytes"] = double(ReportSize());
  state.SetBytesProcessed(int64_t(state.iterations() * ReportSize()));
}

// The same number of bytes in 64 KiB writes, synced once.
void BM_PlainWriteOfTheSameSize(benchmark::State& state) {
  UseSampleFile(state.range(0));
  REPORT_DT();
  const uint64_t size = ReportSize();
  const std::string chunk(65536, 'x');
  for (auto _ : state) {
    auto file = PosixFileSystem().Create("plain.txt");
    for (uint64_t at = 0; at < size; at += chunk.size()) {
      (void)(*file)->Write(at, chunk.data(), std::min<uint64_t>(chunk.size(), size - at));
    }
    (void)(*file)->Sync();
  }
  state.SetBytesProcessed(int64_t(state.iterations() * size));
}

BENCHMARK(BM_DeptReportToTextFile)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PlainWriteOfTheSameSize)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace lenslog
