// Where a report's bytes go: a text file, one of the printer ports, or the
// standard printer stream (the "lpt1" port, which needs no opening and is
// never entered in the open-files list).
#pragma once

#include <memory>
#include <string>
#include <string_view>

#include "platform/status.h"

namespace lenslog {

class ReportOutput {
 public:
  virtual ~ReportOutput() = default;
  // Writes all bytes, unchanged.
  virtual Status Write(std::string_view bytes) = 0;
  // Makes what was written so far reach the file or the printer. Nothing
  // is buffered in the program: a text file is synced to the disk on Close.
  virtual Status Commit() = 0;
  // Releases the output and its open-files entry. Called once.
  virtual Status Close() = 0;
};

std::unique_ptr<ReportOutput> StandardPrinterStream();

// An opened output, or the standard printer stream standing in for one that
// could not be opened, with the reason.
struct OpenedOutput {
  std::unique_ptr<ReportOutput> output;
  Status failure;
};

// Opens the output a device name stands for: "lpt1" and "lpt2" (in any
// case) are the printer ports, anything else a file relative to the current
// directory. With append the existing file or device is written at its end
// (a missing file is created); without it a file is created or emptied.
// The output is entered in the open-files list under its full path with the
// kind "RPT". A name listed already gives 51 ("FILE ALREADY OPEN") before
// the file is touched, so an open file is never emptied under its owner.
// REQUIRES: name has no leading "+" and no trailing blanks.
OpenedOutput OpenReportOutput(const std::string& name, bool append);

// The path under which an output is listed: "LPT1", "LPT2", or the file's
// absolute path.
std::string ReportOutputPath(const std::string& name);

}  // namespace lenslog
