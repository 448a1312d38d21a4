// The engine's bulk work against its peers, on the same generated records in
// one run: BUILD of the three equipment keys against SQLite's CREATE INDEX
// of the same three indexes, BUILD with a 1 MB sort area (its key files kept
// for comparing), PACK after deleting every tenth record against SQLite's
// DELETE and VACUUM, and BUILD from memory (the sort and the tree, no data
// file) with the key lines that GNU sort gets in bench/peers.sh.
//
//   bench_peers RECORDS DIR
//
// Prints "name seconds" lines, then each pair with its ratio.
#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "app/declarations.h"
#include "base/decimal.h"
#include "bench/bench_files.h"
#include "bench/sqlite_items.h"
#include "engine/format/datafile.h"
#include "engine/format/file_names.h"
#include "engine/ops/build.h"
#include "engine/ops/pack.h"
#include "engine/ops/records.h"
#include "platform/files.h"
#include "tools/sample/sample_equipment.h"

namespace lenslog {
namespace {

namespace fs = std::filesystem;

constexpr const char* kKeyFiles[] = {"LENSLG.K01", "LENSLG.K02", "LENSLG.K03"};
constexpr size_t kOneMegabyte = size_t(1) << 20;

std::string Upper(std::string s) {
  for (char& c : s) c = char(std::toupper(uint8_t(c)));
  return s;
}

void Print(const char* name, double seconds) { std::printf("%s %.3f\n", name, seconds); }

void Pair(const char* what, double ours, const char* peer_name, double peer) {
  std::printf("  %-34s %8.3f s   %-28s %8.3f s   ratio %.2f\n", what, ours, peer_name, peer, ours / peer);
}

// The same records as the equipment file, rowid = record number; also the
// key lines for GNU sort (upper-cased key fields and the record number).
double LoadSqlite(Sqlite& db, uint32_t records, const std::string& lines_dir) {
  std::ofstream lines[3] = {std::ofstream(lines_dir + "/by_dept"), std::ofstream(lines_dir + "/by_make"),
                            std::ofstream(lines_dir + "/by_vender")};
  char number[16];
  return LoadSampleItems(db, records, [&](uint32_t r) {
    std::snprintf(number, sizeof number, "%010u\n", r);
    lines[0] << Upper(std::string(ITM.DEPT, sizeof ITM.DEPT) + std::string(ITM.MAKE, sizeof ITM.MAKE)) << number;
    lines[1] << Upper(std::string(ITM.MAKE, sizeof ITM.MAKE) + std::string(ITM.MODEL, sizeof ITM.MODEL)) << number;
    lines[2] << Upper(std::string(ITM.VENDER, sizeof ITM.VENDER)) << number;
  });
}

double CreateIndexes(Sqlite& db) {
  const Stopwatch watch;
  db.Exec("CREATE INDEX by_dept ON items(upper(DEPT), upper(MAKE))");
  db.Exec("CREATE INDEX by_make ON items(upper(MAKE), upper(MODEL))");
  db.Exec("CREATE INDEX by_vender ON items(upper(VENDER))");
  return watch.Seconds();
}

double BuildAll() {
  DataFile file(kEquipmentDecl, Files(), CurrentClock());
  const Stopwatch watch;
  const ErrorCode code = Build(file);
  const double seconds = watch.Seconds();
  if (code != ErrorCode::kNone) std::fprintf(stderr, "BUILD ended with %u\n", Number(code));
  file.Close();
  return seconds;
}

void CopyKeyFiles(const std::string& from, const std::string& to) {
  fs::create_directories(to);
  for (const char* name : kKeyFiles) fs::copy_file(from + "/" + name, to + "/" + name, fs::copy_options::overwrite_existing);
}

// Every tenth record deleted, through DELETE without commits (not timed).
void DeleteTenth(const std::string& dir, uint32_t records) {
  CountingFiles quick(/*commits=*/false);
  SetFiles(&quick);
  SetDataDirectory(dir);
  DataFile file(kEquipmentDecl, Files(), CurrentClock());
  for (uint32_t r = 10; r <= records; r += 10) {
    if (Get(file, r) == ErrorCode::kNone) (void)Delete(file);
  }
  file.Close();
  SetFiles(nullptr);
}

double PackFile() {
  DataFile file(kEquipmentDecl, Files(), CurrentClock());
  const Stopwatch watch;
  const ErrorCode code = Pack(file);
  const double seconds = watch.Seconds();
  if (code != ErrorCode::kNone) std::fprintf(stderr, "PACK ended with %u\n", Number(code));
  file.Close();
  return seconds;
}

// The records of a data file, read once into memory.
class MemorySource final : public BuildSource {
 public:
  explicit MemorySource(uint32_t records) : records_(records) {
    SampleEquipment sample;
    data_.resize(size_t(records) * sizeof(ItmRecord));
    for (uint32_t r = 0; r < records; ++r) {
      sample.Next(ITM, ITM_NOTES);
      std::memcpy(&data_[size_t(r) * sizeof(ItmRecord)], &ITM, sizeof(ItmRecord));
    }
  }
  uint32_t slots() override { return records_; }
  Result<bool> Read(uint32_t r, uint8_t* record) override {
    std::memcpy(record, &data_[size_t(r - 1) * sizeof(ItmRecord)], sizeof(ItmRecord));
    return true;
  }

