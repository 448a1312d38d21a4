// The commands of lenslog-db over the equipment files, through the record
// engine and with its locking.
#pragma once

#include <ostream>

#include "tools/lenslog_db/command_line.h"

namespace lenslog {

// Exit statuses.
inline constexpr int kExitOk = 0;
inline constexpr int kExitProblems = 1;  // check found problems
inline constexpr int kExitBadInput = 2;  // nothing was written
inline constexpr int kExitUnusable = 3;  // missing, locked or damaged files

// Runs the command on the files of line.directory: results on out, messages
// on err. Returns the exit status. The engine's halts (a damaged file) end
// the program as they do in Lenslog.
int RunCommand(const CommandLine& line, std::ostream& out, std::ostream& err);

}  // namespace lenslog
