// A few threads of the program's own, made at the first need and kept for
// the run, that take jobs handed to them: work that would wait each time for
// a thread to be made (milliseconds on a busy machine) waits only for one to
// wake. The helpers take no signals (BlockSignalsInThisThread). They live as
// long as the process: at its end they end with it, wherever they are, so a
// job must leave nothing half done that outlives the process (reading a
// mapping, committing a file and unmapping are such jobs).
#pragma once

#include <functional>

namespace lenslog {

// The most jobs run at once.
inline constexpr unsigned kHelperThreads = 4;

// Hands `job` to `copies` helpers (at most kHelperThreads), each running it
// once as soon as one is free, and returns at once: nothing waits for it.
// The job must own what it uses, or the caller must wait for what it does
// by its own means. False when no helper could be made (the job then runs
// nowhere).
bool HandToHelpers(const std::function<void()>& job, unsigned copies = 1);

}  // namespace lenslog
