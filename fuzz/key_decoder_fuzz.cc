// Random bytes through the key decoder: it never crashes, a byte-by-byte
// delivery decodes exactly like one delivery of all bytes, and time-outs
// always settle what is pending.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>
#include <vector>

#include "platform/key_decoder.h"

namespace {

using lenslog::KeyDecoder;
using lenslog::KeyEvent;

std::vector<KeyEvent> Whole(std::string_view bytes, KeyDecoder::Options o) {
  KeyDecoder d(o);
  std::vector<KeyEvent> out;
  d.Feed(bytes, 0, out);
  if (d.Pending()) d.Timeout(out);
  return out;
}

std::vector<KeyEvent> ByteByByte(std::string_view bytes, KeyDecoder::Options o) {
  KeyDecoder d(o);
  std::vector<KeyEvent> out;
  for (char c : bytes) d.Feed(std::string_view(&c, 1), 0, out);
  if (d.Pending()) d.Timeout(out);
  return out;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size == 0) return 0;
  KeyDecoder::Options options;
  options.linux_console = (data[0] & 1) != 0;
  const std::string_view bytes(reinterpret_cast<const char*>(data + 1), size - 1);
  if (Whole(bytes, options) != ByteByByte(bytes, options)) std::abort();

  // In chunks with the clock moving: every deadline is settled by a time-out.
  KeyDecoder d(options);
  std::vector<KeyEvent> out;
  uint64_t now = 0;
  for (size_t i = 0; i < bytes.size();) {
    const size_t n = std::min(bytes.size() - i, 1 + size_t(uint8_t(bytes[i]) % 7));
    d.Feed(bytes.substr(i, n), now, out);
    now += uint8_t(bytes[i]) * 3;
    i += n;
    if (d.Pending() && d.Deadline() <= now) d.Timeout(out);
  }
  if (d.Pending()) d.Timeout(out);
  if (d.Pending()) std::abort();
  return 0;
}
