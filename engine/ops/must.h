// The record statements' halt on a failure of the calls below them: a
// failure that says where it happened halts naming that place, any other
// with the statement's text.
#pragma once

#include <string_view>
#include <utility>

#include "base/status.h"
#include "platform/halt.h"

namespace lenslog {

template <typename T>
T Must(Result<T> r, std::string_view operation) {
  if (!r.ok()) HaltOn(r.status(), operation);
  return std::move(r.value());
}

inline void Must(const Status& s, std::string_view operation) {
  if (!s.ok()) HaltOn(s, operation);
}

// For the calls whose every failure names where it happened (the data
// file's reads and writes).
template <typename T>
T Must(Result<T> r) {
  return Must(std::move(r), "");
}
inline void Must(const Status& s) { Must(s, ""); }

}  // namespace lenslog
