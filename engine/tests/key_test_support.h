// What the key file tests share: the equipment keys, a record buffer that
// fills them and an in-memory file system.
#pragma once

#include <cstdint>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "engine/format/declaration.h"
#include "engine/format/keyfile.h"
#include "platform/files.h"

namespace lenslog::testing {

inline constexpr KeyComponentDecl kDeptMake[] = {{kTypeText, 1, 0, 10}, {kTypeText, 4, 55, 15}};
inline constexpr KeyComponentDecl kMakeModel[] = {{kTypeText, 4, 55, 15}, {kTypeText, 5, 70, 15}};
inline constexpr KeyDecl kByDept = {"ITM:BY_DEPT", 0x30, kDeptMake};    // key length 25, 17 per node
inline constexpr KeyDecl kByMake = {"ITM:BY_MAKE", 0x30, kMakeModel};  // key length 30, 14 per node

// An equipment record buffer with the given department and make.
inline std::vector<uint8_t> Record(const std::string& dept, const std::string& make) {
  std::vector<uint8_t> r(341, ' ');
  std::memcpy(r.data(), dept.data(), std::min<size_t>(dept.size(), 10));
  std::memcpy(r.data() + 55, make.data(), std::min<size_t>(make.size(), 15));
  return r;
}

// A two-digit text: "00", "01", ... so that values sort as the numbers.
inline std::string Digits(int n) {
  char buf[8];
  std::snprintf(buf, sizeof buf, "%02d", n);
  return buf;
}

inline std::unique_ptr<KeyFile> CreateAndOpen(FileSystem& fs, const KeyDecl& key, const std::string& path = "K.K01") {
  if (!KeyFile::Create(fs, path, key).ok()) return nullptr;
  auto kf = KeyFile::Open(fs, path, key, OpenMode::kReadWrite);
  return kf.ok() ? std::move(*kf) : nullptr;
}

inline std::vector<uint8_t> ReadAll(FileSystem& fs, const std::string& path) {
  auto f = fs.Open(path, OpenMode::kReadOnly);
  if (!f.ok()) return {};
  std::vector<uint8_t> bytes(*(*f)->Size());
  (void)(*f)->Read(0, bytes.data(), bytes.size());
  return bytes;
}

inline void WriteAll(FileSystem& fs, const std::string& path, const std::vector<uint8_t>& bytes) {
  auto f = fs.Create(path);
  if (f.ok()) (void)(*f)->Write(0, bytes.data(), bytes.size());
}

}  // namespace lenslog::testing
