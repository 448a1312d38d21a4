/*
 * Collects text in memory and sends it to a descriptor, or to the write-behind thread once that is
 * on. Write and Put fill the buffer, Drain empties it through WriteOut, and the first error makes
 * WriteOut drop what follows.
 */
#include "platform/stream_writer.h"

#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "platform/write_behind.h"

namespace lenslog {

// A capacity of 0 would let Put's equality test pass a buffer that already holds a byte, so it
// becomes 1.
StreamWriter::StreamWriter(int fd, size_t capacity) : fd_(fd), capacity_(capacity == 0 ? 1 : capacity) {
  buffer_.reserve(capacity_);
}

StreamWriter::~StreamWriter() { Flush(); }

void StreamWriter::Write(std::string_view text) {
  if (buffer_.size() + text.size() <= capacity_) {
    buffer_.append(text);
    return;
  }
  Drain();
  // The buffer went out first to keep the order; a text of a full capacity or more skips the copy.
  if (text.size() >= capacity_) {
    WriteOut(text.data(), text.size());
  } else {
    buffer_.append(text);
  }
}

bool StreamWriter::pipe_closed() const { return error_ == EPIPE; }

int StreamWriter::Flush() {
  Drain();
  return error_;
}

void StreamWriter::WriteBehindFromNow() {
  if (behind_ == nullptr) behind_ = std::make_unique<WriteBehind>(fd_);
}

int StreamWriter::Finish() {
  Flush();
  if (behind_ != nullptr) {
    int behind = behind_->Finish();
    // An earlier failure is kept over the thread's.
    if (error_ == 0) error_ = behind;
    behind_.reset();
  }
  if (error_ != 0) return error_;
  int copy = ::dup(fd_);
  if (copy >= 0 && ::close(copy) != 0 && errno != EINTR) error_ = errno;
  return error_;
}

void StreamWriter::Drain() {
  WriteOut(buffer_.data(), buffer_.size());
  buffer_.clear();
}

void StreamWriter::WriteOut(const char* data, size_t size) {
  if (behind_ != nullptr) {
    if (error_ == 0 && !behind_->Write(std::string_view(data, size))) error_ = behind_->error();
    return;
  }
  while (size > 0 && error_ == 0) {
    ssize_t n = ::write(fd_, data, size);
    if (n < 0) {
      if (errno != EINTR) error_ = errno;
      continue;
    }
    if (n == 0) {
      error_ = EIO;  // a write that makes no progress would loop for ever
      continue;
    }
    data += n;
    size -= size_t(n);
  }
}

std::string ErrnoText(int err) { return std::strerror(err); }

}  // namespace lenslog
