/*
 * Packs and unpacks bytes with two run-length schemes, one over 2-byte units and one over single
 * bytes. The encoders ask RunLength how often the unit at the current position repeats, then write
 * a run or the plain units. The decoders check that a whole unit or run is left in the input and
 * append it through AppendRun, which enforces the size limit.
 */
#include "help/help_codec.h"

#include <algorithm>

namespace lenslog {
namespace {

constexpr uint8_t kPairRun = 0xFF;
constexpr uint8_t kByteRun = 0x00;
constexpr size_t kMaxRun = 255;

// Appends `count` copies of `unit` to `out` unless that would pass `limit`.
bool AppendRun(std::vector<uint8_t>& out, std::span<const uint8_t> unit, size_t count, size_t limit) {
  if (out.size() + unit.size() * count > limit) return false;
  for (size_t i = 0; i < count; ++i) out.insert(out.end(), unit.begin(), unit.end());
  return true;
}

// The length of the run of equal units starting at `at`, capped at kMaxRun.
size_t RunLength(std::span<const uint8_t> bytes, size_t at, size_t unit) {
  size_t n = 1;
  // The length test comes first so that the comparison stays inside the input. The cap makes a
  // count fit one byte: 300 equal units become runs of 255 and 45.
  while (n < kMaxRun && at + (n + 1) * unit <= bytes.size() &&
         std::equal(bytes.begin() + long(at), bytes.begin() + long(at + unit),
                    bytes.begin() + long(at + n * unit))) {
    ++n;
  }
  return n;
}

}  // namespace

std::optional<std::vector<uint8_t>> DecodePairStream(std::span<const uint8_t> in, size_t size) {
  // An odd size gets one padding byte, which the final resize removes: 15 flags arrive as 16
  // bytes.
  const size_t limit = size + (size & 1);
  std::vector<uint8_t> out;
  out.reserve(limit);
  size_t i = 0;
  while (i < in.size()) {
    const bool run = in[i] == kPairRun;
    const size_t step = run ? 4 : 2;
    if (i + step > in.size()) return std::nullopt;
    const auto unit = in.subspan(run ? i + 1 : i, 2);
    if (!AppendRun(out, unit, run ? in[i + 3] : 1, limit)) return std::nullopt;
    i += step;
  }
  if (out.size() != limit) return std::nullopt;
  out.resize(size);
  return out;
}

std::vector<uint8_t> EncodePairStream(std::span<const uint8_t> bytes) {
  std::vector<uint8_t> out;
  for (size_t i = 0; i + 1 < bytes.size();) {
    const size_t n = RunLength(bytes, i, 2);
    // A run takes 4 bytes, so two equal pairs gain nothing and three save 2. A pair starting with
    // 0xFF is written as a run even when single, or the decoder would take it for a run marker.
    if (n >= 3 || bytes[i] == kPairRun) {
      out.insert(out.end(), {kPairRun, bytes[i], bytes[i + 1], uint8_t(n)});
    } else {
      for (size_t k = 0; k < n; ++k) out.insert(out.end(), {bytes[i], bytes[i + 1]});
    }
    i += 2 * n;
  }
  return out;
}

std::optional<std::vector<uint8_t>> DecodeByteStream(std::span<const uint8_t> in, size_t size) {
  if (in.empty()) {
    if (size != 0) return std::nullopt;
    return std::vector<uint8_t>{};
  }
  const bool coded = in[0] != 0;
  std::vector<uint8_t> out;
  out.reserve(size);
  size_t i = 1;
  while (i < in.size()) {
    const bool run = coded && in[i] == kByteRun;
    const size_t step = run ? 3 : 1;
    if (i + step > in.size()) return std::nullopt;
    const auto unit = in.subspan(run ? i + 1 : i, 1);
    if (!AppendRun(out, unit, run ? in[i + 2] : 1, size)) return std::nullopt;
    i += step;
  }
  if (out.size() != size) return std::nullopt;
  return out;
}

std::vector<uint8_t> EncodeByteStream(std::span<const uint8_t> bytes) {
  std::vector<uint8_t> coded{1};
  for (size_t i = 0; i < bytes.size();) {
    const size_t n = RunLength(bytes, i, 1);
    // A run costs 3 bytes, so it pays from 4 equal bytes on; a zero byte needs the run form at any
    // length.
    if (n >= 4 || bytes[i] == kByteRun) {
      coded.insert(coded.end(), {kByteRun, bytes[i], uint8_t(n)});
    } else {
      coded.insert(coded.end(), bytes.begin() + long(i), bytes.begin() + long(i + n));
    }
    i += n;
  }
  // Five blanks give 4 coded bytes against 6 plain ones, but isolated zeros cost 3 bytes each and
  // can make the plain form shorter. Plain also wins a tie.
  if (coded.size() < bytes.size() + 1) return coded;
  std::vector<uint8_t> plain{0};
  plain.insert(plain.end(), bytes.begin(), bytes.end());
  return plain;
}

}  // namespace lenslog
