// A live record as a walk over the whole file meets it (NextToEnd in
// engine/file_scan.h): its number and its data as stored, read a field at a
// time, so that a walk which wants a few fields of every record unscrambles
// and copies only those.
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <span>

#include "base/decimal.h"
#include "base/endian.h"

namespace lenslog {

// A packed decimal field of the record data (base/decimal.h).
struct DecimalField {
  uint16_t offset;
  uint16_t size;  // 1 to kMaxDecimalBytes
  int places;
};

class ScannedRecord {
 public:
  // data: the record's data as on disk (after the prefix), length bytes,
  // scrambled with `key` when `scrambled`.
  // REQUIRES: data stays valid while the record is read.
  ScannedRecord(uint32_t number, const uint8_t* data, uint16_t length, bool scrambled, uint16_t key)
      : number_(number), data_(data), length_(length), scrambled_(scrambled), key_(key) {}

  uint32_t number() const { return number_; }

  // Copies out.size() bytes of the data from `offset` on as a read leaves
  // them in the record buffer (unscrambled).
  // REQUIRES: offset + out.size() <= the record length.
  void Read(size_t offset, std::span<uint8_t> out) const {
    std::memcpy(out.data(), data_ + offset, out.size());
    if (!scrambled_) return;
    // Scrambling XORs the record's whole 16-bit words: byte i takes the
    // key's low byte when i is even, its high byte when odd; an odd last
    // byte stays as it is.
    const size_t scrambled_end = length_ & ~size_t(1);
    const size_t count = offset < scrambled_end ? std::min(out.size(), scrambled_end - offset) : 0;
    const uint8_t pair[2] = {uint8_t(key_), uint8_t(key_ >> 8)};
    for (size_t i = 0; i < count; ++i) out[i] ^= pair[(offset + i) & 1];
  }

  // The packed decimal field of `size` bytes at `offset` (base/decimal.h),
  // read in one word where the record has eight bytes from offset on.
  // REQUIRES: 1 <= size <= kMaxDecimalBytes; offset + size <= the record
  // length.
  Decimal UnpackDecimal(size_t offset, size_t size, int places) const {
    if (size > sizeof(uint64_t) || offset + sizeof(uint64_t) > length_) {
      uint8_t field[kMaxDecimalBytes];
      Read(offset, {field, size});
      return lenslog::UnpackDecimal({field, size}, places);
    }
    uint64_t word = GetU64(data_ + offset);
    if (scrambled_) word ^= ScramblingOf(offset);
    return UnpackDecimalWord(word, size, places);
  }
  // REQUIRES: the field lies within the record.
  Decimal Unpack(const DecimalField& field) const { return UnpackDecimal(field.offset, field.size, field.places); }

 private:
  // What scrambling XORs into the eight bytes from offset on, as a word
  // read by GetU64.
  uint64_t ScramblingOf(size_t offset) const {
    const size_t scrambled_end = length_ & ~size_t(1);
    if (offset >= scrambled_end) return 0;
    const uint16_t pair = (offset & 1) == 0 ? key_ : uint16_t(key_ << 8 | key_ >> 8);
    const uint64_t pattern = uint64_t(pair) * 0x0001000100010001u;
    const size_t bytes = scrambled_end - offset;
    return bytes >= sizeof(uint64_t) ? pattern : pattern & ((uint64_t(1) << 8 * bytes) - 1);
  }

  uint32_t number_;
  const uint8_t* data_;
  uint16_t length_;
  bool scrambled_;
  uint16_t key_;
};

}  // namespace lenslog
