// The records as lenslog-db writes them, one at a time as they are read, in
// one of three forms:
//
//   text   aligned columns of a fixed width each: as wide as the field can
//          hold (or its name, when longer), the cost aligned to the right;
//          so a listing of any length is written without holding it
//   CSV    RFC 4180 (csv.h), a header row of field names, RECORD first
//   JSON   JSON Lines: one object per record, {"record":N, then the fields
//          by their names}; COST a number with two places, the rest strings
//
// The record number column of the text form is as wide as the largest
// record number the file can hold.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <string_view>

#include "platform/stream_writer.h"
#include "tools/lenslog_db/equipment_fields.h"

namespace lenslog {

enum class OutputForm { kText, kCsv, kJson };

class RecordWriter {
 public:
  // REQUIRES: out outlives the writer. largest_record sets the width of the
  // text form's number column.
  RecordWriter(StreamWriter& out, OutputForm form, std::span<const EquipmentField* const> fields,
               uint32_t largest_record);

  // The header row of the text and CSV forms (JSON has none).
  void Header();
  // One record from the buffers.
  void Record(uint32_t record, EquipmentBuffers buffers);

 private:
  void TextRow(std::string_view number, std::span<const std::string> cells);

  StreamWriter& out_;
  OutputForm form_;
  std::span<const EquipmentField* const> fields_;
  size_t number_width_;
  std::string line_, cell_;  // a CSV line and one field of it, kept for their room
};

// A JSON string literal of UTF-8 text, quotes included.
std::string JsonString(std::string_view utf8);

// The width of a field's values in characters: its length, or the widest cost.
size_t FieldWidth(const EquipmentField& field);

}  // namespace lenslog
