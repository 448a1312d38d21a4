// Where a report's bytes go: a text file, one of the printer ports, or the
// standard printer stream (the "lpt1" port, which needs no opening and is
// never entered in the open-files list).
#pragma once

#include <memory>
#include <string>
#include <string_view>

#include "base/status.h"
#include "platform/stream_writer.h"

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
  // True once the output takes nothing more: every later write is lost (a
  // stream or a text file whose write failed). A printer is tried again.
  virtual bool Broken() const { return false; }
};

std::unique_ptr<ReportOutput> StandardPrinterStream();

// An opened output, or one that could not be opened and the reason. An
// output that could not be opened takes nothing and is broken from the
// start: every write fails with the reason, and nothing meant for it goes
// anywhere else.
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

// A listing printed by a program without a screen (lenslog-db report) goes
// to a stream of its own: while a ReportStream lives, an output opened
// under its name, with or without "+", writes to the stream instead of a
// file of that name and is never listed as an open file. Each commit (one
// per section) is one write to the system, and a failed write breaks the
// output (ReportOutput::Broken). With utf8 the code page 437
// characters become UTF-8 and the CR bytes are left out, so that the lines
// end with LF alone.
class ReportStream {
 public:
  // REQUIRES: out outlives the stream; one stream at a time.
  ReportStream(std::string name, StreamWriter& out, bool utf8);
  ~ReportStream();
  ReportStream(const ReportStream&) = delete;
  ReportStream& operator=(const ReportStream&) = delete;
};

// Whether a text file of that name can be written: created (emptied) now,
// or Ok at once for the name of a ReportStream.
Status ProbeReportFile(const std::string& name);

// The path under which an output is listed: "LPT1", "LPT2", or the file's
// absolute path.
std::string ReportOutputPath(const std::string& name);

}  // namespace lenslog
