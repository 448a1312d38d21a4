/*
 * Turns CSV rows into equipment records. ReadHeader must run once, before Next: it maps each
 * column to a table entry, and Next uses that map by position to send each cell through SetField.
 * An end or a CSV problem stops the reading, while a bad row is only noted and the next call goes
 * on.
 */
#include "tools/lenslog_db/import_rows.h"

#include <algorithm>

#include "tools/lenslog_db/field_values.h"

namespace lenslog {
namespace {

std::string_view Trimmed(std::string_view s) {
  auto blank = [](char c) { return c == ' ' || c == '\t'; };
  while (!s.empty() && blank(s.front())) s.remove_prefix(1);
  while (!s.empty() && blank(s.back())) s.remove_suffix(1);
  return s;
}

bool IsRecordColumn(std::string_view name) {
  // The size test comes first because equal reads as many characters of the literal as name has.
  return name.size() == 6 && std::equal(name.begin(), name.end(), "RECORD", [](char a, char b) {
           return (a >= 'a' && a <= 'z' ? char(a - 'a' + 'A') : a) == b;
         });
}

}  // namespace

std::string ImportRows::ReadHeader() {
  if (!reader_.Next(row_)) return reader_.problem().empty() ? "no header row" : reader_.problem();
  bool record_seen = false;
  for (const std::string& title : row_) {
    std::string_view name = Trimmed(title);
    const EquipmentField* field = FindEquipmentField(name);
    if (field == nullptr && !IsRecordColumn(name)) {
      return "unknown column \"" + std::string(name) + "\" (lenslog-db --help lists the fields)";
    }
    // Equal fields have equal pointers, so "make" and "MAKE" count as the same column.
    const bool twice = field == nullptr ? record_seen
                                        : std::find(columns_.begin(), columns_.end(), field) != columns_.end();
    if (twice) return "column " + std::string(name) + " appears twice";
    record_seen |= field == nullptr;
    columns_.push_back(field);
  }
  return "";
}

bool ImportRows::Next(EquipmentBuffers buffers) {
  row_problem_.clear();
  if (!reader_.Next(row_)) return false;
  // Such a row leaves the buffers with the previous record, so the caller must look at
  // row_problem() before using them.
  if (row_.size() != columns_.size()) {
    row_problem_ = std::to_string(row_.size()) + " fields, the header has " + std::to_string(columns_.size());
    return true;
  }
  // Without this, columns the file lacks would keep the last row's values.
  ClearEquipment(buffers);
  for (size_t c = 0; c < columns_.size(); ++c) {
    if (columns_[c] == nullptr) continue;
    row_problem_ = SetField(*columns_[c], row_[c], buffers);
    if (!row_problem_.empty()) break;
  }
  return true;
}

}  // namespace lenslog
