/*
 * Sums an identifier's byte pairs into a 16-bit key and XORs buffers with that key in place.
 */
#include "engine/format/owner_key.h"

#include <cstring>

#ifndef LENSLOG_OWNER_CONSTANT
#define LENSLOG_OWNER_CONSTANT 0x5A3C
#endif

namespace lenslog {

uint16_t OwnerKeyConstant() { return uint16_t(LENSLOG_OWNER_CONSTANT); }

uint16_t OwnerKey(std::string_view identifier, uint16_t constant) {
  while (!identifier.empty() && identifier.back() == ' ') identifier.remove_suffix(1);
  uint16_t key = constant;
  // From 0x5A3C, "AB" adds 0x4241 and gives 0x9C7D; "ABC" gives the same.
  for (size_t i = 0; i + 1 < identifier.size(); i += 2) {
    key = uint16_t(key + (uint8_t(identifier[i]) | (uint8_t(identifier[i + 1]) << 8)));
  }
  return key;
}

void Scramble(uint8_t* bytes, size_t n, uint16_t key) {
  // Eight bytes at a time, then the pairs left; an odd last byte stays.
  const uint8_t pair[2] = {uint8_t(key), uint8_t(key >> 8)};
  uint8_t pattern_bytes[8];
  // Laid out in memory order, so the key's low byte meets even offsets whatever the host's byte
  // order.
  for (size_t i = 0; i < sizeof pattern_bytes; ++i) pattern_bytes[i] = pair[i % 2];
  uint64_t pattern;
  std::memcpy(&pattern, pattern_bytes, sizeof pattern);
  size_t i = 0;
  for (; i + sizeof pattern <= n; i += sizeof pattern) {
    uint64_t word;
    std::memcpy(&word, bytes + i, sizeof word);
    word ^= pattern;
    std::memcpy(bytes + i, &word, sizeof word);
  }
  // i is a multiple of 8 here, keeping the pairs in step; with n = 11, byte 10 stays.
  for (; i + 1 < n; i += 2) {
    bytes[i] ^= uint8_t(key);
    bytes[i + 1] ^= uint8_t(key >> 8);
  }
}

}  // namespace lenslog
