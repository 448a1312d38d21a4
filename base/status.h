// The one result type of every call that can fail.
//
// A Status carries an error code of the run time's error table (base/error_code.h):
// codes 1 to 18 are DOS error numbers with DOS's meanings (the files layer turns
// every errno into one of them in one place, platform/dos_errors.cc), 19 and
// above are the run time's own. kNone is success. The errno that caused a
// DOS-class code is kept beside it for the halt report and for messages that
// name the OS error.
//
// A failure the engine cannot hand back as an error code (a damaged key
// file, a failed read or write of an open file) also says where it happened:
// the statement that meets it halts with that text instead of its own.
#pragma once

#include <cstdint>
#include <string>
#include <utility>

#include "base/error_code.h"

namespace lenslog {

class Status {
 public:
  Status() = default;
  static Status Ok() { return Status(); }
  static Status Error(ErrorCode code, int os_errno = 0) { return Status(code, os_errno); }
  // A failure that halts naming `where` (a file's path, an operation text).
  static Status Halting(ErrorCode code, std::string where) {
    Status s(code, 0);
    s.where_ = std::move(where);
    return s;
  }
  // A failed call of the files layer on the file at path, which halts naming
  // the path and the DOS error.
  static Status HaltingOnIo(const Status& failure, std::string path) {
    Status s = failure;
    s.where_ = std::move(path);
    s.on_io_ = true;
    return s;
  }

  bool ok() const { return code_ == ErrorCode::kNone; }
  ErrorCode code() const { return code_; }
  int os_errno() const { return os_errno_; }
  // Whether the failure halts the statement that meets it, and where it
  // happened: a path, or an operation text; for a failed files-layer call
  // (on_io()) the path of the file.
  bool halts() const { return !where_.empty(); }
  const std::string& where() const { return where_; }
  bool on_io() const { return on_io_; }

  // Two results are equal when they carry the same code and errno; where a
  // failure happened does not make it another failure.
  friend bool operator==(const Status& a, const Status& b) {
    return a.code_ == b.code_ && a.os_errno_ == b.os_errno_;
  }

 private:
  Status(ErrorCode code, int os_errno) : code_(code), os_errno_(os_errno) {}
  ErrorCode code_ = ErrorCode::kNone;
  int os_errno_ = 0;
  std::string where_;
  bool on_io_ = false;
};

// A value or the Status that explains why there is none.
template <typename T>
class Result {
 public:
  Result(T value) : value_(std::move(value)) {}  // NOLINT: implicit by design
  Result(Status status) : status_(status) {}     // NOLINT: implicit by design

  bool ok() const { return status_.ok(); }
  const Status& status() const { return status_; }
  // REQUIRES: ok().
  T& value() { return value_; }
  const T& value() const { return value_; }
  T* operator->() { return &value_; }
  T& operator*() { return value_; }

 private:
  T value_{};
  Status status_;
};

}  // namespace lenslog
