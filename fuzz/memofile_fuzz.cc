// Arbitrary bytes as a memo file: opening it, reading every chain, checking
// the chains and writing to it must fail cleanly or succeed, never crash,
// read out of bounds or loop.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "engine/format/memofile.h"
#include "engine/ops/memo_check.h"

namespace lenslog {
namespace {

void Exercise(const uint8_t* data, size_t size) {
  if (size < 2) return;
  // The first byte picks the scrambling and the memo length; the rest is the file.
  MemoOptions options{uint16_t(1 + data[0] % 4 * 200), (data[0] & 0x80) != 0, 0x5A3C};
  auto fs = NewMemFileSystem();
  auto file = fs->Create("/f/LENSLG.MEM");
  if (!file.ok() || !(*file)->Write(0, data + 1, size - 1).ok()) return;
  auto memo = MemoFile::Open(std::move(*file), options);
  if (!memo.ok()) return;
  MemoFile& m = **memo;
  uint32_t blocks = *m.BlockCount();
  std::vector<uint8_t> buffer(options.memo_length, ' ');
  std::vector<MemoRef> refs;
  for (uint32_t first = 1; first <= blocks + 1 && first <= 64; ++first) {
    (void)m.Read(first, buffer);
    (void)m.Chain(first);
    refs.push_back({first, first});
  }
  (void)CheckMemoChains(m, refs);
  std::vector<uint8_t> text(options.memo_length, 'x');
  auto added = m.WriteNew(text);
  text.assign(text.size(), 'y');
  (void)m.Rewrite(1, text);
  (void)m.Free(added.ok() ? *added : 2);
}

}  // namespace
}  // namespace lenslog

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  lenslog::Exercise(data, size);
  return 0;
}
