/*
 * Forces the insert mode and NumLock for the lifetime of one object: the constructor records both
 * modes before its body changes them, and the destructor puts back just those that were forced.
 */
#include "screen/field_modes.h"

#include "platform/keyboard.h"
#include "screen/field_keys.h"
#include "screen/screen_decl.h"

namespace lenslog {

FieldModes::FieldModes(uint16_t options)
    : forced_insert_(options & (kOverwrite | kInsert)),
      saved_insert_(InsertMode()),
      forced_num_lock_(options & kNumLock),
      saved_num_lock_(NumLock()) {
  if (options & kOverwrite) SetInsertMode(false);
  if (options & kInsert) SetInsertMode(true);
  if (forced_num_lock_) SetNumLock(true);
}

FieldModes::~FieldModes() {
  if (forced_insert_) SetInsertMode(saved_insert_);
  if (forced_num_lock_) SetNumLock(saved_num_lock_);
}

}  // namespace lenslog
