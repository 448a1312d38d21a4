// A buffered writer to an output stream (standard output, a pipe, a file)
// that checks every write.
//
// Text is gathered in a buffer and written out in large writes. The first
// write the system refuses (ENOSPC, EIO, EPIPE, ...) is kept; everything
// after it is dropped, so a caller may write a whole listing and look once at
// the end, or look at failed() in its loop to stop reading early. Nothing is
// ever reported as written that was not.
//
// A closed pipe (EPIPE, with SIGPIPE ignored) is a failure like any other
// here; pipe_closed() lets the caller end quietly, as the standard tools do
// when their reader has gone away.
//
//   StreamWriter out(STDOUT_FILENO);
//   for (...) out.Write(line);
//   if (int err = out.Finish(); err != 0 && err != EPIPE) ... report err ...
#pragma once

#include <cstddef>
#include <memory>
#include <string>
#include <string_view>

namespace lenslog {

class WriteBehind;

class StreamWriter {
 public:
  static constexpr size_t kDefaultCapacity = size_t(64) << 10;

  // REQUIRES: fd is open for writing and outlives the writer.
  explicit StreamWriter(int fd, size_t capacity = kDefaultCapacity);
  // Writes out what is still gathered; a failure then is lost, so call
  // Finish() when it matters.
  ~StreamWriter();
  StreamWriter(const StreamWriter&) = delete;
  StreamWriter& operator=(const StreamWriter&) = delete;

  void Write(std::string_view text);
  void Put(char c) {
    if (buffer_.size() == capacity_) Drain();
    buffer_.push_back(c);
  }
  StreamWriter& operator<<(std::string_view text) {
    Write(text);
    return *this;
  }

  // True once a write failed.
  bool failed() const { return error_ != 0; }
  // The errno of the first failed write, 0 while all went well.
  int error() const { return error_; }
  bool pipe_closed() const;

  // From now on what the writer writes out (each Flush(), or a full
  // buffer) is handed to a thread of its own, which writes it out in order,
  // together with what else is waiting (platform/write_behind.h); failed() and error()
  // learn of a failure some writes later, Finish() for certain.
  void WriteBehindFromNow();

  // Writes out everything gathered; returns error().
  int Flush();
  // Flush() for the end of the output, waiting for the writes handed to a
  // thread, with the check a close makes: some file systems (NFS) report a
  // late ENOSPC or EIO only when a descriptor of the file is closed, so a
  // duplicate of fd is closed and its failure kept. Returns error().
  int Finish();

 private:
  void Drain();
  void WriteOut(const char* data, size_t size);

  int fd_;
  size_t capacity_;
  std::string buffer_;
  int error_ = 0;
  std::unique_ptr<WriteBehind> behind_;  // null: writing on the caller's thread
};

// The text of an errno as a message ends with it ("No space left on device").
std::string ErrnoText(int err);

}  // namespace lenslog
