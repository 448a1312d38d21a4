/*
 * Derives a 16-bit key from an identifier's byte pairs and XORs buffers with it, so a second pass
 * with the same key restores them.
 */
#include "engine/owner_key.h"

#ifndef LENSLOG_OWNER_CONSTANT
#define LENSLOG_OWNER_CONSTANT 0x5A3C
#endif

namespace lenslog {

uint16_t OwnerKeyConstant() { return uint16_t(LENSLOG_OWNER_CONSTANT); }

uint16_t OwnerKey(std::string_view identifier, uint16_t constant) {
  while (!identifier.empty() && identifier.back() == ' ') identifier.remove_suffix(1);
  uint16_t key = constant;
  // An odd last byte is not added: "ABC" adds only 0x4241.
  for (size_t i = 0; i + 1 < identifier.size(); i += 2) {
    key = uint16_t(key + (uint8_t(identifier[i]) | (uint8_t(identifier[i + 1]) << 8)));
  }
  return key;
}

void Scramble(uint8_t* bytes, size_t n, uint16_t key) {
  for (size_t i = 0; i + 1 < n; i += 2) {
    bytes[i] ^= uint8_t(key);
    bytes[i + 1] ^= uint8_t(key >> 8);
  }
}

}  // namespace lenslog
