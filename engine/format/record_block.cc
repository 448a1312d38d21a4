/*
 * Holds one run of records back to back in a buffer that Fill loads and Bytes and Update index by
 * distance from first_.
 */
#include "engine/format/record_block.h"

#include <algorithm>
#include <cstring>

namespace lenslog {

RecordBlock::RecordBlock(uint32_t room, uint16_t record_length)
    : room_(room), record_length_(record_length) {}

Status RecordBlock::Fill(File& file, uint64_t record1_offset, uint32_t first) {
  bytes_.resize(size_t(room_) * record_length_);
  // Emptied before the read, so that after a failure Holds denies every record.
  count_ = 0;
  auto got = file.Read(record1_offset + uint64_t(first - 1) * record_length_, bytes_.data(),
                       bytes_.size());
  if (!got.ok()) return got.status();
  first_ = first;
  // Division drops a partial record: 250 bytes of 100-byte records count as 2.
  count_ = uint32_t(*got / record_length_);
  return Status::Ok();
}

const uint8_t* RecordBlock::Bytes(uint32_t n) const {
  return bytes_.data() + size_t(n - first_) * record_length_;
}

void RecordBlock::Update(uint32_t n, size_t offset, const uint8_t* bytes, size_t size) {
  if (!Holds(n) || offset >= record_length_) return;
  // Clipped at the record's end, so the next record stays untouched.
  std::memcpy(bytes_.data() + size_t(n - first_) * record_length_ + offset, bytes,
              std::min(size, size_t(record_length_) - offset));
}

}  // namespace lenslog
