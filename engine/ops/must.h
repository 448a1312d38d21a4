// Inside the engine: the key and memo calls halt on their own failures; a
// failure that still comes back (a test hook let the halt return) halts here
// with the statement's text.
#pragma once

#include <string_view>
#include <utility>

#include "base/status.h"
#include "platform/halt.h"

namespace lenslog {

template <typename T>
T Must(Result<T> r, std::string_view operation) {
  if (!r.ok()) Halt(operation, r.status().code());
  return std::move(r.value());
}

inline void Must(const Status& s, std::string_view operation) {
  if (!s.ok()) Halt(operation, s.code());
}

}  // namespace lenslog
