// This file is compiled twice: as it is, for 16-byte blocks (SSE2), and
// with LENSLOG_FIND_BLOCKS_AVX2 and the compiler's AVX2 switch, for 32-byte
// blocks (FindBlocks32), which FindBlocks takes where the processor has
// AVX2. Everything but the entry points lies in an unnamed namespace and no
// inline function of a header is used, so that no code compiled for AVX2
// can stand in for code the rest of the program calls.
#include "app/find_blocks.h"

#if defined(__SSE2__)
#include <immintrin.h>
#endif

namespace lenslog::find_blocks {
#if defined(__SSE2__)
namespace {

#if defined(LENSLOG_FIND_BLOCKS_AVX2)
struct Lanes {
  using Vector = __m256i;
  static constexpr size_t kWidth = 32;
  static Vector Load(const uint8_t* p) { return _mm256_loadu_si256(reinterpret_cast<const __m256i*>(p)); }
  static Vector Bytes(uint8_t b) { return _mm256_set1_epi8(char(b)); }
  static Vector Pairs(uint16_t pair) { return _mm256_set1_epi16(int16_t(pair)); }
  static Vector Or(Vector a, Vector b) { return _mm256_or_si256(a, b); }
  static Vector And(Vector a, Vector b) { return _mm256_and_si256(a, b); }
  static Vector AndNot(Vector a, Vector b) { return _mm256_andnot_si256(a, b); }
  static Vector Xor(Vector a, Vector b) { return _mm256_xor_si256(a, b); }
  static Vector Equal(Vector a, Vector b) { return _mm256_cmpeq_epi8(a, b); }
  static uint32_t Mask(Vector v) { return uint32_t(_mm256_movemask_epi8(v)); }
};
#else
struct Lanes {
  using Vector = __m128i;
  static constexpr size_t kWidth = 16;
  static Vector Load(const uint8_t* p) { return _mm_loadu_si128(reinterpret_cast<const __m128i*>(p)); }
  static Vector Bytes(uint8_t b) { return _mm_set1_epi8(char(b)); }
  static Vector Pairs(uint16_t pair) { return _mm_set1_epi16(int16_t(pair)); }
  static Vector Or(Vector a, Vector b) { return _mm_or_si128(a, b); }
  static Vector And(Vector a, Vector b) { return _mm_and_si128(a, b); }
  static Vector AndNot(Vector a, Vector b) { return _mm_andnot_si128(a, b); }
  static Vector Xor(Vector a, Vector b) { return _mm_xor_si128(a, b); }
  static Vector Equal(Vector a, Vector b) { return _mm_cmpeq_epi8(a, b); }
  static uint32_t Mask(Vector v) { return uint32_t(_mm_movemask_epi8(v)); }
};
#endif
using Vector = Lanes::Vector;
constexpr size_t kWidth = Lanes::kWidth;

// Where a block holds one of N bytes with a bit set, the block as stored
// from a place of parity `phase` on: the bytes looked for are scrambled
// instead of the block.
template <int N>
class BlockTest {
 public:
  BlockTest(const uint8_t (&bytes)[4], uint8_t bit, uint16_t key, size_t phase) : bit_(Lanes::Bytes(bit)) {
    const uint16_t pair = phase == 0 ? key : uint16_t(key << 8 | key >> 8);
    // Setting the bit after scrambling sets it in the byte as it was.
    const Vector scrambling = Lanes::AndNot(bit_, Lanes::Pairs(pair));
    for (int i = 0; i < N; ++i) bytes_[i] = Lanes::Xor(Lanes::Bytes(uint8_t(bytes[i] | bit)), scrambling);
  }
  Vector Hits(Vector block) const {
    block = Lanes::Or(block, bit_);
    Vector hits = Lanes::Equal(block, bytes_[0]);
    for (int i = 1; i < N; ++i) hits = Lanes::Or(hits, Lanes::Equal(block, bytes_[i]));
    return hits;
  }

 private:
  Vector bit_;
  Vector bytes_[N];
};

// The last starts are taken as one block that overlaps the one before it,
// so that nothing past the region is read.
template <int N>
size_t Find(const Ends& ends, const uint8_t* bytes, size_t region, Check check, void* context) {
  const size_t to_last = ends.to_last;
  if (region < kWidth + to_last) return 0;
  auto first = [&](size_t phase) { return BlockTest<N>(ends.first, ends.first_bit, ends.key, phase); };
  auto last = [&](size_t phase) { return BlockTest<N>(ends.last, ends.last_bit, ends.key, phase); };
  auto hits = [&](size_t at, const BlockTest<N>& starts, const BlockTest<N>& stops) {
    return Lanes::And(starts.Hits(Lanes::Load(bytes + at)), stops.Hits(Lanes::Load(bytes + at + to_last)));
  };
  auto found = [&](size_t at, Vector hits, unsigned skipped) {
    for (uint32_t mask = Lanes::Mask(hits) >> skipped << skipped; mask != 0; mask &= mask - 1) {
      if (check(context, at + size_t(__builtin_ctz(mask)))) return true;
    }
    return false;
  };
  const BlockTest<N> starts = first(0), stops = last(to_last % 2);
  size_t at = 0;
  // Two blocks a turn: most turns find nothing in either.
  for (; at + 2 * kWidth + to_last <= region; at += 2 * kWidth) {
    const Vector one = hits(at, starts, stops), two = hits(at + kWidth, starts, stops);
    if (Lanes::Mask(Lanes::Or(one, two)) != 0 && (found(at, one, 0) || found(at + kWidth, two, 0))) return kFound;
  }
  if (at + kWidth + to_last <= region) {
    if (found(at, hits(at, starts, stops), 0)) return kFound;
    at += kWidth;
  }
  const size_t tail = region - kWidth - to_last;
  if (at - tail < kWidth &&
      found(tail, hits(tail, first(tail % 2), last((tail + to_last) % 2)), unsigned(at - tail))) {
    return kFound;
  }
  return tail + kWidth;
}

size_t FindAny(const Ends& ends, const uint8_t* bytes, size_t region, Check check, void* context) {
  if (ends.count == 1) return Find<1>(ends, bytes, region, check, context);
  if (ends.count == 2) return Find<2>(ends, bytes, region, check, context);
  return Find<4>(ends, bytes, region, check, context);
}

}  // namespace
#endif

#if defined(LENSLOG_FIND_BLOCKS_AVX2)
size_t FindBlocks32(const Ends& ends, const uint8_t* bytes, size_t region, Check check, void* context) {
  return FindAny(ends, bytes, region, check, context);
}
#else
size_t FindBlocks(const Ends& ends, const uint8_t* bytes, size_t region, Check check, void* context) {
#if defined(LENSLOG_HAVE_FIND_BLOCKS32)
  static const bool avx2 = __builtin_cpu_supports("avx2");
  if (avx2) return FindBlocks32(ends, bytes, region, check, context);
#endif
#if defined(__SSE2__)
  return FindAny(ends, bytes, region, check, context);
#else
  (void)ends, (void)bytes, (void)region, (void)check, (void)context;
  return 0;
#endif
}
#endif

}  // namespace lenslog::find_blocks
