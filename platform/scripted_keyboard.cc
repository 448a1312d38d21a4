/*
 * Plays queued keys back against a fixed clock, moving the clock instead of sleeping. The queueing
 * calls give each entry an absolute due time; Poll advances the clock to the front entry and
 * returns its key, and Pop removes it.
 */
#include "platform/scripted_keyboard.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>

#include "platform/ctrl_break.h"

namespace lenslog {

ScriptedKeyboard::ScriptedKeyboard(FixedClock& clock) : clock_(clock) {
  last_at_ms_ = clock.MonotonicMs();
}

void ScriptedKeyboard::Queue(KeyCode key, uint64_t after_ms) {
  // With the last key due at 600 and the clock at 200, a delay of 50 gives 650; with the clock at
  // 1000 it gives 1050.
  last_at_ms_ = std::max(last_at_ms_, clock_.MonotonicMs()) + after_ms;
  script_.push_back({key, last_at_ms_});
}

ScriptedKeyboard& ScriptedKeyboard::Key(KeyCode key, uint64_t after_ms) {
  // kNone marks a Ctrl-Break in the script, so it cannot be queued as a key.
  if (key != keys::kNone) Queue(key, after_ms);
  return *this;
}

ScriptedKeyboard& ScriptedKeyboard::Press(std::initializer_list<KeyCode> keys) {
  for (KeyCode k : keys) Key(k);
  return *this;
}

ScriptedKeyboard& ScriptedKeyboard::Type(std::string_view text) {
  for (char c : text) Key(KeyCode(uint8_t(c)));
  return *this;
}

ScriptedKeyboard& ScriptedKeyboard::Break(uint64_t after_ms) {
  Queue(keys::kNone, after_ms);
  return *this;
}

void ScriptedKeyboard::MoveClockTo(uint64_t ms) {
  const uint64_t now = clock_.MonotonicMs();
  if (ms > now) clock_.AdvanceMs(ms - now);
}

KeyCode ScriptedKeyboard::Poll(int ms) {
  const uint64_t horizon = clock_.MonotonicMs() + uint64_t(std::max(ms, 0));
  // A Ctrl-Break that is due is taken out before the key behind it; the
  // break hook may itself read keys.
  while (!script_.empty() && script_.front().key == keys::kNone &&
         script_.front().at_ms <= horizon) {
    MoveClockTo(script_.front().at_ms);
    script_.pop_front();
    RaiseBreak();
  }
  if (!script_.empty() && script_.front().at_ms <= horizon) {
    MoveClockTo(script_.front().at_ms);
    idle_since_ms_ = clock_.MonotonicMs();
    // The key stays in front until Pop, so polling again returns it again.
    return script_.front().key;
  }
  // Returned at once, without moving the clock.
  if (script_.empty() && when_empty_ != keys::kNone) return when_empty_;
  MoveClockTo(horizon);
  if (script_.empty()) CheckNotStuck();
  return keys::kNone;
}

void ScriptedKeyboard::Pop() {
  if (!script_.empty()) script_.pop_front();
}

void ScriptedKeyboard::CheckNotStuck() {
  // Idle time counts from the last scripted key returned, on the fixed clock.
  if (clock_.MonotonicMs() - idle_since_ms_ < kStuckAfterMs) return;
  std::fprintf(stderr,
               "scripted keyboard: the script has run out of keys and a read waits for ever\n");
  std::abort();
}

}  // namespace lenslog
