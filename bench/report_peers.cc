// Makes the files bench/report_peers.sh times the department report on:
// the equipment file of RECORDS sample records (the fixed seed) in
// DIR/lenslog, and the same records in DIR/items.sqlite with the index that
// orders them as the report's key does.
//
//   bench_report_peers RECORDS DIR
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "bench/bench_files.h"
#include "bench/sqlite_items.h"

int main(int argc, char** argv) {
  if (argc != 3) {
    std::fprintf(stderr, "usage: bench_report_peers RECORDS DIR\n");
    return 2;
  }
  const auto records = uint32_t(std::strtoul(argv[1], nullptr, 10));
  const std::string dir = std::filesystem::absolute(argv[2]).lexically_normal().string();
  std::filesystem::create_directories(dir + "/lenslog");
  lenslog::MakeSampleEquipment(dir + "/lenslog", records);
  lenslog::Sqlite db(dir + "/items.sqlite");
  lenslog::LoadSampleItems(db, records);
  db.Exec("CREATE INDEX by_dept ON items(upper(DEPT), upper(MAKE))");
  return 0;
}
