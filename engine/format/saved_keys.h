// The key values of the current record as it was last read or written, the
// values PUT and DELETE remove from the key files and PUT compares with to
// find the keys that changed. A read only keeps a copy of the record bytes;
// a key's value is built from that copy the first time it is asked for, so
// that a walk which never writes builds no key value at all.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

#include "engine/format/declaration.h"

namespace lenslog {

class SavedKeyValues {
 public:
  // REQUIRES: keys outlive this object.
  explicit SavedKeyValues(std::span<const KeyDecl> keys) : keys_(keys) {}

  // Forgets everything: every value empty.
  void Reset();

  // After a read of `record`: the values of the first `count` keys become
  // those of the record (built when asked for); the others keep theirs.
  // REQUIRES: record holds every component of those keys; count <= the
  // declaration's key count.
  void Remember(std::span<const uint8_t> record, size_t count);

  // Key i's value; a value assigned through the reference stands until the
  // next Remember or Reset. REQUIRES: i < the declaration's key count.
  std::vector<uint8_t>& operator[](size_t i);

 private:
  void Build(size_t i);

  std::span<const KeyDecl> keys_;
  std::vector<uint8_t> image_;  // the record as last read
  std::vector<std::vector<uint8_t>> values_;
  std::vector<bool> built_;  // values_[i] is current; else build from image_
};

}  // namespace lenslog
