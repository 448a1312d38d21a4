// The fields of the equipment record as the command-line tool names them:
// the record's own fields by their names without the "ITM:" prefix, and
// NOTES for the memo.
#pragma once

#include <cstdint>
#include <span>
#include <string_view>

namespace lenslog {

enum class FieldKind {
  kText,   // blank-padded code page 437 text
  kCost,   // packed decimal, 9 digits and 2 places
  kDate,   // the 8-character text of the date picture @D1
  kNotes,  // the memo buffer
};

struct EquipmentField {
  std::string_view name;  // "DEPT"
  FieldKind kind;
  uint16_t offset;  // in the record buffer (in the memo buffer for NOTES)
  uint16_t length;
};

// Every field, in the order the tool shows them: DEPT, MAKE, MODEL, SN, DISC,
// PURCHASED, COST, VENDER, CONTACT, ADDRESS1, ADDRESS2, CITY, STATE, ZIP,
// PHONE, ACCNUMBE, PAYMENT, NOTES.
std::span<const EquipmentField> EquipmentFields();

// The field of that name, in any letter case; nullptr when there is none.
const EquipmentField* FindEquipmentField(std::string_view name);

// The record buffer and memo buffer of one equipment record.
struct EquipmentBuffers {
  uint8_t* record;  // 341 bytes
  uint8_t* notes;   // 255 bytes
};

// The bytes of a field in its buffer.
std::span<uint8_t> FieldBytes(const EquipmentField& field, EquipmentBuffers buffers);

// Blanks every text field and the notes, and sets the cost to zero.
void ClearEquipment(EquipmentBuffers buffers);

}  // namespace lenslog
