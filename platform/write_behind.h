// Writing behind: chunks of bytes written to a file descriptor by a thread
// of their own, so that the caller prepares the next chunk while the kernel
// copies the last one.
//
// The chunks go to the system in the order they were given: at each of its
// turns the thread takes every chunk waiting and writes them together, with
// one write() (more than one only when the system takes part of it), so a
// long run of small chunks costs few system calls. The chunks given and not
// yet written wait in a queue of about queue_bytes; Write() copies a chunk
// in and returns, and waits only while the queue is full. A chunk waits at
// most a few milliseconds before the thread takes it, even when no more
// follow, so the file holds each chunk that long after it was given.
//
// The first write the system refuses is kept (its errno); the chunks after
// it are dropped. Write() returns false once the caller can see the failure,
// which may be a few chunks after the one that failed, so that it stops
// preparing more; Finish() says for certain.
//
// Ending: Finish() waits until every chunk given has been written (or
// dropped after a failure) and ends the thread; the destructor calls it. A
// program ended through std::exit (a halt) finishes every writer still
// running first, so no chunk given is lost on that path either.
//
// The thread takes none of the program's asynchronous signals (Ctrl-C, a
// resize, a stop), which stay with the caller's thread; a write to a pipe
// whose reader has gone raises SIGPIPE in it, exactly as it would in the
// caller. If the thread cannot be started, Write() writes each chunk itself
// at once. No exception leaves the class.
//
//   WriteBehind behind(fd);
//   for (...) if (!behind.Write(section)) break;
//   if (int err = behind.Finish(); err != 0) ... report err ...
#pragma once

#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <mutex>
#include <string>
#include <string_view>
#include <thread>

namespace lenslog {

class WriteBehind {
 public:
  // Enough to carry the writes over the caller's slower stretches.
  static constexpr size_t kDefaultQueueBytes = size_t(4) << 20;

  // REQUIRES: fd is open for writing and outlives the writer.
  explicit WriteBehind(int fd, size_t queue_bytes = kDefaultQueueBytes);
  ~WriteBehind();
  WriteBehind(const WriteBehind&) = delete;
  WriteBehind& operator=(const WriteBehind&) = delete;

  // Queues text to be written. Returns false once a write has failed (text
  // is then dropped).
  // REQUIRES: Finish() has not been called.
  bool Write(std::string_view text);
  // The errno of the first failed write the caller can see so far; 0 while
  // none has failed.
  int error() const;
  // Waits until every chunk given is written or dropped, ends the thread
  // and returns the errno of the first failed write (0: all written). A
  // second call returns the same.
  int Finish();

 private:
  void Run();                    // the thread's loop
  int WriteChunk(const char* data, size_t size);  // the errno, 0 when all was written

  const int fd_;
  const size_t half_;        // a batch is let grow to half the queue
  const size_t wake_bytes_;  // what wakes the thread; at most half_
  mutable std::mutex mutex_;
  std::condition_variable work_;  // the thread waits here for a batch
  std::condition_variable room_;  // the caller waits here for room
  std::string pending_;           // guarded by mutex_: the chunks not yet taken
  bool writer_idle_ = false;      // guarded: the thread waits for work
  bool finishing_ = false;        // guarded
  int error_ = 0;                 // guarded once the thread runs
  std::thread thread_;            // not joinable: writing on the caller's thread
  bool finished_ = false;
};

}  // namespace lenslog
