// Commits of several files at once: a step of a durable change commits each
// file it wrote, and the commits of one step do not depend on each other, so
// they are issued together and waited for, and the step costs the slowest of
// them rather than their sum.
//
//   File* files[] = {&key1, &key2, &memo};
//   Status results[3];
//   SyncTogether(files, results);   // results[i]: files[i]'s Sync
//
// The syncs run on the program's kept helper threads (platform/
// helper_threads.h), alive also while the program ends, and on the caller's
// thread, each taking the next file as it comes to it. A file whose Sync may
// not run on another thread
// (the in-memory twins and the fault-injecting files, whose crash points
// count each commit in turn) makes the whole step run one after another, in
// the order given, on the caller's thread.
#pragma once

#include <span>

#include "base/status.h"
#include "platform/files.h"

namespace lenslog {

// REQUIRES: results.size() == files.size(); no file twice.
void SyncTogether(std::span<File* const> files, std::span<Status> results);

// Called first in a worker thread of the program's own (these syncs, the
// keys BUILD writes at once): it takes no signals, so that Ctrl-C, a resize
// or Ctrl-Z reach the main thread and interrupt its wait for a key.
void BlockSignalsInThisThread();

}  // namespace lenslog
