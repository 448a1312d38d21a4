// The one result type of every call that can fail.
//
// A Status carries an error code of the run time's error table (base/error_code.h):
// codes 1 to 18 are DOS error numbers with DOS's meanings (the files layer turns
// every errno into one of them in one place, platform/dos_errors.cc), 19 and
// above are the run time's own. kNone is success. The errno that caused a
// DOS-class code is kept beside it for the halt report and for messages that
// name the OS error.
#pragma once

#include <cstdint>
#include <utility>

#include "base/error_code.h"

namespace lenslog {

class Status {
 public:
  Status() = default;
  static Status Ok() { return Status(); }
  static Status Error(ErrorCode code, int os_errno = 0) { return Status(code, os_errno); }

  bool ok() const { return code_ == ErrorCode::kNone; }
  ErrorCode code() const { return code_; }
  int os_errno() const { return os_errno_; }

  friend bool operator==(const Status&, const Status&) = default;

 private:
  Status(ErrorCode code, int os_errno) : code_(code), os_errno_(os_errno) {}
  ErrorCode code_ = ErrorCode::kNone;
  int os_errno_ = 0;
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
