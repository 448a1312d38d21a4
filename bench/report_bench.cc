// A listing of one-line sections through the report engine (a write per
// section, the disk synced on close) against the same bytes written to the
// file at once, and against a sync of the disk after every section: the
// price of writing every section as it is printed, and what making each one
// durable at once would cost.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <array>
#include <filesystem>

#include "platform/files.h"
#include "report/report.h"

namespace lenslog {
namespace {

constexpr int kPageLength = 52;

std::string_view BenchDevice() {
  static const std::string path =
      (std::filesystem::temp_directory_path() / ("lenslog_bench_" + std::to_string(::getpid()) +
                                                 ".txt"))
          .string();
  return path;
}

const SectionDecl kDetail{std::string(77, 'x') + "\r\n\r", 1, {}};
const SectionDecl kFooter{"\r\n\n\r\f\r", 2, {}};
const SectionDecl kHeader{std::string(79, '=') + "\r\n\r", 1, {}};

void BM_ReportWritesEverySection(benchmark::State& state) {
  int16_t line = 0, page = 0;
  ReportDecl decl{&line, &page, BenchDevice, kPageLength, &kHeader, &kFooter};
  for (auto _ : state) {
    Report report(decl);
    Section detail(kDetail);
    for (int64_t i = 0; i < state.range(0); ++i) report.Print(detail);
    report.Close();
  }
  state.SetItemsProcessed(state.iterations() * state.range(0));
  std::filesystem::remove(std::string(BenchDevice()));
}

void BM_SameBytesWrittenAtOnce(benchmark::State& state) {
  std::string bytes;
  for (int64_t i = 0; i < state.range(0); ++i) bytes += kDetail.text;
  for (auto _ : state) {
    auto file = Files().Create(std::string(BenchDevice()));
    (void)(*file)->Write(0, bytes.data(), bytes.size());
    (void)(*file)->Sync();
  }
  state.SetItemsProcessed(state.iterations() * state.range(0));
  std::filesystem::remove(std::string(BenchDevice()));
}

void BM_SyncAfterEverySection(benchmark::State& state) {
  for (auto _ : state) {
    auto file = Files().Create(std::string(BenchDevice()));
    uint64_t at = 0;
    for (int64_t i = 0; i < state.range(0); ++i) {
      (void)(*file)->Write(at, kDetail.text.data(), kDetail.text.size());
      (void)(*file)->Sync();
      at += kDetail.text.size();
    }
  }
  state.SetItemsProcessed(state.iterations() * state.range(0));
  std::filesystem::remove(std::string(BenchDevice()));
}

BENCHMARK(BM_ReportWritesEverySection)->Arg(1000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SameBytesWrittenAtOnce)->Arg(1000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SyncAfterEverySection)->Arg(1000)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace lenslog
