// Damaged equipment files: OPEN, reading the records by number, in file order
// and in key order, an ADD and DELETE, the integrity check and PACK must halt
// or succeed, never crash, read out of bounds or loop; the walk to the end
// in file order must halt where the loop of NEXT halts, after the same
// records. Halts throw out of the engine here (the
// program's halt would end the process).
//
// The first byte picks the form of the rest:
//   even: the bytes are LENSLG.DAT, beside valid empty key and memo files;
//   odd:  the bytes are patches (file, offset, byte: 4 bytes each) to a valid
//         set of files holding a few records, their keys and their notes, and
//         the data file's header checksum is set again afterwards when the
//         first byte has 0x02, so that damage behind the checksum is reached.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <map>
#include <string>
#include <vector>

#include "app/declarations.h"
#include "base/decimal.h"
#include "base/endian.h"
#include "engine/format/datafile.h"
#include "engine/format/file_names.h"
#include "engine/format/owner_key.h"
#include "engine/ops/file_scan.h"
#include "engine/ops/integrity.h"
#include "engine/ops/pack.h"
#include "engine/ops/records.h"
#include "engine/ops/sequence.h"
#include "platform/files.h"
#include "platform/halt.h"

namespace lenslog {
namespace {

struct Halted {
  ErrorCode code;
};
void ThrowHalt(ErrorCode code) { throw Halted{code}; }
void QuietWindow(const std::vector<std::string>&) {}

const char* const kFiles[] = {"/data/LENSLG.DAT", "/data/LENSLG.K01", "/data/LENSLG.K02",
                              "/data/LENSLG.K03", "/data/LENSLG.MEM"};
using FileSet = std::map<std::string, std::vector<uint8_t>>;

std::vector<uint8_t> ReadAll(FileSystem& fs, const std::string& path) {
  auto f = fs.Open(path, OpenMode::kReadOnly);
  std::vector<uint8_t> bytes(size_t(*(*f)->Size()));
  (void)(*f)->Read(0, bytes.data(), bytes.size());
  return bytes;
}

void SetText(char* field, size_t width, const std::string& text) {
  std::memset(field, ' ', width);
  std::memcpy(field, text.data(), std::min(width, text.size()));
}

// The files of an equipment file made by CREATE, then with `records` records
// added (every third deleted again).
FileSet MadeFiles(int records) {
  auto fs = NewMemFileSystem();
  SetFiles(fs.get());
  {
    DataFile itm(kEquipmentDecl, Files(), CurrentClock());
    (void)Create(itm);
    for (int i = 0; i < records; ++i) {
      Clear(itm);
      SetText(ITM.DEPT, sizeof ITM.DEPT, "D" + std::to_string(i % 7));
      SetText(ITM.MAKE, sizeof ITM.MAKE, "M" + std::to_string(i % 3));
      SetText(ITM.VENDER, sizeof ITM.VENDER, "V" + std::to_string(i));
      (void)PackDecimal(Decimal::FromCents(i * 101), ITM.COST);
      std::memset(ITM_NOTES, 'a' + i % 26, size_t(i * 37 % 256));
      (void)Add(itm);
      if (i % 3 == 2) (void)Delete(itm);
    }
  }
  FileSet out;
  for (const char* path : kFiles) out[path] = ReadAll(*fs, path);
  SetFiles(nullptr);
  return out;
}

void FixChecksum(std::vector<uint8_t>& dat) {
  if (dat.size() < kHeaderSize) return;
  const uint16_t key = OwnerKey(EquipmentOwnerId());
  Scramble(&dat[4], kHeaderSize - 4, key);
  PutU16(&dat[83], 0);
  uint16_t sum = 0;
  for (size_t i = 0; i < kHeaderSize; ++i) sum = uint16_t(sum + dat[i]);
  PutU16(&dat[83], sum);
  Scramble(&dat[4], kHeaderSize - 4, key);
}

FileSet FilesFromInput(const uint8_t* data, size_t size) {
  static const FileSet kEmpty = MadeFiles(0);
  static const FileSet kFull = MadeFiles(40);
  if ((data[0] & 1) == 0) {
    FileSet files = kEmpty;
    files[kFiles[0]].assign(data + 1, data + size);
    return files;
  }
  FileSet files = kFull;
  for (size_t i = 1; i + 4 <= size; i += 4) {
    std::vector<uint8_t>& bytes = files[kFiles[data[i] % std::size(kFiles)]];
    if (bytes.empty()) continue;
    bytes[GetU16(data + i + 1) % bytes.size()] = data[i + 3];
  }
  if ((data[0] & 2) != 0) FixChecksum(files[kFiles[0]]);
  return files;
}

// Every walk is bounded: a damaged header may claim any number of records.
void ReadAndWrite(DataFile& itm) {
  constexpr int kSteps = 64;
  for (uint32_t n = 0; n <= kSteps; ++n) (void)Get(itm, n);
  for (ErrorCode (*step)(DataFile&) : {&Next, &Previous}) {
    (void)Set(itm);
    for (int i = 0; i < kSteps && step(itm) == ErrorCode::kNone; ++i) {
    }
    for (size_t key = 0; key < itm.key_count(); ++key) {
      (void)SetKey(itm, key);
      for (int i = 0; i < kSteps && step(itm) == ErrorCode::kNone; ++i) {
      }
    }
  }
  Skip(itm, -3);
  (void)GetByPosition(itm, 0, 2);
  if (Add(itm) == ErrorCode::kNone) (void)Delete(itm);
}

// The records a walk to the end in file order visits, then what it
// returned or the code it halted with. A walk in file order ends: past the
// records the file holds a read halts.
std::vector<uint32_t> WalkToEnd(DataFile& itm, bool scan) {
  std::vector<uint32_t> seen;
  try {
    (void)Set(itm);
    if (scan) {
      seen.push_back(Number(NextToEnd(itm, [&seen](const ScannedRecord& r) { seen.push_back(r.number()); })));
    } else {
      ErrorCode code;
      while ((code = Next(itm)) == ErrorCode::kNone) seen.push_back(Pointer(itm));
      seen.push_back(Number(code));
    }
  } catch (const Halted& h) {
    seen.push_back(1000 + Number(h.code));
  }
  return seen;
}

void CompareWalksToEnd() {
  try {
    DataFile itm(kEquipmentDecl, Files(), CurrentClock());
    if (Open(itm) != ErrorCode::kNone) return;
    const std::vector<uint32_t> by_next = WalkToEnd(itm, false);
    if (WalkToEnd(itm, true) != by_next) std::abort();
  } catch (const Halted&) {
  }
}

void Exercise(const uint8_t* data, size_t size) {
  if (size < 1) return;
  auto fs = NewMemFileSystem();
  for (const auto& [path, bytes] : FilesFromInput(data, size)) {
    (void)(*fs->Create(path))->Write(0, bytes.data(), bytes.size());
  }
  SetFiles(fs.get());
  CompareWalksToEnd();
  try {
    DataFile itm(kEquipmentDecl, Files(), CurrentClock());
    if (Open(itm) == ErrorCode::kNone) ReadAndWrite(itm);
  } catch (const Halted&) {
  }
  // The integrity check reports what it finds; PACK halts or packs.
  for (bool pack : {false, true}) {
    try {
      DataFile itm(kEquipmentDecl, Files(), CurrentClock());
      if (pack) {
        (void)Pack(itm);
      } else {
        (void)CheckIntegrity(itm);
      }
    } catch (const Halted&) {
    }
  }
  SetFiles(nullptr);
}

}  // namespace
}  // namespace lenslog

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  lenslog::SetDataDirectory("/data");
  lenslog::RememberStartupDirectory("/data");
  lenslog::SetHaltWindow(&lenslog::QuietWindow);
  lenslog::SetHaltExitForTesting(&lenslog::ThrowHalt);
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  lenslog::Exercise(data, size);
  return 0;
}
