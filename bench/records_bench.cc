// The record statements on the machine's own files: a durable ADD (record,
// header, three key entries and the notes, each file committed; its floor,
// the replay of its own writes and commits, and SQLite beside it are in
// bench_durable), a browse page (SET on a value
// and ten NEXT in key order), and a walk over every record in file order with
// and without the read-ahead buffer.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <cstring>
#include <filesystem>
#include <string>

#include "app/declarations.h"
#include "base/decimal.h"
#include "engine/format/file_names.h"
#include "engine/ops/memory_aids.h"
#include "engine/ops/records.h"
#include "engine/ops/sequence.h"
#include "platform/fault_files.h"
#include "platform/files.h"

namespace lenslog {
namespace {

void SetText(char* field, size_t width, const std::string& text) {
  std::memset(field, ' ', width);
  std::memcpy(field, text.data(), std::min(width, text.size()));
}

void FillRecord(uint32_t r) {
  Clear(ITM_FILE);
  SetText(ITM.DEPT, sizeof ITM.DEPT, "D" + std::to_string((uint64_t(r) * 7919) % 97));
  SetText(ITM.MAKE, sizeof ITM.MAKE, "M" + std::to_string((uint64_t(r) * 104729) % 1013));
  SetText(ITM.VENDER, sizeof ITM.VENDER, "V" + std::to_string(r % 211));
  (void)PackDecimal(Decimal::FromCents(r * 199), ITM.COST);
  SetText(ITM_NOTES, sizeof ITM_NOTES, "serviced " + std::to_string(r));
}

// A scratch directory holding a fresh equipment file for the benchmark.
class ScratchFile {
 public:
  ScratchFile() {
    dir_ = std::filesystem::temp_directory_path() /
           ("lenslog_records_bench_" + std::to_string(::getpid()));
    std::filesystem::create_directories(dir_);
    SetDataDirectory(dir_.string());
    (void)Create(ITM_FILE);
  }
  ~ScratchFile() {
    ITM_FILE.Close();
    SetDataDirectory("");
    std::filesystem::remove_all(dir_);
  }
  void AddRecords(uint32_t n) {
    for (uint32_t r = 1; r <= n; ++r) {
      FillRecord(r);
      (void)Add(ITM_FILE);
    }
  }

 private:
  std::filesystem::path dir_;
};

void BM_DurableAdd(benchmark::State& state) {
  ScratchFile scratch;
  uint32_t r = 0;
  for (auto _ : state) {
    state.PauseTiming();
    FillRecord(++r);
    state.ResumeTiming();
    if (Add(ITM_FILE) != ErrorCode::kNone) state.SkipWithError("ADD failed");
  }
}
BENCHMARK(BM_DurableAdd)->Unit(benchmark::kMicrosecond)->Iterations(2000);

// The commits (syncs) and other file operations of one ADD, PUT and DELETE
// of a record with notes, counted on the fault-injecting files; the time is
// of no interest here, the counters are.
void BM_FileOperationsPerStatement(benchmark::State& state) {
  FaultFileSystem fs;
  SetFiles(&fs);
  SetDataDirectory("/data");
  (void)Create(ITM_FILE);
  uint64_t syncs[3] = {}, operations[3] = {};
  uint32_t r = 0;
  auto count = [&](int statement, auto&& run) {
    const uint64_t s0 = fs.operations(FaultOp::kSync), o0 = fs.operations();
    run();
    syncs[statement] += fs.operations(FaultOp::kSync) - s0;
    operations[statement] += fs.operations() - o0;
  };
  for (auto _ : state) {
    FillRecord(++r);
    count(0, [] { (void)Add(ITM_FILE); });
    SetText(ITM.DEPT, sizeof ITM.DEPT, "CHANGED");
    SetText(ITM_NOTES, sizeof ITM_NOTES, "changed notes");
    count(1, [] { (void)Put(ITM_FILE); });
    count(2, [] { (void)Delete(ITM_FILE); });
  }
  const double n = double(state.iterations());
  state.counters["add_syncs"] = double(syncs[0]) / n;
  state.counters["put_syncs"] = double(syncs[1]) / n;
  state.counters["delete_syncs"] = double(syncs[2]) / n;
  state.counters["add_ops"] = double(operations[0]) / n;
  state.counters["put_ops"] = double(operations[1]) / n;
  state.counters["delete_ops"] = double(operations[2]) / n;
  ITM_FILE.Close();
  SetDataDirectory("");
  SetFiles(nullptr);
}
BENCHMARK(BM_FileOperationsPerStatement)->Iterations(200);

void BM_BrowsePage(benchmark::State& state) {
  ScratchFile scratch;
  scratch.AddRecords(uint32_t(state.range(0)));
  uint32_t r = 0;
  for (auto _ : state) {
    FillRecord(++r);
    (void)SetKeyValue(ITM_FILE, BY_DEPT);
    for (int i = 0; i < 10 && Next(ITM_FILE) == ErrorCode::kNone; ++i) {
    }
  }
}
BENCHMARK(BM_BrowsePage)->Arg(5000)->Unit(benchmark::kMicrosecond);

void BM_FileOrderWalk(benchmark::State& state) {
  ScratchFile scratch;
  scratch.AddRecords(uint32_t(state.range(0)));
  if (state.range(1) != 0) Buffer(ITM_FILE, 0.25);
  for (auto _ : state) {
    int64_t cents = 0;
    (void)Set(ITM_FILE);
    while (Next(ITM_FILE) == ErrorCode::kNone) cents += UnpackDecimal(ITM.COST, 2).ToCents();
    benchmark::DoNotOptimize(cents);
  }
  state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_FileOrderWalk)->Args({5000, 0})->Args({5000, 1})->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace lenslog
