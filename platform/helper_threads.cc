#include "platform/helper_threads.h"

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <deque>
#include <mutex>
#include <system_error>
#include <thread>
#include <vector>

#include "platform/sync_together.h"

namespace lenslog {
namespace {

// Set once the kept helpers are gone at the end of the program: what is
// handed over after that (by the destructors of other statics) runs nowhere.
std::atomic<bool> g_gone{false};

class Helpers {
 public:
  ~Helpers() {
    g_gone = true;
    {
      std::lock_guard lock(mutex_);
      stopping_ = true;
    }
    work_.notify_all();
    for (std::thread& t : threads_) t.join();
  }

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
      work_.wait(lock, [this] { return stopping_ || !jobs_.empty(); });
      if (stopping_) return;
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
  bool stopping_ = false;
};

Helpers& Kept() {
  static Helpers helpers;
  return helpers;
}

}  // namespace

bool HandToHelpers(const std::function<void()>& job, unsigned copies) {
  return !g_gone && Kept().Hand(job, copies);
}

}  // namespace lenslog
