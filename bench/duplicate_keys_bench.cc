// The record statements on keys with many duplicate values: ADD, DELETE, GET
// by key and a walk in key order over n sample records (few departments,
// makes and vendors, so that every key value has hundreds or thousands of
// entries), each with the key search shortcuts on (1) and off (0). Besides
// the time per operation, node_reads is the key nodes read from the files
// per operation (for the walk: per record). The files are in memory, so
// that the key work is measured rather than the commits.
#include <benchmark/benchmark.h>

#include <memory>

#include "app/declarations.h"
#include "engine/format/datafile.h"
#include "engine/format/file_names.h"
#include "engine/ops/records.h"
#include "engine/ops/sequence.h"
#include "platform/files.h"
#include "tools/sample/sample_equipment.h"

namespace lenslog {
namespace {

// The equipment file with n sample records, made once per n.
void UseSampleFile(int64_t n) {
  static std::unique_ptr<FileSystem> files;
  static int64_t made = -1;
  if (made == n) return;
  ITM_FILE.Close();
  files = NewMemFileSystem();
  SetFiles(files.get());
  SetDataDirectory("/data");
  (void)Create(ITM_FILE);
  SampleEquipment sample;
  for (int64_t i = 0; i < n; ++i) {
    sample.Next(ITM, ITM_NOTES);
    (void)Add(ITM_FILE);
  }
  made = n;
}

void UseShortcuts(bool on) {
  for (size_t k = 0; k < ITM_FILE.key_count(); ++k) ITM_FILE.key(k).SetSearchShortcuts(on);
}

uint64_t NodeReads() {
  uint64_t reads = 0;
  for (size_t k = 0; k < ITM_FILE.key_count(); ++k) reads += ITM_FILE.key(k).node_reads();
  return reads;
}

// range(0) records, range(1) shortcuts on or off.
void Prepare(const benchmark::State& state) {
  UseSampleFile(state.range(0));
  UseShortcuts(state.range(1) != 0);
}

void ReportReads(benchmark::State& state, uint64_t reads, int64_t operations) {
  state.counters["node_reads"] = double(reads) / double(operations);
}

void BM_Add(benchmark::State& state) {
  Prepare(state);
  SampleEquipment sample(7);
  const uint64_t before = NodeReads();
  for (auto _ : state) {
    sample.Next(ITM, ITM_NOTES);
    if (Add(ITM_FILE) != ErrorCode::kNone) state.SkipWithError("ADD failed");
  }
  ReportReads(state, NodeReads() - before, int64_t(state.iterations()));
}

// GET by value on the vendor key: the first record of a vendor.
void BM_GetByKey(benchmark::State& state) {
  Prepare(state);
  SampleEquipment sample;
  const uint64_t before = NodeReads();
  for (auto _ : state) {
    sample.Next(ITM, ITM_NOTES);
    if (GetByKey(ITM_FILE, BY_VENDER) != ErrorCode::kNone) state.SkipWithError("GET failed");
  }
  ReportReads(state, NodeReads() - before, int64_t(state.iterations()));
}

void BM_KeyOrderWalk(benchmark::State& state) {
  Prepare(state);
  const uint64_t before = NodeReads();
  int64_t records = 0;
  for (auto _ : state) {
    (void)SetKey(ITM_FILE, BY_DEPT);
    while (Next(ITM_FILE) == ErrorCode::kNone) ++records;
  }
  state.SetItemsProcessed(records);
  ReportReads(state, NodeReads() - before, records);
}

// DELETE of records spread over the file (each GET by number first).
void BM_Delete(benchmark::State& state) {
  Prepare(state);
  const uint32_t slots = uint32_t(state.range(0));
  uint32_t r = uint32_t(state.range(1)) * 7;
  const uint64_t before = NodeReads();
  for (auto _ : state) {
    r = (r + 7919) % slots + 1;
    if (Get(ITM_FILE, r) != ErrorCode::kNone) continue;
    if (Delete(ITM_FILE) != ErrorCode::kNone) state.SkipWithError("DELETE failed");
  }
  ReportReads(state, NodeReads() - before, int64_t(state.iterations()));
}

void Sizes(benchmark::internal::Benchmark* b) {
  for (int64_t n : {10000, 100000}) {
    for (int64_t shortcuts : {0, 1}) b->Args({n, shortcuts});
  }
  b->ArgNames({"records", "shortcuts"});
}

BENCHMARK(BM_Add)->Apply(Sizes)->Iterations(500)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_GetByKey)->Apply(Sizes)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_KeyOrderWalk)->Apply(Sizes)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Delete)->Apply(Sizes)->Iterations(500)->Unit(benchmark::kMicrosecond);

}  // namespace
}  // namespace lenslog
