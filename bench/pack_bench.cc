// PACK of the equipment file on real files: N sample records with their
// notes, every tenth record deleted (so the memo file has free blocks and is
// compacted too), packed and its three keys rebuilt. The files are made once
// per N in memory and written out before every run. The peer figure is
// SQLite's DELETE of 10 % and VACUUM (shared/notes/performance.md).
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <filesystem>
#include <map>

#include "app/declarations.h"
#include "engine/format/datafile.h"
#include "engine/format/file_names.h"
#include "engine/ops/pack.h"
#include "engine/ops/records.h"
#include "platform/files.h"
#include "tools/sample/sample_equipment.h"

namespace lenslog {
namespace {

using FileBytes = std::map<std::string, std::vector<uint8_t>>;  // by file name

std::vector<uint8_t> ReadAll(FileSystem& fs, const std::string& path) {
  auto file = fs.Open(path, OpenMode::kReadOnly);
  std::vector<uint8_t> bytes(file.ok() ? size_t(*(*file)->Size()) : 0);
  if (file.ok()) (void)(*file)->Read(0, bytes.data(), bytes.size());
  return bytes;
}

FileBytes MakeFiles(uint32_t n) {
  auto fs = NewMemFileSystem();
  SetFiles(fs.get());
  SetDataDirectory("/bench");
  FileBytes files;
  {
    DataFile df(kEquipmentDecl, Files(), CurrentClock());
    (void)Create(df);
    SampleEquipment sample;
    for (uint32_t r = 1; r <= n; ++r) {
      sample.Next(ITM, ITM_NOTES);
      (void)Add(df);
    }
    for (uint32_t r = 10; r <= n; r += 10) {
      if (Get(df, r) == ErrorCode::kNone) (void)Delete(df);
    }
  }
  for (const char* name : {"LENSLG.DAT", "LENSLG.MEM", "LENSLG.K01", "LENSLG.K02", "LENSLG.K03"}) {
    files[name] = ReadAll(*fs, std::string("/bench/") + name);
  }
  SetFiles(nullptr);
  return files;
}

void WriteAll(const std::string& dir, const FileBytes& files) {
  for (const auto& [name, bytes] : files) {
    auto file = Files().Create(dir + "/" + name);
    if (file.ok()) (void)(*file)->Write(0, bytes.data(), bytes.size());
  }
}

void BM_Pack(benchmark::State& state) {
  const FileBytes files = MakeFiles(uint32_t(state.range(0)));
  const std::string dir =
      (std::filesystem::temp_directory_path() / ("lenslog_pack_" + std::to_string(::getpid()))).string();
  std::filesystem::create_directories(dir);
  SetDataDirectory(dir);
  for (auto _ : state) {
    state.PauseTiming();
    WriteAll(dir, files);
    DataFile df(kEquipmentDecl, Files(), CurrentClock());
    state.ResumeTiming();
    benchmark::DoNotOptimize(Pack(df));
    state.PauseTiming();
    df.Close();
    state.ResumeTiming();
  }
  SetDataDirectory("");
  std::filesystem::remove_all(dir);
  state.counters["records"] = double(state.range(0));
}

BENCHMARK(BM_Pack)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond)->Iterations(3);

}  // namespace
}  // namespace lenslog
