// BUILD's in-memory sort of key entries: entry_size bytes each, a 4-byte
// record number followed by the key value. The order is the key file's: by
// value, bytes compared as unsigned, then by record number. No two entries of
// one BUILD are equal, so every way of sorting gives the same bytes.
#pragma once

#include <cstdint>
#include <vector>

namespace lenslog {

// Sorts the entries in place.
// REQUIRES: entries.size() is a multiple of entry_size; entry_size > 4.
void SortEntries(std::vector<uint8_t>& entries, unsigned entry_size);

// The order of two entries: true when a comes before b.
bool EntryBefore(const uint8_t* a, const uint8_t* b, unsigned entry_size);

}  // namespace lenslog
