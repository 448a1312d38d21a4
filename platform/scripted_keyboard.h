// A keyboard that replays a script of keys at set times on a FixedClock, so
// every screen can be driven in tests without a terminal.
//
//   FixedClock clock;
//   SetClock(&clock);
//   ScriptedKeyboard kb(clock);
//   kb.Type("NIKON").Press({keys::kEnter, keys::kEsc}).Key(keys::kDown, 600);
//   SetKeyboard(&kb);
//
// Waiting moves the clock: a read that waits for a key due later advances
// the clock to that key's time; a read with a time limit that runs out
// advances it by the limit.
#pragma once

#include <cstddef>
#include <cstdint>
#include <deque>
#include <initializer_list>
#include <string_view>

#include "platform/clock.h"
#include "platform/keyboard.h"

namespace lenslog {

class ScriptedKeyboard final : public Keyboard {
 public:
  // How long a read may wait for a key once the script is empty before the
  // test is taken to be stuck (it then aborts with a message).
  static constexpr uint64_t kStuckAfterMs = 10 * 60 * 1000;

  explicit ScriptedKeyboard(FixedClock& clock);

  // Queues a key that comes `after_ms` after the key queued before it (or
  // after now, when that was earlier).
  ScriptedKeyboard& Key(KeyCode key, uint64_t after_ms = 0);
  ScriptedKeyboard& Press(std::initializer_list<KeyCode> keys);
  // Each byte of the code-page-437 text as a character key.
  ScriptedKeyboard& Type(std::string_view text);
  // Ctrl-Break, as the terminal backend reports Ctrl-C.
  ScriptedKeyboard& Break(uint64_t after_ms = 0);

  // Once the script is empty every read gets this key (keys::kNone: a read
  // that would wait for ever aborts the test instead).
  void SetWhenEmpty(KeyCode key) { when_empty_ = key; }
  std::size_t Remaining() const { return script_.size(); }

 protected:
  KeyCode Poll(int ms) override;
  void Pop() override;

 private:
  struct Entry {
    KeyCode key;  // keys::kNone: Ctrl-Break
    uint64_t at_ms;
  };
  void Queue(KeyCode key, uint64_t after_ms);
  void MoveClockTo(uint64_t ms);
  void CheckNotStuck();

  FixedClock& clock_;
  std::deque<Entry> script_;
  uint64_t last_at_ms_ = 0;
  uint64_t idle_since_ms_ = 0;
  KeyCode when_empty_ = keys::kNone;
};

}  // namespace lenslog
