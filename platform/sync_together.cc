#include "platform/sync_together.h"

#include <pthread.h>
#include <signal.h>

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <cstddef>
#include <memory>
#include <mutex>

#include "platform/helper_threads.h"

namespace lenslog {
namespace {

// One step's commits, taken one file at a time by the helpers and by the
// caller's thread, as each comes to them. Shared with the helpers, so that
// one that starts after the step is done finds no file left and ends; the
// files and results, the caller's, are touched only while the caller waits.
struct Step {
  std::span<File* const> files;
  std::span<Status> results;
  std::atomic<size_t> next{0};
  std::mutex mutex;
  std::condition_variable all_done;
  size_t done = 0;

  void Take() {
    for (size_t i; (i = next.fetch_add(1)) < files.size();) {
      Status result = files[i]->Sync();
      std::lock_guard lock(mutex);
      results[i] = std::move(result);
      if (++done == files.size()) all_done.notify_all();
    }
  }
  void AwaitAll() {
    std::unique_lock lock(mutex);
    all_done.wait(lock, [this] { return done == files.size(); });
  }
};

}  // namespace

void BlockSignalsInThisThread() {
  sigset_t all;
  sigfillset(&all);
  pthread_sigmask(SIG_BLOCK, &all, nullptr);
}

void SyncTogether(std::span<File* const> files, std::span<Status> results) {
  const bool together = files.size() > 1 && std::all_of(files.begin(), files.end(), [](File* f) {
                          return f->SyncsOnAnyThread();
                        });
  if (!together) {
    for (size_t i = 0; i < files.size(); ++i) results[i] = files[i]->Sync();
    return;
  }
  auto step = std::make_shared<Step>();
  step->files = files;
  step->results = results;
  // Without a helper to be had, this thread commits them all.
  (void)HandToHelpers([step] { step->Take(); }, unsigned(files.size() - 1));
  step->Take();
  step->AwaitAll();
}

}  // namespace lenslog
