/*
 * Computes a reflected CRC-16 bit by bit from a start value of zero, without a table.
 */
#include "engine/crc16.h"

namespace lenslog {

uint16_t Crc16Arc(std::span<const uint8_t> bytes) {
  uint16_t crc = 0;
  for (uint8_t byte : bytes) {
    crc ^= byte;
    for (int bit = 0; bit < 8; ++bit) {
      crc = (crc & 1) != 0 ? uint16_t((crc >> 1) ^ 0xA001) : uint16_t(crc >> 1);
    }
  }
  return crc;
}

}  // namespace lenslog
