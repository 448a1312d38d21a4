// The two run-length codings of the help file's cell streams (the layout of
// each is described in help/help_file.h). Decoders stop at the first byte
// that would make the output longer than expected, so a damaged stream can
// neither read past its end nor grow without bound.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <vector>

namespace lenslog {

// Pair coding: 2-byte units, 0xFF u0 u1 count for a run. Decodes to exactly
// `size` bytes, rounded up to whole units; nullopt when the stream ends in
// the middle of a unit or a run, or decodes to another length.
std::optional<std::vector<uint8_t>> DecodePairStream(std::span<const uint8_t> in, size_t size);
// REQUIRES: bytes.size() is even.
std::vector<uint8_t> EncodePairStream(std::span<const uint8_t> bytes);

// Byte coding: a mode byte, then plain bytes (mode 0) or bytes with
// 0x00 b count for a run. Decodes to exactly `size` bytes or nullopt.
std::optional<std::vector<uint8_t>> DecodeByteStream(std::span<const uint8_t> in, size_t size);
// Picks the shorter of the plain and the run-coded form.
std::vector<uint8_t> EncodeByteStream(std::span<const uint8_t> bytes);

}  // namespace lenslog
