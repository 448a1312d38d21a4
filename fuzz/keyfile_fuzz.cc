// Opens a key file made of the fuzzer's bytes, walks it both ways, searches
// it, checks it and changes it. A damaged file must come back as a failure
// (on which the statement above halts), never crash, read out of bounds or
// loop.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "engine/format/keyfile.h"
#include "engine/ops/keycheck.h"
#include "platform/files.h"

namespace lenslog {
namespace {

constexpr KeyComponentDecl kDeptMake[] = {{kTypeText, 1, 0, 10}, {kTypeText, 4, 55, 15}};
constexpr KeyDecl kByDept = {"ITM:BY_DEPT", 0x30, kDeptMake};

// Walks from a cursor to the end; a walk longer than the file's entries can
// be is a loop.
void WalkAll(KeyFile& kf, bool forward) {
  auto start = forward ? kf.First() : kf.Last();
  if (!start.ok() || !*start) return;
  KeyCursor at = **start;
  const uint64_t bound = uint64_t(kf.header().nodes) * kf.max_entries() + 1;
  for (uint64_t steps = 0;; ++steps) {
    if (steps > bound) __builtin_trap();
    auto more = forward ? kf.Next(at) : kf.Previous(at);
    if (!more.ok() || !*more) return;
  }
}

// A sound key file of three levels, grown by insertions, that inputs damage.
const std::vector<uint8_t>& SoundFile() {
  static const std::vector<uint8_t> bytes = [] {
    auto fs = NewMemFileSystem();
    std::vector<uint8_t> out;
    if (!KeyFile::Create(*fs, "S.K01", kByDept).ok()) return out;
    {
      auto kf = KeyFile::Open(*fs, "S.K01", kByDept, OpenMode::kReadWrite);
      if (!kf.ok()) return out;
      std::vector<uint8_t> record(341, ' ');
      for (uint32_t r = 1; r <= 320; ++r) {
        record[0] = uint8_t('A' + (r * 7) % 26);
        record[1] = uint8_t('A' + (r * 13) % 26);
        record[55] = uint8_t('0' + r % 3);
        (void)(*kf)->Insert(r, (*kf)->BuildValue(record.data()));
      }
    }
    auto file = fs->Open("S.K01", OpenMode::kReadOnly);
    out.resize(*(*file)->Size());
    (void)(*file)->Read(0, out.data(), out.size());
    return out;
  }();
  return bytes;
}

// An input starting with 'R' is the whole file; any other is read as
// (offset low, offset high, byte) triples written over the sound file.
std::vector<uint8_t> FileFor(const uint8_t* data, size_t size) {
  if (size > 0 && data[0] == 'R') return std::vector<uint8_t>(data + 1, data + size);
  std::vector<uint8_t> bytes = SoundFile();
  for (size_t i = 0; i + 2 < size && !bytes.empty(); i += 3) {
    bytes[(data[i] | data[i + 1] << 8) % bytes.size()] = data[i + 2];
  }
  return bytes;
}

}  // namespace
}  // namespace lenslog

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace lenslog;
  auto fs = NewMemFileSystem();
  {
    std::vector<uint8_t> bytes = FileFor(data, size);
    auto file = fs->Create("F.K01");
    if (!file.ok() || !(*file)->Write(0, bytes.data(), bytes.size()).ok()) return 0;
  }
  auto opened = KeyFile::Open(*fs, "F.K01", kByDept, OpenMode::kReadWrite);
  if (!opened.ok()) return 0;
  KeyFile& kf = **opened;
  WalkAll(kf, true);
  WalkAll(kf, false);
  (void)CheckKeyFile(kf);

  std::vector<uint8_t> value(kf.key_length(), ' ');
  for (size_t i = 0; i < value.size() && i < size; ++i) value[i] = data[size - 1 - i];
  (void)kf.Search(value);
  (void)kf.Search(value, 7);
  (void)kf.EntryAt(size);
  (void)kf.PositionOf(7);
  (void)kf.Insert(7, value);
  (void)kf.Remove(7, value);
  if (auto first = kf.First(); first.ok() && *first) {
    KeyCursor at = **first;
    std::vector<uint8_t> v(at.value(kf.entry_size()), at.value(kf.entry_size()) + kf.key_length());
    (void)kf.Remove(at.record(kf.entry_size()), v);
  }
  WalkAll(kf, true);
  return 0;
}
