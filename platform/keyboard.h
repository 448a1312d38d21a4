// The keyboard: the one way the program reads keys. A terminal backend
// (platform/terminal.h) decodes what the terminal sends; the scripted
// backend (platform/scripted_keyboard.h) replays keys for tests.
//
// While a read waits, the idle hook runs about once per timer tick (55 ms);
// the display blank-out counts time there. Before a backend waits it shows
// the video memory (the terminal backend flushes the renderer).
//
// Ctrl-C (and SIGINT) do not reach the program as keys: they raise the
// Ctrl-Break flag (platform/ctrl_break.h) and the read goes on waiting.
#pragma once

#include <functional>

#include "platform/keys.h"

namespace lenslog {

inline constexpr int kTickMs = 55;

class Keyboard {
 public:
  virtual ~Keyboard() = default;

  // Waits for a key and takes it. Never returns keys::kNone.
  KeyCode ReadKey();
  // The key waiting, without taking it; keys::kNone when none.
  KeyCode KeyWaiting();
  // Waits at most `hundredths` hundredths of a second for a key and takes
  // it; keys::kNone when none came in time. 0 only looks.
  KeyCode ReadKeyWithin(int hundredths);
  // Waits at most `hundredths` hundredths of a second for a key and returns
  // it without taking it; keys::kNone when none came in time.
  KeyCode WaitForKey(int hundredths);

  // Runs while a read waits; an empty function removes the hook.
  void SetIdleHook(std::function<void()> hook) { idle_ = std::move(hook); }

 protected:
  // Waits until a key is queued or `ms` have passed and returns the first
  // key queued without removing it (keys::kNone on time-out). `ms` is 0 to
  // only look, at most kTickMs otherwise.
  virtual KeyCode Poll(int ms) = 0;
  // Removes the first key. REQUIRES: the last Poll returned a key.
  virtual void Pop() = 0;

 private:
  std::function<void()> idle_;
};

// The keyboard the program reads; never null. Until one is set it is a
// keyboard that has no keys and is never done waiting.
Keyboard& Keys();
void SetKeyboard(Keyboard* keyboard);  // nullptr restores the empty one

// The NumLock state. Terminals show no such light; the field editor sets it
// and the keypad sends what the terminal sends.
bool NumLock();
void SetNumLock(bool on);

}  // namespace lenslog
