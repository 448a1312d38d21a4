/*
 * Delivers keys to the field editors and looks after alert keys, help and the blanking of an idle
 * display. ReadFieldKey takes a key from ReadOrBlankOut, drops one that wakes the display, serves
 * help and records the rest for LastKey and AlertEnded. Settings live in one ReadingState, results
 * in the state behind KeyReading.
 */
#include "screen/field_keys.h"

#include <algorithm>
#include <string>
#include <utility>
#include <vector>

#include "platform/clock.h"
#include "platform/display.h"
#include "platform/keyboard.h"
#include "screen/screen.h"
#include "screen/screen_state.h"

namespace lenslog {
namespace {

inline constexpr std::size_t kMaxAlertRanges = 16;

struct ReadingState {
  std::vector<std::pair<KeyCode, KeyCode>> alerts;
  HelpHook help;
  int blank_out_minutes = 0;
  uint64_t last_key_ms = 0;
  bool blanked = false;
};

ReadingState& Reading() {
  static ReadingState state;
  return state;
}

bool InAlertRange(KeyCode k) {
  for (const auto& [low, high] : Reading().alerts)
    if (k >= low && k <= high) return true;
  return false;
}

// Waits for a key; while none comes, switches the display off once the
// blank-out time has passed since the last key.
KeyCode ReadOrBlankOut(Keyboard& kb) {
  ReadingState& r = Reading();
  if (r.blank_out_minutes <= 0) return kb.ReadKey();
  for (;;) {
    const KeyCode k = kb.ReadKeyWithin(100);
    if (k != keys::kNone) return k;
    // A setting of 2 minutes blanks the display after 120000 ms without a key; the flag keeps it
    // from being switched off again on later rounds.
    if (!r.blanked && CurrentClock().MonotonicMs() - r.last_key_ms >= uint64_t(r.blank_out_minutes) * 60000) {
      CurrentDisplay().SetBlanked(true);
      r.blanked = true;
    }
  }
}

}  // namespace

KeyCode LastKey() { return KeyReading().last_key; }
void ClearLastKey() { KeyReading().last_key = 0; }
int Choice() { return KeyReading().choice; }

void Alert() { Reading().alerts.clear(); }
void Alert(KeyCode key) { Alert(key, key); }
void Alert(KeyCode low, KeyCode high) {
  auto& alerts = Reading().alerts;
  // A seventeenth range is dropped silently.
  if (alerts.size() >= kMaxAlertRanges) return;
  alerts.emplace_back(std::min(low, high), std::max(low, high));
}

bool InsertMode() { return KeyReading().insert_mode; }
void SetInsertMode(bool on) { KeyReading().insert_mode = on; }

KeyCode ReadFieldKey() {
  ReadingState& r = Reading();
  Keyboard& kb = Keys();
  for (;;) {
    const KeyCode k = ReadOrBlankOut(kb);
    r.last_key_ms = CurrentClock().MonotonicMs();
    if (r.blanked) {
      CurrentDisplay().SetBlanked(false);
      r.blanked = false;
      // The key that wakes the display does nothing else, so it cannot change a field the operator
      // could not see.
      continue;
    }
    if (k == keys::F(1) || k == keys::ShiftF(1)) {
      const std::string_view topic = CurrentHelpTopic();
      if (!AllBlank(topic)) {
        if (r.help) {
          const DisplayArea a = LastArea();
          r.help(a.row, a.col, a.width, topic);
        }
        // With a topic but no hook, the key is still swallowed; with a blank topic it goes on as
        // an ordinary key.
        continue;
      }
    }
    KeyReading().last_key = k;
    KeyReading().alert = InAlertRange(k);
    // The editor sees Enter, while LastKey keeps the real code and AlertEnded tells the two apart.
    return KeyReading().alert ? keys::kEnter : k;
  }
}

bool AlertEnded() { return KeyReading().alert; }

std::string_view CurrentHelpTopic() {
  const ScreenRecord* s = CurrentScreen();
  return s ? std::string_view(s->current_help) : std::string_view();
}

void SetHelpHook(HelpHook hook) { Reading().help = std::move(hook); }
void SetBlankOutMinutes(int minutes) {
  Reading().blank_out_minutes = minutes;
  // Idle time counts from this moment, not from an older key.
  Reading().last_key_ms = CurrentClock().MonotonicMs();
}

}  // namespace lenslog
