#include "platform/write_behind.h"

#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdlib>
#include <system_error>
#include <vector>

namespace lenslog {
namespace {

// A sleeping thread is woken once this much is waiting (or half the queue,
// when that is less); less is taken when its short wait runs out.
constexpr size_t kWakeBytes = size_t(4) << 10;
constexpr auto kLongestWait = std::chrono::milliseconds(5);

// The writers still running, finished by std::exit before the program ends.
class RunningWriters {
 public:
  static RunningWriters& Get() {
    static RunningWriters* writers = [] {
      std::atexit([] { Get().FinishAll(); });
      return new RunningWriters;  // kept past the static destructors
    }();
    return *writers;
  }
  void Add(WriteBehind* writer) {
    std::lock_guard lock(mutex_);
    writers_.push_back(writer);
  }
  void Remove(WriteBehind* writer) {
    std::lock_guard lock(mutex_);
    writers_.erase(std::remove(writers_.begin(), writers_.end(), writer), writers_.end());
  }

 private:
  void FinishAll() {
    std::vector<WriteBehind*> writers;
    {
      std::lock_guard lock(mutex_);
      writers.swap(writers_);
    }
    for (WriteBehind* writer : writers) writer->Finish();
  }

  std::mutex mutex_;
  std::vector<WriteBehind*> writers_;
};

// Every signal but SIGPIPE stays with the program's other threads.
void TakeOnlyBrokenPipes() {
  sigset_t set;
  sigfillset(&set);
  sigdelset(&set, SIGPIPE);
  pthread_sigmask(SIG_BLOCK, &set, nullptr);
}

}  // namespace

// Invariants: while thread_ runs, only it writes to fd_, the chunks of
// pending_ in order after those of the batch it holds.

WriteBehind::WriteBehind(int fd, size_t queue_bytes)
    : fd_(fd), half_(std::max<size_t>(queue_bytes / 2, 1)), wake_bytes_(std::min(kWakeBytes, half_)) {
  pending_.reserve(half_);
  try {
    thread_ = std::thread([this] { Run(); });
  } catch (const std::system_error&) {
    return;  // no thread: the caller writes each chunk itself
  }
  RunningWriters::Get().Add(this);
}

WriteBehind::~WriteBehind() { Finish(); }

bool WriteBehind::Write(std::string_view text) {
  if (!thread_.joinable()) {
    if (error_ == 0 && !text.empty()) error_ = WriteChunk(text.data(), text.size());
    return error_ == 0;
  }
  std::unique_lock lock(mutex_);
  room_.wait(lock, [this] { return pending_.size() < half_ || error_ != 0; });
  if (error_ != 0) return false;
  pending_.append(text);
  if (writer_idle_ && pending_.size() >= wake_bytes_) {
    writer_idle_ = false;
    work_.notify_one();
  }
  return true;
}

int WriteBehind::error() const {
  std::lock_guard lock(mutex_);
  return error_;
}

int WriteBehind::Finish() {
  if (finished_) return error_;
  finished_ = true;
  if (!thread_.joinable()) return error_;
  {
    std::lock_guard lock(mutex_);
    finishing_ = true;
    work_.notify_one();
  }
  thread_.join();
  RunningWriters::Get().Remove(this);
  return error_;
}

void WriteBehind::Run() {
  TakeOnlyBrokenPipes();
  std::string batch;
  batch.reserve(half_);
  std::unique_lock lock(mutex_);
  for (;;) {
    if (pending_.empty()) {
      if (finishing_) return;
      writer_idle_ = true;
      work_.wait_for(lock, kLongestWait, [this] { return !writer_idle_ || finishing_; });
      writer_idle_ = false;
      if (pending_.empty()) continue;
    }
    std::swap(batch, pending_);
    room_.notify_one();
    const bool failed = error_ != 0;
    lock.unlock();
    const int failure = failed ? 0 : WriteChunk(batch.data(), batch.size());
    batch.clear();
    lock.lock();
    if (failure != 0) {
      error_ = failure;  // every later chunk is dropped
      room_.notify_one();  // a caller waiting for room learns of it now
    }
  }
}

int WriteBehind::WriteChunk(const char* data, size_t size) {
  while (size > 0) {
    ssize_t n = ::write(fd_, data, size);
    if (n < 0) {
      if (errno == EINTR) continue;
      return errno;
    }
    if (n == 0) return EIO;  // a write that makes no progress would loop for ever
    data += n;
    size -= size_t(n);
  }
  return 0;
}

}  // namespace lenslog
