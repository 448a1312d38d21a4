// What an editor makes of one key. The editors of the fields (text, text
// box, picture) take a key and the insert mode and change only their own
// state; what the key asks of the world around them comes back here, and
// the field loop that runs them beeps, keeps the insert mode, draws and
// ends the run-through. So an editor runs the same in a test as on the
// display.
#pragma once

#include <optional>

namespace lenslog {

enum class Leave { kForward, kBackward };

struct EditResult {
  std::optional<Leave> leave;     // the field is left in this direction
  bool refused = false;           // the key did nothing it could: beep
  bool toggle_insert = false;     // Ins: the insert mode changes
  bool stop_run_through = false;  // a value that must be typed again
};

}  // namespace lenslog
