#include "platform/sync_together.h"

#include <pthread.h>
#include <signal.h>

#include <algorithm>
#include <condition_variable>
#include <cstddef>
#include <mutex>
#include <thread>
#include <vector>

namespace lenslog {
namespace {

// Workers that each take one file of the step in hand, sync it and say so.
class SyncPool {
 public:
  ~SyncPool() {
    {
      std::lock_guard lock(mutex_);
      stopping_ = true;
    }
    work_.notify_all();
    for (std::thread& t : threads_) t.join();
  }

  // Syncs files[1..] on the workers and files[0] here; waits for all.
  void Run(std::span<File* const> files, std::span<Status> results) {
    std::unique_lock lock(mutex_);
    while (threads_.size() < files.size() - 1) threads_.emplace_back([this] { Work(); });
    files_ = files;
    results_ = results;
    next_ = 1;
    left_ = files.size() - 1;
    lock.unlock();
    work_.notify_all();
    results[0] = files[0]->Sync();
    lock.lock();
    done_.wait(lock, [this] { return left_ == 0; });
    files_ = {};
    results_ = {};
  }

 private:
  void Work() {
    BlockSignalsInThisThread();
    std::unique_lock lock(mutex_);
    for (;;) {
      work_.wait(lock, [this] { return stopping_ || next_ < files_.size(); });
      if (stopping_) return;
      const size_t i = next_++;
      File* file = files_[i];
      lock.unlock();
      Status result = file->Sync();
      lock.lock();
      results_[i] = std::move(result);
      if (--left_ == 0) done_.notify_one();
    }
  }

  std::mutex mutex_;
  std::condition_variable work_, done_;
  std::vector<std::thread> threads_;
  std::span<File* const> files_;
  std::span<Status> results_;
  size_t next_ = 0, left_ = 0;
  bool stopping_ = false;
};

// Never destroyed: the data files' last commits run as the program ends,
// when they close (engine/format/datafile.h), after other statics are gone.
SyncPool& Pool() {
  static SyncPool& pool = *new SyncPool;
  return pool;
}

// One step at a time: the pool holds one step's files.
std::mutex& StepMutex() {
  static std::mutex& step = *new std::mutex;
  return step;
}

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
  std::lock_guard step(StepMutex());
  Pool().Run(files, results);
}

}  // namespace lenslog
