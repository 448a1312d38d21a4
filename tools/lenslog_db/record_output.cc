/*
 * Writes records to a stream as aligned text, CSV or JSON Lines. The caller gives the fields once,
 * calls Header and then Record for each record; each call formats the current buffers and sends a
 * complete line, so no earlier record is needed. Values come from field_values as UTF-8, and each
 * form adds its own quoting or padding.
 */
#include "tools/lenslog_db/record_output.h"

#include <algorithm>
#include <vector>

#include "tools/lenslog_db/csv.h"
#include "tools/lenslog_db/field_values.h"

namespace lenslog {
namespace {

constexpr std::string_view kRecordTitle = "RECORD";
constexpr size_t kCostWidth = 13;  // -999999999.99

// Counts the bytes that do not continue a UTF-8 sequence (10xxxxxx): "é" is C3 A9 and counts as 1.
// Padding by bytes would shift the columns after it.
size_t Characters(std::string_view text) {
  return size_t(std::count_if(text.begin(), text.end(), [](char c) { return (uint8_t(c) & 0xC0) != 0x80; }));
}

}  // namespace

size_t FieldWidth(const EquipmentField& field) {
  // A cost's length is that of its packed bytes, which says nothing of its printed width.
  return field.kind == FieldKind::kCost ? kCostWidth : field.length;
}

std::string JsonString(std::string_view utf8) {
  std::string out = "\"";
  for (char c : utf8) {
    switch (c) {
      case '"': out += "\\\""; break;
      case '\\': out += "\\\\"; break;
      case '\n': out += "\\n"; break;
      case '\r': out += "\\r"; break;
      case '\t': out += "\\t"; break;
      default:
        if (uint8_t(c) < 0x20) {
          static constexpr char kHex[] = "0123456789abcdef";
          out += "\\u00";
          out += kHex[uint8_t(c) >> 4];
          out += kHex[uint8_t(c) & 15];
        } else {
          out += c;
        }
    }
  }
  return out + "\"";
}

// The title RECORD sets a least width of 6; a largest record of 1500000 makes it 7.
RecordWriter::RecordWriter(StreamWriter& out, OutputForm form, std::span<const EquipmentField* const> fields,
                           uint32_t largest_record)
    : out_(out),
      form_(form),
      fields_(fields),
      number_width_(std::max(kRecordTitle.size(), std::to_string(largest_record).size())) {}

void RecordWriter::Header() {
  std::vector<std::string> names;
  for (const EquipmentField* field : fields_) names.emplace_back(field->name);
  if (form_ == OutputForm::kCsv) {
    names.insert(names.begin(), std::string(kRecordTitle));
    out_ << CsvRecord(names);
  } else if (form_ == OutputForm::kText) {
    TextRow(kRecordTitle, names);
  }
}

void RecordWriter::Record(uint32_t record, EquipmentBuffers buffers) {
  std::vector<std::string> cells;
  cells.reserve(fields_.size() + 1);
  const std::string number = std::to_string(record);
  switch (form_) {
    case OutputForm::kCsv:
      // Field by field into one line, as CsvRecord would make it.
      line_ = number;
      for (const EquipmentField* field : fields_) {
        // AppendField adds to the string, so the last field must be cleared; clearing keeps the
        // room for the next one.
        cell_.clear();
        AppendField(*field, buffers, cell_);
        line_ += ',';
        AppendCsvField(cell_, line_);
      }
      line_ += "\r\n";
      out_ << line_;
      return;
    case OutputForm::kText:
      for (const EquipmentField* field : fields_) cells.push_back(GetField(*field, buffers));
      TextRow(number, cells);
      return;
    case OutputForm::kJson:
      break;
  }
  out_ << "{\"record\":" << number;
  for (const EquipmentField* field : fields_) {
    std::string value = GetField(*field, buffers);
    // The cost's text is already a valid JSON number and goes out unquoted. Field names need no
    // escaping, being plain capitals and digits.
    out_ << ",\"" << field->name << "\":" << (field->kind == FieldKind::kCost ? value : JsonString(value));
  }
  out_ << "}\n";
}

// The number right-aligned, then each cell padded to its column; no blanks
// at the end of the line.
void RecordWriter::TextRow(std::string_view number, std::span<const std::string> cells) {
  // The subtraction is unsigned, so number must not be longer than number_width_: no record may
  // have more digits than the largest_record given.
  std::string line(number_width_ - number.size(), ' ');
  line += number;
  for (size_t i = 0; i < cells.size(); ++i) {
    // Cells and fields_ go by the same index, for the header's names as for a record's values.
    const EquipmentField& field = *fields_[i];
    const size_t width = std::max(FieldWidth(field), field.name.size());
    // The min keeps the subtraction from going below zero: a cell wider than its column gets no
    // padding and is not cut.
    const std::string padding(width - std::min(width, Characters(cells[i])), ' ');
    line += "  ";
    line += field.kind == FieldKind::kCost ? padding + cells[i] : cells[i] + padding;
  }
  while (line.back() == ' ') line.pop_back();
  out_ << line << "\n";
}

}  // namespace lenslog
