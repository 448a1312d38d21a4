// The insert mode and NumLock a field forces while it is edited, restored
// when it ends.
#pragma once

#include <cstdint>

namespace lenslog {

class FieldModes {
 public:
  // kOverwrite or kInsert force the insert mode; kNumLock switches NumLock
  // on.
  explicit FieldModes(uint16_t options);
  ~FieldModes();
  FieldModes(const FieldModes&) = delete;
  FieldModes& operator=(const FieldModes&) = delete;

 private:
  bool forced_insert_;
  bool saved_insert_;
  bool forced_num_lock_;
  bool saved_num_lock_;
};

}  // namespace lenslog
