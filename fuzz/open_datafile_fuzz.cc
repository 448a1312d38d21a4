// Arbitrary bytes as the equipment data file LENSLG.DAT, beside valid empty
// key and memo files: OPEN and reading the records must halt or succeed,
// never crash, read out of bounds or loop. Halts throw out of the engine here
// (the program's halt would end the process).
#include <cstddef>
#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "app/declarations.h"
#include "engine/datafile.h"
#include "engine/file_names.h"
#include "engine/owner_key.h"
#include "platform/endian.h"
#include "platform/files.h"
#include "runtime/halt.h"

namespace lenslog {
namespace {

struct Halted {};
void ThrowHalt(uint16_t) { throw Halted{}; }
void QuietWindow(const std::vector<std::string>&) {}

const char* const kCompanions[] = {"/data/LENSLG.K01", "/data/LENSLG.K02", "/data/LENSLG.K03",
                                   "/data/LENSLG.MEM"};

std::vector<uint8_t> ReadAll(FileSystem& fs, const std::string& path) {
  auto f = fs.Open(path, OpenMode::kReadOnly);
  std::vector<uint8_t> bytes(size_t(*(*f)->Size()));
  (void)(*f)->Read(0, bytes.data(), bytes.size());
  return bytes;
}

// The companions of a freshly created equipment file.
const std::map<std::string, std::vector<uint8_t>>& EmptyCompanions() {
  static const auto files = [] {
    auto fs = NewMemFileSystem();
    SetFiles(fs.get());
    {
      DataFile itm(kEquipmentDecl);
      (void)Create(itm);
    }
    std::map<std::string, std::vector<uint8_t>> out;
    for (const char* path : kCompanions) out[path] = ReadAll(*fs, path);
    SetFiles(nullptr);
    return out;
  }();
  return files;
}

// With the first byte odd the rest is taken as a plain header: its checksum
// is set and it is scrambled as the engine writes it, so that the fuzzer gets
// past the checksum to the later checks.
std::vector<uint8_t> DataFileBytes(const uint8_t* data, size_t size) {
  std::vector<uint8_t> bytes(data + 1, data + size);
  if ((data[0] & 1) == 0 || bytes.size() < kHeaderSize) return bytes;
  PutU16(&bytes[83], 0);
  uint16_t sum = 0;
  for (size_t i = 0; i < kHeaderSize; ++i) sum = uint16_t(sum + bytes[i]);
  PutU16(&bytes[83], sum);
  Scramble(&bytes[4], kHeaderSize - 4, OwnerKey(EquipmentOwnerId()));
  return bytes;
}

void Exercise(const uint8_t* data, size_t size) {
  if (size < 1) return;
  auto fs = NewMemFileSystem();
  for (const auto& [path, bytes] : EmptyCompanions()) {
    (void)(*fs->Create(path))->Write(0, bytes.data(), bytes.size());
  }
  std::vector<uint8_t> bytes = DataFileBytes(data, size);
  (void)(*fs->Create("/data/LENSLG.DAT"))->Write(0, bytes.data(), bytes.size());
  SetFiles(fs.get());
  try {
    DataFile itm(kEquipmentDecl);
    uint16_t code = Open(itm);
    if (itm.is_open()) {
      (void)code;
      uint32_t slots = itm.header().slots < 32 ? itm.header().slots : 32;
      for (uint32_t n = 1; n <= slots; ++n) (void)itm.ReadRecord(n);
    }
  } catch (const Halted&) {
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
