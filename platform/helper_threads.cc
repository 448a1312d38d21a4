#include "platform/helper_threads.h"

#include <algorithm>
#include <condition_variable>
#include <deque>
#include <mutex>
#include <system_error>
#include <thread>
#include <vector>

#include "platform/sync_together.h"  // BlockSignalsInThisThread

namespace lenslog {
namespace {

class Helpers {
 public:
  bool Hand(const std::function<void()>& job, unsigned copies) {
    copies = std::min(copies, kHelperThreads);
    std::unique_lock lock(mutex_);
    try {
      while (threads_.size() < copies) threads_.emplace_back([this] { Work(); });
    } catch (const std::system_error&) {
      // As many as could be made take the copies in turn.
    }
    if (threads_.empty()) return false;
    for (unsigned c = 0; c < copies; ++c) jobs_.push_back(job);
    lock.unlock();
    work_.notify_all();
    return true;
  }

 private:
  void Work() {
    BlockSignalsInThisThread();
    std::unique_lock lock(mutex_);
    for (;;) {
      work_.wait(lock, [this] { return !jobs_.empty(); });
      const std::function<void()> job = std::move(jobs_.front());
      jobs_.pop_front();
      lock.unlock();
      job();
      lock.lock();
    }
  }

  std::mutex mutex_;
  std::condition_variable work_;
  std::vector<std::thread> threads_;
  std::deque<std::function<void()>> jobs_;
};

// Never destroyed, never joined: the data files' last commits run as the
// program ends, when they close (engine/format/datafile.h), after other
// statics are gone; and a process made by fork, which has none of the
// helpers, ends without waiting for them.
Helpers& Kept() {
  static Helpers& helpers = *new Helpers;
  return helpers;
}

}  // namespace

bool HandToHelpers(const std::function<void()>& job, unsigned copies) {
  return Kept().Hand(job, copies);
}

}  // namespace lenslog
