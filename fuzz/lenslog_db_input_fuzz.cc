// Arbitrary bytes as an import file for lenslog-db: the CSV reader and the
// field values must refuse or take every cell without crashing, and a value
// they take must read back and be taken again unchanged.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "app/declarations.h"
#include "tools/lenslog_db/csv.h"
#include "tools/lenslog_db/field_values.h"

namespace lenslog {
namespace {

void Exercise(std::string_view text) {
  CsvRows rows;
  if (!ParseCsv(text, rows).empty()) return;
  ItmRecord record;
  char notes[kItmNotesLength];
  EquipmentBuffers buffers{reinterpret_cast<uint8_t*>(&record), reinterpret_cast<uint8_t*>(notes)};
  ClearEquipment(buffers);
  for (const auto& row : rows) {
    for (const std::string& cell : row) {
      for (const EquipmentField& field : EquipmentFields()) {
        if (!SetField(field, cell, buffers).empty()) continue;
        std::string shown = GetField(field, buffers);
        if (!SetField(field, shown, buffers).empty() || GetField(field, buffers) != shown) std::abort();
      }
    }
  }
}

}  // namespace
}  // namespace lenslog

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  lenslog::Exercise({reinterpret_cast<const char*>(data), size});
  return 0;
}
