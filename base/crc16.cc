#include "base/crc16.h"

#include <array>

namespace lenslog {
namespace {

// The remainder of each byte value shifted through the eight steps of the
// bitwise algorithm: one lookup then does a whole byte.
constexpr std::array<uint16_t, 256> MakeTable() {
  std::array<uint16_t, 256> table{};
  for (unsigned byte = 0; byte < 256; ++byte) {
    uint16_t crc = uint16_t(byte);
    for (int bit = 0; bit < 8; ++bit) {
      crc = (crc & 1) != 0 ? uint16_t((crc >> 1) ^ 0xA001) : uint16_t(crc >> 1);
    }
    table[byte] = crc;
  }
  return table;
}

constexpr std::array<uint16_t, 256> kTable = MakeTable();

}  // namespace

uint16_t Crc16Arc(std::span<const uint8_t> bytes) {
  uint16_t crc = 0;
  for (uint8_t byte : bytes) crc = uint16_t((crc >> 8) ^ kTable[(crc ^ byte) & 0xFF]);
  return crc;
}

}  // namespace lenslog
