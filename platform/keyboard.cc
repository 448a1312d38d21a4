/*
 * Builds the timed and untimed waits for a key on two backend calls, Poll to look and Pop to take.
 * A wait is cut into slices of at most kTickMs, and the idle hook runs after a slice that brought
 * no key. The current keyboard and the NumLock flag are plain globals without a lock.
 */
#include "platform/keyboard.h"

#include <algorithm>
#include <cstdint>
#include <thread>

#include "platform/clock.h"

namespace lenslog {

KeyCode Keyboard::ReadKey() {
  for (;;) {
    const KeyCode key = Poll(kTickMs);
    if (key != keys::kNone) {
      Pop();
      return key;
    }
    if (idle_) idle_();
  }
}

KeyCode Keyboard::KeyWaiting() {
  return Poll(0);
}

KeyCode Keyboard::ReadKeyWithin(int hundredths) {
  const KeyCode key = WaitForKey(hundredths);
  if (key != keys::kNone) Pop();
  return key;
}

KeyCode Keyboard::WaitForKey(int hundredths) {
  Clock& clock = CurrentClock();
  // A negative time counts as 0. 12 hundredths make 120 ms, polled as 55, 55 and 10 when each
  // slice runs out.
  const uint64_t deadline = clock.MonotonicMs() + uint64_t(std::max(hundredths, 0)) * 10;
  for (;;) {
    const uint64_t now = clock.MonotonicMs();
    const int wait = now >= deadline ? 0 : int(std::min<uint64_t>(deadline - now, kTickMs));
    const KeyCode key = Poll(wait);
    // A wait of 0 is the last look, made even once the deadline has passed.
    if (key != keys::kNone || wait == 0) return key;
    if (idle_) idle_();
  }
}

namespace {

// No keys ever: a read waits (sleeping) until another keyboard is set.
class NoKeyboard final : public Keyboard {
 protected:
  KeyCode Poll(int ms) override {
    std::this_thread::sleep_for(std::chrono::milliseconds(ms));
    return keys::kNone;
  }
  void Pop() override {}
};

NoKeyboard no_keyboard;
Keyboard* current = &no_keyboard;
bool num_lock = false;

}  // namespace

Keyboard& Keys() {
  return *current;
}
void SetKeyboard(Keyboard* keyboard) {
  current = keyboard ? keyboard : &no_keyboard;
}

bool NumLock() {
  return num_lock;
}
void SetNumLock(bool on) {
  num_lock = on;
}

}  // namespace lenslog
