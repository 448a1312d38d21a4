// The key engine's costs: insertions and searches in a grown tree (the tree
// work alone, on the in-memory files), and BUILD of the department key from
// generated records onto a real file, with the sort area holding everything
// or spilling runs. bench/build_vs_sort.sh sets BUILD against GNU sort.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <cstring>
#include <filesystem>
#include <random>

#include "engine/format/keyfile.h"
#include "engine/ops/build.h"
#include "platform/files.h"

namespace lenslog {
namespace {

constexpr KeyComponentDecl kDeptMake[] = {{kTypeText, 1, 0, 10}, {kTypeText, 4, 55, 15}};
constexpr KeyDecl kByDept = {"ITM:BY_DEPT", 0x30, kDeptMake};
constexpr size_t kRecordLength = 341;

// Record r of the generated file: department "D<r*7919 mod 97>", make
// "M<r*104729 mod 1013>" (the script generates the same lines).
void Generate(uint32_t r, uint8_t* record) {
  std::memset(record, ' ', kRecordLength);
  std::string dept = "D" + std::to_string((uint64_t(r) * 7919) % 97);
  std::string make = "M" + std::to_string((uint64_t(r) * 104729) % 1013);
  std::memcpy(record, dept.data(), dept.size());
  std::memcpy(record + 55, make.data(), make.size());
}

class GeneratedSource : public BuildSource {
 public:
  explicit GeneratedSource(uint32_t slots) : slots_(slots) {}
  uint32_t slots() override { return slots_; }
  Result<bool> Read(uint32_t r, uint8_t* record) override {
    Generate(r, record);
    return true;
  }

 private:
  uint32_t slots_;
};

std::string TempPath(const char* name) {
  return (std::filesystem::temp_directory_path() / ("lenslog_bench_" + std::to_string(::getpid()) + name)).string();
}

void BM_InsertRandomOrder(benchmark::State& state) {
  const uint32_t n = uint32_t(state.range(0));
  std::vector<uint8_t> record(kRecordLength);
  for (auto _ : state) {
    state.PauseTiming();
    auto fs = NewMemFileSystem();
    (void)KeyFile::Create(*fs, "B.K01", kByDept);
    auto kf = std::move(*KeyFile::Open(*fs, "B.K01", kByDept, OpenMode::kReadWrite));
    std::mt19937 rng(1);
    state.ResumeTiming();
    for (uint32_t r = 1; r <= n; ++r) {
      Generate(rng(), record.data());
      benchmark::DoNotOptimize(kf->Insert(r, kf->BuildValue(record.data())));
    }
  }
  state.SetItemsProcessed(int64_t(state.iterations()) * n);
}
BENCHMARK(BM_InsertRandomOrder)->Arg(10000)->Unit(benchmark::kMillisecond);

void BM_SearchGrownTree(benchmark::State& state) {
  auto fs = NewMemFileSystem();
  (void)KeyFile::Create(*fs, "B.K01", kByDept);
  auto kf = std::move(*KeyFile::Open(*fs, "B.K01", kByDept, OpenMode::kReadWrite));
  std::vector<uint8_t> record(kRecordLength);
  for (uint32_t r = 1; r <= 100000; ++r) {
    Generate(r, record.data());
    (void)kf->Insert(r, kf->BuildValue(record.data()));
  }
  uint32_t r = 0;
  for (auto _ : state) {
    Generate(++r, record.data());
    benchmark::DoNotOptimize(kf->Search(kf->BuildValue(record.data())));
  }
  state.SetItemsProcessed(int64_t(state.iterations()));
}
BENCHMARK(BM_SearchGrownTree);

// range(0) records; range(1) entries in the sort area (0: the default).
void BM_Build(benchmark::State& state) {
  const std::string key_path = TempPath(".K01");
  SetSortAreaEntries(size_t(state.range(1)));
  GeneratedSource source(uint32_t(state.range(0)));
  for (auto _ : state) {
    DuplicateReport report(PosixFileSystem(), TempPath(".BLD"));
    benchmark::DoNotOptimize(BuildKeyFile(PosixFileSystem(), key_path, kByDept, kRecordLength, source, report));
  }
  SetSortAreaEntries(0);
  (void)PosixFileSystem().Delete(key_path);
  state.SetItemsProcessed(int64_t(state.iterations()) * state.range(0));
}
BENCHMARK(BM_Build)
    ->Args({100000, 0})
    ->Args({1000000, 0})
    ->Args({1000000, 65536})
    ->Unit(benchmark::kMillisecond)
    ->Iterations(3);

}  // namespace
}  // namespace lenslog
