// The owner key: a 16-bit value derived from a file's owner identifier, and
// the scrambling it drives (header, descriptors, record data, memo text).
// Scrambling XORs every whole little-endian 16-bit word with the key; an odd
// last byte stays as it is. It is its own inverse. It is not encryption.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>

namespace lenslog {

// The constant the key starts from (a build setting).
uint16_t OwnerKeyConstant();

// Trailing blanks are dropped; each 16-bit little-endian word of the
// identifier (characters 1-2, 3-4, ...) is added to the constant modulo
// 65536; an odd last character is ignored.
uint16_t OwnerKey(std::string_view identifier, uint16_t constant = OwnerKeyConstant());

void Scramble(uint8_t* bytes, size_t n, uint16_t key);

}  // namespace lenslog
