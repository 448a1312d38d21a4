/*
 * Routes a halt to the run-time halt or to an installed hook; with a hook, the error is recorded
 * first, so it is already set when the hook runs, and then returned.
 */
#include "engine/format/engine_halt.h"

#include "base/errors.h"
#include "platform/halt.h"

namespace lenslog {
namespace {
HaltHook g_hook = nullptr;
}  // namespace

void SetEngineHaltHook(HaltHook hook) { g_hook = hook; }

Status EngineHalt(std::string_view text, ErrorCode code) {
  if (g_hook == nullptr) Halt(text, code);
  SetError(code);
  g_hook(text, code);
  return Status::Error(code);
}

Status EngineHaltOnDos(const std::string& path, const Status& failure) {
  if (g_hook == nullptr) HaltOnIoError(path, failure);
  SetError(failure);
  g_hook(path + " :" + std::to_string(Number(failure.code())), failure.code());
  return failure;
}

}  // namespace lenslog
