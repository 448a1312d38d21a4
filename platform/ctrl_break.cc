#include "platform/ctrl_break.h"

#include <atomic>
#include <csignal>

namespace lenslog {
namespace {

// Lock-free, so a signal handler may set it.
std::atomic<bool> break_flag{false};
static_assert(std::atomic<bool>::is_always_lock_free);
BreakHook break_hook = nullptr;

}  // namespace

void RaiseBreak() {
  break_flag.store(true);
  if (break_hook) break_hook();
}

void RaiseBreakFromSignal() {
  break_flag.store(true);
}

bool BreakPending() {
  return break_flag.load();
}

bool TakeBreak() {
  return break_flag.exchange(false);
}

BreakHook SetBreakHook(BreakHook hook) {
  const BreakHook previous = break_hook;
  break_hook = hook;
  return previous;
}

}  // namespace lenslog
