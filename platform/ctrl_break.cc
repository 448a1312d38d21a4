/*
 * A single atomic flag carries the break request from either raising function to TakeBreak.
 */
#include "platform/ctrl_break.h"

#include <atomic>
#include <csignal>

namespace lenslog {

std::atomic<bool> ctrl_break_internal::flag{false};
static_assert(std::atomic<bool>::is_always_lock_free);

namespace {

BreakHook break_hook = nullptr;

}  // namespace

void RaiseBreak() {
  // Set before the hook runs, so the hook can already see or take the break.
  ctrl_break_internal::flag.store(true);
  if (break_hook) break_hook();
}

void RaiseBreakFromSignal() {
  ctrl_break_internal::flag.store(true);
}

bool TakeBreak() {
  // Reading and clearing in one step keeps a signal that lands in between from being lost.
  return ctrl_break_internal::flag.exchange(false);
}

BreakHook SetBreakHook(BreakHook hook) {
  const BreakHook previous = break_hook;
  break_hook = hook;
  return previous;
}

}  // namespace lenslog
