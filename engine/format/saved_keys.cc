#include "engine/format/saved_keys.h"

#include "engine/format/key_value.h"

namespace lenslog {

// Invariant: values_ and built_ have one entry per declared key once Reset
// ran; an entry not built holds no meaning until Build fills it from image_.

void SavedKeyValues::Reset() {
  image_.clear();
  values_.assign(keys_.size(), {});
  built_.assign(keys_.size(), true);
}

void SavedKeyValues::Remember(std::span<const uint8_t> record, size_t count) {
  if (values_.size() != keys_.size()) Reset();
  // The keys that keep their values must not come to read the new image.
  for (size_t i = count; i < values_.size(); ++i) Build(i);
  image_.assign(record.begin(), record.end());
  for (size_t i = 0; i < count; ++i) built_[i] = false;
}

std::vector<uint8_t>& SavedKeyValues::operator[](size_t i) {
  if (values_.size() != keys_.size()) Reset();
  Build(i);
  return values_[i];
}

void SavedKeyValues::Build(size_t i) {
  if (built_[i]) return;
  const KeyDecl& key = keys_[i];
  values_[i].resize(key.length());
  BuildKeyValue(key, image_.data(), values_[i].data());
  built_[i] = true;
}

}  // namespace lenslog
