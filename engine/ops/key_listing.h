// The check that a listing in key order holds every record it should: a
// key file can lose an entry (a damaged node count, a cut chain) without
// anything its walk reads being out of bounds, and a listing that passes
// over the record says nothing. Before the walk the file is read once in
// file order for the records whose value the key keeps; as the walk meets
// each one it is ticked off, and at the end one not met, or one met twice,
// halts naming the key file with "rebuild the key files" (46).
//
//   KeyListing listing(file, key);   // the file-order pass
//   SetKey(file, key);
//   while (Next(file) == 0) { listing.Met(Pointer(file)); ... }
//   listing.Finish();
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "base/status.h"
#include "engine/format/datafile.h"

namespace lenslog {

class KeyListing {
 public:
  // Reads the file's records (NextToEnd: a damaged record halts as NEXT
  // does). The walk state is left in file order at the end.
  // REQUIRES: the file is open and key is one of its keys.
  KeyListing(DataFile& file, size_t key);

  // The walk met record r; a record met twice halts.
  void Met(uint32_t r);
  // The walk ended; a record the key should have listed and did not halts.
  void Finish() const;

 private:
  // The failure naming the key file that lists its records wrongly.
  Status Damaged(const std::string& what) const;

  DataFile& file_;
  size_t key_;
  std::vector<uint8_t> expected_;  // by record number: 1 listed, 2 met
};

}  // namespace lenslog
