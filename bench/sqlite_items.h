// The sample records as SQLite holds them for the benchmarks that set it
// beside the engine: a table `items` with every field of the equipment
// record (text without trailing blanks), COST in cents and NOTES, the
// record number as the rowid.
#pragma once

#include <sqlite3.h>

#include <cstdint>
#include <functional>
#include <string>

namespace lenslog {

// A database that ends the benchmark on any failure.
class Sqlite {
 public:
  explicit Sqlite(const std::string& path);
  ~Sqlite();
  Sqlite(const Sqlite&) = delete;
  Sqlite& operator=(const Sqlite&) = delete;

  void Exec(const std::string& sql);
  // A prepared statement; the caller finalizes it.
  sqlite3_stmt* Prepare(const std::string& sql);
  sqlite3* db() { return db_; }
  [[noreturn]] void Fail(const std::string& what);

 private:
  sqlite3* db_ = nullptr;
};

// Creates and fills `items` with the sample records of the fixed seed, in
// one transaction; each_row runs after each insert with the record number,
// the record still in the buffers. Returns the seconds it took.
// The insert of one row of `items`, and the binding of the record and notes
// buffers (ITM, ITM_NOTES) to it as the row.
sqlite3_stmt* PrepareInsertItem(Sqlite& db);
void BindItem(sqlite3_stmt* insert);

double LoadSampleItems(Sqlite& db, uint32_t records, const std::function<void(uint32_t)>& each_row = {});

}  // namespace lenslog
