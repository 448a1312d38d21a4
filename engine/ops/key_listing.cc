/*
 * Marks in one pass over the records which of them a key should list, then ticks them off as a
 * walk in key order reports them, and halts on the first mismatch. A record's state goes from
 * expected to met; 0 stands for one the key leaves out or that is not live.
 */
#include "engine/ops/key_listing.h"

#include <string>

#include "engine/format/key_value.h"
#include "engine/format/keyfile.h"
#include "engine/ops/file_scan.h"
#include "engine/ops/must.h"
#include "engine/ops/sequence.h"

namespace lenslog {
namespace {

constexpr uint8_t kExpected = 1, kMet = 2;

}  // namespace

KeyListing::KeyListing(DataFile& file, size_t key) : file_(file), key_(key) {
  const KeyDecl& decl = file.decl().keys[key];
  expected_.assign(size_t(file.header().slots) + 1, 0);
  std::vector<uint8_t> record(file.decl().record_length), value(decl.length());
  (void)Set(file);
  (void)NextToEnd(file, [&](const ScannedRecord& r) {
    r.Read(0, record);
    BuildKeyValue(decl, record.data(), value.data());
    if ((decl.flags & kKeyKeepEmpty) != 0 || !KeyValueEmpty(decl, value.data())) expected_[r.number()] = kExpected;
  });
}

void KeyListing::Met(uint32_t r) {
  // A number beyond the array is taken as state 0 and so halts as a record the key leaves out. The
  // test for kMet comes first because that state also differs from kExpected.
  const uint8_t state = r < expected_.size() ? expected_[r] : 0;
  if (state == kMet) Must(Damaged("lists record " + std::to_string(r) + " twice"));
  if (state != kExpected) Must(Damaged("lists record " + std::to_string(r) + ", whose value it leaves out"));
  expected_[r] = kMet;
}

void KeyListing::Finish() const {
  for (uint32_t r = 1; r < expected_.size(); ++r) {
    if (expected_[r] == kExpected) Must(Damaged("lacks record " + std::to_string(r)));
  }
}

Status KeyListing::Damaged(const std::string& what) const {
  return Status::Halting(ErrorCode::kKeyFileMustBeRebuilt,
                         file_.key(key_).path() + " :the key " + what + "; rebuild the key files");
}

}  // namespace lenslog
