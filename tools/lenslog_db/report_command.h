// lenslog-db report: one of Lenslog's three listings, printed by the
// program's own report procedures, so that the bytes are those of its text
// file (or of its printer job).
#pragma once

#include <ostream>

#include "platform/stream_writer.h"
#include "tools/lenslog_db/command_line.h"

namespace lenslog {

// Prints line.report from the equipment file, which the caller has opened
// as ITM_FILE, with the owner's name and company from CONTROL.DAT (blank
// without one): to out, to line.report_file, or to printer line.printer.
// Returns the exit status; a printer that could not be reached, or a file
// that could not be written, is told on err.
int PrintReport(const CommandLine& line, StreamWriter& out, std::ostream& err);

}  // namespace lenslog
