// Readable names of key codes ("Enter", "Ctrl-PgUp", "Alt-X", "Shift-F1",
// "a"), for tests, logs and the terminal demo.
#pragma once

#include <string>

#include "platform/keys.h"

namespace lenslog {

// A character key is named by its glyph in UTF-8; a code with no meaning by
// "key " and its number.
std::string KeyName(KeyCode key);

}  // namespace lenslog
