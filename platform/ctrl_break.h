// The Ctrl-Break flag: raised by Ctrl-C at the keyboard and by SIGINT,
// consumed by the run time's break check.
#pragma once

#include <atomic>

namespace lenslog {

// From the program's own thread: sets the flag, then runs the break hook
// when one is set (the run time shows its stop prompt from there).
void RaiseBreak();
// From a signal handler: only sets the flag (async-signal-safe).
void RaiseBreakFromSignal();

namespace ctrl_break_internal {
extern std::atomic<bool> flag;  // lock-free, so a signal handler may set it
}  // namespace ctrl_break_internal

// A plain load, cheap enough for a check at every record of a long walk.
inline bool BreakPending() { return ctrl_break_internal::flag.load(std::memory_order_relaxed); }
// Clears the flag; returns whether it was set.
bool TakeBreak();

// The hook RaiseBreak runs; nullptr for none. Returns the hook it replaces,
// so a prompt that sets its own can put the earlier one back.
using BreakHook = void (*)();
BreakHook SetBreakHook(BreakHook hook);

}  // namespace lenslog
