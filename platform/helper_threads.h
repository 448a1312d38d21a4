// A few threads of the program's own, made at the first need and kept for
// the run, that take jobs handed to them: work that would wait each time for
// a thread to be made (milliseconds on a busy machine) waits only for one to
// wake. The helpers take no signals (BlockSignalsInThisThread). At the end
// of the program each finishes the job in hand, and the jobs not yet taken
// are dropped.
#pragma once

#include <functional>

namespace lenslog {

// The most jobs run at once.
inline constexpr unsigned kHelperThreads = 4;

// Hands `job` to `copies` helpers (at most kHelperThreads), each running it
// once as soon as one is free, and returns at once: nothing waits for it.
// The job must own what it uses, or the caller must wait for what it does
// by its own means. False when no helper could be made, or once the
// helpers are gone at the end of the program (the job then runs nowhere).
bool HandToHelpers(const std::function<void()>& job, unsigned copies = 1);

}  // namespace lenslog
