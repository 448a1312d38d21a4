/*
 * Bytes that arrive exactly at the end of the file collect in gathered_ and go to base_ as one
 * write once limit_ is reached. Calls that need those bytes in base_ drain them first through
 * WriteOut, which moves written_ forward. The two members together give the logical size, so each
 * path that changes base_ directly must also bring written_ up to date.
 */
#include "platform/append_buffer.h"

#include <algorithm>

namespace lenslog {
namespace {

// Invariant: the file beneath holds the first written_ bytes; gathered_
// holds the bytes from written_ on, and the file's size is their sum.
class AppendBufferedFile final : public File {
 public:
  AppendBufferedFile(std::unique_ptr<File> base, size_t buffer_bytes)
      : base_(std::move(base)), limit_(buffer_bytes) {}
  ~AppendBufferedFile() override { (void)WriteOut(); }

  Result<size_t> Read(uint64_t offset, void* buf, size_t n) override {
    // A read that ends at or below written_ leaves the buffer alone, so reading back old data does
    // not break up the gathering.
    if (offset + n > written_) {
      if (Status s = WriteOut(); !s.ok()) return s;
    }
    return base_->Read(offset, buf, n);
  }

  Status Write(uint64_t offset, const void* buf, size_t n) override {
    // With written_ 100 and 20 bytes gathered, only offset 120 appends; a write at 110 drains the
    // buffer first and then goes straight to base_.
    if (offset == end()) {
      const auto* bytes = static_cast<const uint8_t*>(buf);
      gathered_.insert(gathered_.end(), bytes, bytes + n);
      return gathered_.size() >= limit_ ? WriteOut() : Status::Ok();
    }
    if (offset + n > written_) {
      if (Status s = WriteOut(); !s.ok()) return s;
    }
    Status s = base_->Write(offset, buf, n);
    // An overwrite inside the file must not lower written_: from 120, ten bytes at 50 leave it at
    // 120, ten at 115 raise it to 125.
    if (s.ok()) written_ = std::max(written_, offset + n);
    return s;
  }

  Result<uint64_t> Size() override { return end(); }

  Status Truncate(uint64_t size) override {
    if (Status s = WriteOut(); !s.ok()) return s;
    Status s = base_->Truncate(size);
    // The buffer is empty by now, so end() equals the new size.
    if (s.ok()) written_ = size;
    return s;
  }

  Status Sync() override {
    if (Status s = WriteOut(); !s.ok()) return s;
    return base_->Sync();
  }

  Status Flush() override { return WriteOut(); }
  const std::string& path() const override { return base_->path(); }

 private:
  uint64_t end() const { return written_ + gathered_.size(); }

  // A failed write keeps nothing gathered: its error is the file's.
  Status WriteOut() {
    if (gathered_.empty()) return Status::Ok();
    Status s = base_->Write(written_, gathered_.data(), gathered_.size());
    if (s.ok()) written_ += gathered_.size();
    gathered_.clear();
    return s;
  }

  std::unique_ptr<File> base_;
  const size_t limit_;
  uint64_t written_ = 0;
  std::vector<uint8_t> gathered_;
};

}  // namespace

std::unique_ptr<File> NewAppendBufferedFile(std::unique_ptr<File> base, size_t buffer_bytes) {
  return std::make_unique<AppendBufferedFile>(std::move(base), buffer_bytes);
}

}  // namespace lenslog
