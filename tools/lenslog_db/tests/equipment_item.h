// An equipment record and its notes apart from the program's buffers, for
// the tests of the fields' outside forms.
#pragma once

#include <cstdint>
#include <string>

#include "app/declarations.h"
#include "tools/lenslog_db/field_values.h"

namespace lenslog {

struct Item {
  ItmRecord record;
  char notes[kItmNotesLength];
  EquipmentBuffers view() { return {reinterpret_cast<uint8_t*>(&record), reinterpret_cast<uint8_t*>(notes)}; }
  std::string Get(const char* name) { return GetField(*FindEquipmentField(name), view()); }
};

}  // namespace lenslog
