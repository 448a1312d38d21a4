// CRC-16/ARC: reflected polynomial 0xA001, initial value 0, no final XOR.
// The memo file takes it over a memo buffer to tell whether the buffer
// changed since it was last read or written.
#pragma once

#include <cstdint>
#include <span>

namespace lenslog {

uint16_t Crc16Arc(std::span<const uint8_t> bytes);

}  // namespace lenslog
