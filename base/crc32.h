// CRC-32 (the one of zlib, PNG and Ethernet): reflected polynomial
// 0xEDB88320, initial value and final XOR 0xFFFFFFFF. The change log closes
// each of its records with it, so that a record the disk holds only in part
// is told from a whole one.
#pragma once

#include <cstdint>
#include <span>

namespace lenslog {

// The CRC of bytes; Crc32(b, Crc32(a)) is the CRC of a followed by b.
uint32_t Crc32(std::span<const uint8_t> bytes, uint32_t crc = 0);

}  // namespace lenslog
