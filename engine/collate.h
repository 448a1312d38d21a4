// The collating table: 256 bytes from the options file that every text
// comparison and every key value passes through. Without one, bytes compare
// as they are.
#pragma once

#include <cstdint>

namespace lenslog {

// nullptr when no table is loaded.
const uint8_t* CollatingTable();
// Copies 256 bytes; nullptr unloads the table.
void SetCollatingTable(const uint8_t* table);
// The byte through the table (itself without one).
uint8_t Collate(uint8_t c);

}  // namespace lenslog
