/*
 * One constant table gives each field's name, kind, place and length, and the lookup, the clearing
 * and the listing order all follow from it. FindEquipmentField hands out pointers into that table,
 * so they stay valid for the whole run and two lookups of one field give equal pointers.
 * FieldBytes turns an entry into a writable view of the caller's buffers, without copying.
 */
#include "tools/lenslog_db/equipment_fields.h"

#include <algorithm>
#include <cstddef>

#include "app/declarations.h"

namespace lenslog {
namespace {

// Offset and length come from ItmRecord itself, so the table follows a change of its layout.
#define TEXT_FIELD(name) {#name, FieldKind::kText, offsetof(ItmRecord, name), sizeof(ItmRecord::name)}

constexpr EquipmentField kFields[] = {
    TEXT_FIELD(DEPT),
    TEXT_FIELD(MAKE),
    TEXT_FIELD(MODEL),
    TEXT_FIELD(SN),
    TEXT_FIELD(DISC),
    {"PURCHASED", FieldKind::kDate, offsetof(ItmRecord, PURCHASED), sizeof(ItmRecord::PURCHASED)},
    {"COST", FieldKind::kCost, offsetof(ItmRecord, COST), sizeof(ItmRecord::COST)},
    TEXT_FIELD(VENDER),
    TEXT_FIELD(CONTACT),
    TEXT_FIELD(ADDRESS1),
    TEXT_FIELD(ADDRESS2),
    TEXT_FIELD(CITY),
    TEXT_FIELD(STATE),
    TEXT_FIELD(ZIP),
    TEXT_FIELD(PHONE),
    TEXT_FIELD(ACCNUMBE),
    TEXT_FIELD(PAYMENT),
    {"NOTES", FieldKind::kNotes, 0, kItmNotesLength},
};

#undef TEXT_FIELD

// Folds ASCII letters alone, whatever the locale; names of different lengths are unequal.
bool SameName(std::string_view a, std::string_view b) {
  return std::equal(a.begin(), a.end(), b.begin(), b.end(), [](char x, char y) {
    auto upper = [](char c) { return c >= 'a' && c <= 'z' ? char(c - 'a' + 'A') : c; };
    return upper(x) == upper(y);
  });
}

}  // namespace

std::span<const EquipmentField> EquipmentFields() { return kFields; }

const EquipmentField* FindEquipmentField(std::string_view name) {
  for (const EquipmentField& field : kFields) {
    if (SameName(field.name, name)) return &field;
  }
  return nullptr;
}

std::span<uint8_t> FieldBytes(const EquipmentField& field, EquipmentBuffers buffers) {
  uint8_t* base = field.kind == FieldKind::kNotes ? buffers.notes : buffers.record;
  return {base + field.offset, field.length};
}

void ClearEquipment(EquipmentBuffers buffers) {
  for (const EquipmentField& field : kFields) {
    auto bytes = FieldBytes(field, buffers);
    // Zero bytes are a packed decimal zero; blanks (0x20) would read as digits 2 and 0.
    std::fill(bytes.begin(), bytes.end(), field.kind == FieldKind::kCost ? 0 : ' ');
  }
}

}  // namespace lenslog
