// The rows of an import file as equipment records: the header row names the
// columns (field names in any letter case, blanks around them ignored; a
// RECORD column is read past; a column named twice is refused whatever its
// case), and each row after it fills the record and memo buffers, the
// columns it lacks blank.
#pragma once

#include <string>
#include <vector>

#include "tools/lenslog_db/csv.h"
#include "tools/lenslog_db/equipment_fields.h"

namespace lenslog {

class ImportRows {
 public:
  // REQUIRES: reader outlives this object.
  explicit ImportRows(CsvReader& reader) : reader_(reader) {}

  // Reads the header row: "" or what is wrong with it.
  std::string ReadHeader();
  // Fills the buffers from the next row: true, or false at the end (and on a
  // problem of the CSV text, which problem() then tells). A row that does
  // not fit still gives true, with its problem in row_problem() ("" when the
  // row is good): the caller goes on to find every bad row.
  bool Next(EquipmentBuffers buffers);
  const std::string& row_problem() const { return row_problem_; }
  const std::string& problem() const { return reader_.problem(); }
  int row_line() const { return reader_.row_line(); }

 private:
  CsvReader& reader_;
  std::vector<const EquipmentField*> columns_;  // nullptr: the RECORD column
  CsvRow row_;
  std::string row_problem_;
};

}  // namespace lenslog