 private:
  uint32_t records_;
  std::vector<uint8_t> data_;
};

double BuildFromMemory(MemorySource& source, const std::string& dir, size_t key) {
  const std::string path = dir + "/memory.K0" + std::to_string(key + 1);
  DuplicateReport report(PosixFileSystem(), dir + "/memory.BLD");
  const Stopwatch watch;
  (void)BuildKeyFile(PosixFileSystem(), path, kEquipmentDecl.keys[key], sizeof(ItmRecord), source, report);
  const double seconds = watch.Seconds();
  (void)PosixFileSystem().Delete(path);
  return seconds;
}

int Run(uint32_t records, const std::string& dir) {
  const std::string data_dir = dir + "/lenslog";
  fs::create_directories(data_dir);
  SetDataDirectory(data_dir);
  const Stopwatch make_watch;
  MakeSampleEquipment(data_dir, records);
  Print("make_lenslog", make_watch.Seconds());
  Sqlite db(dir + "/items.sqlite");
  Print("load_sqlite", LoadSqlite(db, records, dir));

  const double build = BuildAll();
  Print("build", build);
  const double create_index = CreateIndexes(db);
  Print("create_index", create_index);

  CopyKeyFiles(data_dir, dir + "/full_sort_area");
  size_t widest = 0;
  for (const KeyDecl& k : kEquipmentDecl.keys) widest = std::max<size_t>(widest, k.length());
  SetSortAreaEntries(kOneMegabyte / (sizeof(uint32_t) + widest));
  const double build_small = BuildAll();
  SetSortAreaEntries(0);
  Print("build_1mb", build_small);
  CopyKeyFiles(data_dir, dir + "/small_sort_area");

  double memory_build = 0;
  {
    MemorySource source(records);
    for (size_t k = 0; k < kEquipmentDecl.keys.size(); ++k) {
      const double s = BuildFromMemory(source, dir, k);
      std::printf("build_memory_k%zu %.3f\n", k + 1, s);
      memory_build += s;
    }
  }
  Print("build_memory", memory_build);

  DeleteTenth(data_dir, records);
  const double pack = PackFile();
  Print("pack", pack);
  Stopwatch delete_watch;
  db.Exec("DELETE FROM items WHERE rowid % 10 = 0");
  const double sql_delete = delete_watch.Seconds();
  Print("sqlite_delete", sql_delete);
  const Stopwatch vacuum_watch;
  db.Exec("VACUUM");
  const double vacuum = vacuum_watch.Seconds();
  Print("vacuum", vacuum);

  std::printf("\n%u records\n", records);
  Pair("BUILD of the three keys", build, "SQLite CREATE INDEX x3", create_index);
  Pair("BUILD, 1 MB sort area", build_small, "SQLite CREATE INDEX x3", create_index);
  Pair("PACK (10 % deleted)", pack, "SQLite VACUUM", vacuum);
  Pair("PACK (10 % deleted)", pack, "SQLite DELETE + VACUUM", sql_delete + vacuum);
  std::printf("  goal: PACK / VACUUM <= 1.00 (%s)\n", pack <= vacuum ? "met" : "NOT met");
  SetDataDirectory("");
  return 0;
}

}  // namespace
}  // namespace lenslog

int main(int argc, char** argv) {
  if (argc != 3) {
    std::fprintf(stderr, "usage: bench_peers RECORDS DIR\n");
    return 2;
  }
  return lenslog::Run(uint32_t(std::strtoul(argv[1], nullptr, 10)), lenslog::AbsoluteDirectory(argv[2]));
}
