// The halt: how the run time ends the program on a failure it cannot hand
// back (a damaged file, a failed read or write, exhausted memory).
//
// Halt() builds the halt report (what failed, the error code and text, the
// DOS error), shows it in the halt window (or on standard error while no
// window is installed), appends it and the system report (machine, operating
// system, memory, the open-files list) to "VESTRAL.DMP" in the start-up
// directory (the data directory; a link at the name is not followed, and the
// file keeps only its newest reports within 256 KB), sets the end reason 72 and ends with exit code 255 through
// std::exit, so that atexit handlers (the terminal's restore) run.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "base/status.h"
#include "platform/clock.h"

namespace lenslog {

inline constexpr std::string_view kRuntimeVersion = "1.00 Linux";
inline constexpr std::string_view kDumpFileName = "VESTRAL.DMP";
inline constexpr int kHaltExitCode = 255;

[[noreturn]] void Halt(std::string_view operation, ErrorCode code);

// A failed seek, read or write of an open file: the operation text is the
// path, " :" and the DOS extended error. The failure becomes the DOS error;
// a sharing violation (extended error 32) with no last error pending makes
// the last error 64.
[[noreturn]] void HaltOnIoError(std::string_view path, const Status& failure);

// The halt of a statement on a failure: naming where the failure happened
// when it says so (Status::halts(), as HaltOnIoError for a failed files-layer
// call), else the statement's operation text.
// REQUIRES: !failure.ok().
[[noreturn]] void HaltOn(const Status& failure, std::string_view operation);

// The halt report's lines (without line ends), from the operation text, the
// code, the last DOS error (base/errors.h) and the time.
std::vector<std::string> HaltReportLines(std::string_view operation, ErrorCode code,
                                         const DateTime& now);
// The system report's lines: machine, operating system, memory figures,
// the open-files list and the closing rule.
std::vector<std::string> SystemReportLines();

// Remembers the directory "VESTRAL.DMP" goes to, the data directory;
// start-up (and lenslog-db, for its -C) calls it once.
// Without a call, the current directory at the first halt is used.
void RememberStartupDirectory(std::string dir);

// The halt window, drawn by the screen layer once it is up. It shows the
// report lines and returns when the operator has read them.
using HaltWindow = void (*)(const std::vector<std::string>& report_lines);
void SetHaltWindow(HaltWindow window);  // nullptr: standard error

// For tests and fuzz targets only: called after the dump file is written,
// instead of ending the program. It must not return normally (a test throws
// from it); if it does, the program ends as usual.
using HaltExitForTesting = void (*)(ErrorCode code);
void SetHaltExitForTesting(HaltExitForTesting hook);

}  // namespace lenslog
