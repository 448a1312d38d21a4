// The commands of lenslog-db over the equipment files, through the record
// engine and with its locking.
#pragma once

#include <ostream>

#include "platform/stream_writer.h"

#include "tools/lenslog_db/command_line.h"

namespace lenslog {

// Exit statuses.
inline constexpr int kExitOk = 0;
inline constexpr int kExitProblems = 1;  // check found problems
inline constexpr int kExitNoMatch = 1;   // find or list --where selected no record
inline constexpr int kExitBadInput = 2;  // nothing was written
inline constexpr int kExitUnusable = 3;  // missing, locked or damaged files
inline constexpr int kExitOutput = 4;    // the output could not be written
inline constexpr int kExitPipeClosed = 141;  // the reader of the output went away (as SIGPIPE ends a program)

// Runs the command on the files of line.directory: results on out, messages
// on err. Returns the exit status; a failed write of the output gives
// kExitOutput with a message, or kExitPipeClosed without one when the reader
// went away. The engine's halts (a damaged file) end the program as they do
// in Lenslog.
int RunCommand(const CommandLine& line, StreamWriter& out, std::ostream& err);

}  // namespace lenslog
