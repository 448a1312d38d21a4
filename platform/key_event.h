// What the key decoder gives out for the bytes a terminal sends: a key, a
// Ctrl-Break, a beep for a character the code page lacks, or a reply of the
// terminal to one of the session's questions.
#pragma once

#include <cstdint>

#include "platform/keys.h"

namespace lenslog {

struct KeyEvent {
  enum Kind : uint8_t {
    kKey,                // `key` was pressed
    kBreak,              // Ctrl-Break (Ctrl-C)
    kBeep,               // a character the code page lacks, or malformed UTF-8
    kKittyReply,         // CSI ? flags u: the terminal speaks the kitty protocol
    kDeviceReply,        // CSI ? ... c: the primary device attributes
    kDirectColourReply,  // DCS 1 $ r ... 48:2 ... m: the terminal keeps a 24-bit colour
  };
  Kind kind = kKey;
  KeyCode key = keys::kNone;
  friend bool operator==(const KeyEvent&, const KeyEvent&) = default;
};

}  // namespace lenslog
