// Where a text may start in bytes as a file stores them, looked for a
// block of bytes at a time: the places where a byte that stands for the
// text's first byte and one that stands for its last byte both stand, each
// handed to a check that compares the whole text.
#pragma once

#include <cstddef>
#include <cstdint>

namespace lenslog::find_blocks {

// The text's two ends as looked for. Each end is up to four bytes, repeated
// to fill the four, taken with a bit set (the bit that tells the two cases
// of a letter apart, or none); `count` of them (1, 2 or 4) are compared.
// The bytes looked in are scrambled with `key` a 16-bit word at a time
// (its low byte into the even places; 0: not scrambled).
struct Ends {
  uint8_t first[4] = {};
  uint8_t last[4] = {};
  uint8_t first_bit = 0;
  uint8_t last_bit = 0;
  int count = 1;
  size_t to_last = 0;  // the text's length less one
  uint16_t key = 0;
};

// Called for each start where both ends stand; true ends the walk.
using Check = bool (*)(void* context, size_t start);

inline constexpr size_t kFound = SIZE_MAX;

// Looks at every start whose text lies in the first `region` bytes, reading
// nothing past them, in the widest blocks the processor takes. Returns
// kFound when a check said so, else the first start not looked at (0 when
// the region is too short for a block, or the processor has no blocks).
size_t FindBlocks(const Ends& ends, const uint8_t* bytes, size_t region, Check check, void* context);

// The same in 32-byte blocks, for a processor with AVX2 alone.
size_t FindBlocks32(const Ends& ends, const uint8_t* bytes, size_t region, Check check, void* context);

}  // namespace lenslog::find_blocks
