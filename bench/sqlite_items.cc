/*
 * Loads generated equipment records into an SQLite table through the shared ITM and ITM_NOTES
 * buffers. One column table drives the CREATE TABLE text, the INSERT placeholders and the binding,
 * so the three agree on order, with COST and NOTES always last. Loading creates the table,
 * prepares one insert, then fills the buffers, binds and steps it for each record. Failures that
 * are checked end the process through Fail.
 */
#include "bench/sqlite_items.h"

#include <cstddef>
#include <cstdio>
#include <cstdlib>
#include <span>

#include "app/declarations.h"
#include "bench/bench_files.h"
#include "base/decimal.h"
#include "tools/sample/sample_equipment.h"

namespace lenslog {
namespace {

std::string Text(const char* field, size_t n) {
  std::string s(field, n);
  // For an all-blank field find_last_not_of gives npos, and npos + 1 wraps to 0, so the whole
  // string is erased and the column gets empty text, not NULL.
  s.erase(s.find_last_not_of(' ') + 1);
  return s;
}

// The columns of the equipment record, in record order.
struct Column {
  const char* name;
  size_t offset;
  size_t length;
};
#define ITM_COLUMN(f) Column{#f, offsetof(ItmRecord, f), sizeof(ItmRecord::f)}
const Column kColumns[] = {
    ITM_COLUMN(DEPT),   ITM_COLUMN(CONTACT), ITM_COLUMN(ZIP),      ITM_COLUMN(MAKE),  ITM_COLUMN(MODEL),
    ITM_COLUMN(DISC),   ITM_COLUMN(VENDER),  ITM_COLUMN(PHONE),    ITM_COLUMN(ACCNUMBE), ITM_COLUMN(SN),
    ITM_COLUMN(ADDRESS1), ITM_COLUMN(ADDRESS2), ITM_COLUMN(CITY),  ITM_COLUMN(STATE), ITM_COLUMN(PAYMENT),
    ITM_COLUMN(PURCHASED)};
#undef ITM_COLUMN

std::string CreateTableSql() {
  std::string sql = "CREATE TABLE items(";
  for (const Column& c : kColumns) sql += std::string(c.name) + " TEXT, ";
  return sql + "COST INTEGER, NOTES TEXT)";
}

std::string InsertSql() {
  std::string sql = "INSERT INTO items VALUES(";
  // One placeholder for each of the 16 text columns, then two for COST and NOTES: 18 in all.
  for (size_t i = 0; i < std::size(kColumns); ++i) sql += "?, ";
  return sql + "?, ?)";
}

}  // namespace

Sqlite::Sqlite(const std::string& path) {
  if (sqlite3_open(path.c_str(), &db_) != SQLITE_OK) Fail("open");
}

Sqlite::~Sqlite() { sqlite3_close(db_); }

void Sqlite::Exec(const std::string& sql) {
  char* message = nullptr;
  if (sqlite3_exec(db_, sql.c_str(), nullptr, nullptr, &message) != SQLITE_OK) Fail(message ? message : sql);
}

void Sqlite::Fail(const std::string& what) {
  std::fprintf(stderr, "sqlite: %s: %s\n", what.c_str(), sqlite3_errmsg(db_));
  std::exit(1);
}

sqlite3_stmt* Sqlite::Prepare(const std::string& sql) {
  sqlite3_stmt* statement = nullptr;
  if (sqlite3_prepare_v2(db_, sql.c_str(), -1, &statement, nullptr) != SQLITE_OK) Fail("prepare " + sql);
  return statement;
}

sqlite3_stmt* PrepareInsertItem(Sqlite& db) { return db.Prepare(InsertSql()); }

void BindItem(sqlite3_stmt* insert) {
  const char* bytes = reinterpret_cast<const char*>(&ITM);
  // SQLite numbers parameters from 1.
  int i = 1;
  for (const Column& c : kColumns) {
    const std::string value = Text(bytes + c.offset, c.length);
    // SQLITE_TRANSIENT makes SQLite copy the bytes, needed because value is destroyed before the
    // statement is stepped.
    sqlite3_bind_text(insert, i++, value.data(), int(value.size()), SQLITE_TRANSIENT);
  }
  sqlite3_bind_int64(insert, i++, UnpackDecimal(std::span<const uint8_t>(ITM.COST), 2).ToCents());
  const std::string notes = Text(ITM_NOTES, sizeof ITM_NOTES);
  sqlite3_bind_text(insert, i, notes.data(), int(notes.size()), SQLITE_TRANSIENT);
}

double LoadSampleItems(Sqlite& db, uint32_t records, const std::function<void(uint32_t)>& each_row) {
  const Stopwatch watch;
  db.Exec(CreateTableSql());
  // Without the explicit transaction SQLite would commit after every row.
  db.Exec("BEGIN");
  sqlite3_stmt* insert = PrepareInsertItem(db);
  SampleEquipment sample;
  for (uint32_t r = 1; r <= records; ++r) {
    sample.Next(ITM, ITM_NOTES);
    BindItem(insert);
    if (sqlite3_step(insert) != SQLITE_DONE) db.Fail("insert");
    // A stepped statement must be reset before the next record can be bound to it.
    sqlite3_reset(insert);
    // The callback's own work counts in the returned time.
    if (each_row) each_row(r);
  }
  sqlite3_finalize(insert);
  db.Exec("COMMIT");
  return watch.Seconds();
}

}  // namespace lenslog
