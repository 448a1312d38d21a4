// A block of consecutive records held in memory as they are on disk: the
// read-ahead buffer and the record cache of a data file. Reads of a record it
// holds come from the copy; every write to such a record updates the copy as
// well as the file, so that holding records never changes what is read.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "base/status.h"
#include "platform/files.h"

namespace lenslog {

class RecordBlock {
 public:
  // Room for `room` records of record_length bytes; empty until filled.
  RecordBlock(uint32_t room, uint16_t record_length);

  uint32_t room() const { return room_; }
  uint32_t first() const { return first_; }
  uint32_t last() const { return count_ == 0 ? 0 : first_ + count_ - 1; }
  bool Holds(uint32_t n) const { return count_ != 0 && n >= first_ && n <= last(); }

  // Reads records first..first + room - 1 (fewer at the end of the file: only
  // whole records are kept) from the data file, in one read.
  // REQUIRES: first >= 1.
  Status Fill(File& file, uint64_t record1_offset, uint32_t first);

  // Record n's bytes (prefix and data). REQUIRES: Holds(n).
  const uint8_t* Bytes(uint32_t n) const;
  // Writes bytes at `offset` within record n when the block holds it.
  void Update(uint32_t n, size_t offset, const uint8_t* bytes, size_t size);

 private:
  uint32_t room_;
  uint16_t record_length_;
  uint32_t first_ = 0;
  uint32_t count_ = 0;
  std::vector<uint8_t> bytes_;
};

}  // namespace lenslog
