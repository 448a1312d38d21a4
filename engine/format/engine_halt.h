// Halts of the record engine: the failures it cannot hand back to the
// caller (a damaged key file, a DOS failure on an open file).
//
// In the program a halt ends the run through the run-time halt and never
// returns. Tests and fuzz targets install a hook that records the halt and
// returns; the engine then hands the failure back up as a Status, so that a
// damaged file ends the operation cleanly instead of the process. Every engine
// path therefore returns right after a halt.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "base/status.h"

namespace lenslog {

using HaltHook = void (*)(std::string_view text, ErrorCode code);

// Installs a hook that is called instead of the run-time halt; nullptr
// restores the run-time halt.
void SetEngineHaltHook(HaltHook hook);

// Halts with the operation text (a file's path, "ERROR IN BUILD") and the
// error code. Returns Status::Error(code) only when a hook returned.
[[nodiscard]] Status EngineHalt(std::string_view text, ErrorCode code);

// Halts for a failed call of the files layer on the file at path: the text is
// the path followed by " :" and the DOS error, the DOS error becomes the last
// error. Returns the failure only when a hook returned.
[[nodiscard]] Status EngineHaltOnDos(const std::string& path, const Status& failure);

}  // namespace lenslog
