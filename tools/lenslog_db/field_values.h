// A field's value outside the files: text in UTF-8 (code page 437 inside),
// the cost as a decimal number ("-1234.50"), the purchase date as M/D/YY.
#pragma once

#include <string>
#include <string_view>

#include "tools/lenslog_db/equipment_fields.h"

namespace lenslog {

// Code page 437 bytes for UTF-8 text. Returns "" and sets out, or a message:
// malformed UTF-8, a control character, a character without a code page 437
// form.
std::string EncodeCp437(std::string_view utf8, std::string& out);

// Sets the field from its outside form. Returns "" or a message that names
// the field and what is wrong with the value; the buffers change only when
// the value is good. Text longer than the field is refused, not cut; a cost
// must lie within -999999999.99 to 999999999.99; a date must be M/D/YY (a
// two-digit year is 1900 to 1999) and is stored as the @D1 text " 1/05/91";
// an empty value clears the field.
std::string SetField(const EquipmentField& field, std::string_view value, EquipmentBuffers buffers);

// The outside form of the field: text without its trailing blanks, the cost
// with two places, the date as stored without its leading blank ("" when it
// holds no digit).
std::string GetField(const EquipmentField& field, EquipmentBuffers buffers);
// The same, appended to out.
void AppendField(const EquipmentField& field, EquipmentBuffers buffers, std::string& out);

}  // namespace lenslog
