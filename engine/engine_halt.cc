#include "engine/engine_halt.h"

#include <cstdio>
#include <cstdlib>

#include "runtime/errors.h"

namespace lenslog {
namespace {

HaltHook g_hook = nullptr;

// Stands in for the run-time halt window and dump file until they exist:
// the report goes to the standard error and the program ends with 255.
[[noreturn]] void RunTimeHalt(std::string_view text, uint16_t code) {
  std::fprintf(stderr, "%.*s\r\nERROR CODE:%u %.*s\r\n", int(text.size()), text.data(), unsigned(code),
               int(ErrorTextFor(code).size()), ErrorTextFor(code).data());
  std::exit(255);
}

}  // namespace

void SetEngineHaltHook(HaltHook hook) { g_hook = hook; }

Status EngineHalt(std::string_view text, uint16_t code) {
  SetError(code);
  if (g_hook == nullptr) RunTimeHalt(text, code);
  g_hook(text, code);
  return Status::Error(code);
}

Status EngineHaltOnDos(const std::string& path, const Status& failure) {
  SetError(failure);
  std::string text = path + " :" + std::to_string(failure.code());
  if (g_hook == nullptr) RunTimeHalt(text, failure.code());
  g_hook(text, failure.code());
  return failure;
}

}  // namespace lenslog
