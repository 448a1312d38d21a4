#include "tools/lenslog_db/report_command.h"

#include <fcntl.h>
#include <signal.h>
#include <unistd.h>

#include <cstring>
#include <optional>
#include <string>

#include "app/declarations.h"
#include "app/report_listing.h"
#include "app/reports.h"
#include "engine/format/change_journal.h"
#include "engine/format/file_names.h"
#include "engine/ops/records.h"
#include "platform/print_target.h"
#include "platform/printer.h"
#include "report/output.h"
#include "tools/lenslog_db/commands.h"
#include "tools/lenslog_db/read_only_files.h"

namespace lenslog {
namespace {

using Procedure = void (*)();

// The procedures of a listing: text file, printer 1, printer 2; and the
// name of the text file.
struct Listings {
  Procedure text_file, printer1, printer2;
  const char* file_name;
};

Listings ListingsOf(ReportKind kind) {
  switch (kind) {
    case ReportKind::kMake: return {REPORT_MT, REPORT_M, REPORT_M2, "make.txt"};
    case ReportKind::kVendor: return {REPORT_VT, REPORT_V, REPORT_V2, "vendor.txt"};
    case ReportKind::kDept: break;
  }
  return {REPORT_DT, REPORT_D, REPORT_D2, "DEPT.TXT"};
}

// Whether a program that was stopped left changes to the control file in
// its change log (its owner's name and company, say).
bool ControlChangesLeft() {
  auto path = DataFilePath(kControlDecl.dos_name);
  if (!path.ok()) return false;
  auto waiting = ChangesWaiting(Files(), *path, 0, false);
  return waiting.ok() && waiting->to_write();
}

// CON := the control record, blank when there is none. Changes left in the
// control file's log are written to it first by an open that may write, as
// the equipment file's are; a directory that cannot be written keeps them
// in the log.
void ReadOwner() {
  std::memset(&CON, ' ', sizeof CON);
  if (ControlChangesLeft()) {
    (void)Open(CON_FILE);
    CON_FILE.Close();
  }
  ReadOnlyScope read_only;
  const ErrorCode opened = Open(CON_FILE);
  if ((opened == ErrorCode::kNone || opened == ErrorCode::kFileOpenedReadOnly) && Get(CON_FILE, 1) != ErrorCode::kNone) std::memset(&CON, ' ', sizeof CON);
  CON_FILE.Close();
}

// A printer's fault is told on standard error and answered Fail: the
// listing ends there.
class PrinterFaultsToErr {
 public:
  explicit PrinterFaultsToErr(std::ostream& err) {
    SetDeviceFaultPrompt([&err](const DeviceFault& fault) {
      err << "lenslog-db: " << fault.device << " is off-line: " << fault.cause << " (set " << fault.setting
          << " to choose the printer)\n";
      return DeviceAnswer::kFail;
    });
  }
  ~PrinterFaultsToErr() { SetDeviceFaultPrompt({}); }
  PrinterFaultsToErr(const PrinterFaultsToErr&) = delete;
  PrinterFaultsToErr& operator=(const PrinterFaultsToErr&) = delete;
};

// Ctrl-C, a hang-up or SIGTERM while a listing goes to a printer ends the
// print command too, so that the part of the job sent so far is not
// printed, and then the program, as the signal would have.
class SignalsEndThePrinter {
 public:
  SignalsEndThePrinter() {
    struct sigaction action = {};
    action.sa_handler = EndPrinterAndProgram;
    sigemptyset(&action.sa_mask);
    for (size_t i = 0; i < std::size(kSignals); ++i) {
      ::sigaction(kSignals[i], &action, &old_[i]);
      if (old_[i].sa_handler == SIG_IGN) ::sigaction(kSignals[i], &old_[i], nullptr);  // as nohup set it
    }
  }
  ~SignalsEndThePrinter() {
    for (size_t i = 0; i < std::size(kSignals); ++i) ::sigaction(kSignals[i], &old_[i], nullptr);
  }
  SignalsEndThePrinter(const SignalsEndThePrinter&) = delete;
  SignalsEndThePrinter& operator=(const SignalsEndThePrinter&) = delete;

 private:
  static constexpr int kSignals[] = {SIGINT, SIGTERM, SIGHUP};
  static void EndPrinterAndProgram(int sig) {
    EndPrintCommandFromSignal();
    ::signal(sig, SIG_DFL);
    ::raise(sig);  // delivered as the handler returns
  }
  struct sigaction old_[std::size(kSignals)];
};

int ToPrinter(const Listings& listings, int printer, std::ostream& err) {
  PrinterFaultsToErr faults(err);
  SignalsEndThePrinter signals;
  (printer == 1 ? listings.printer1 : listings.printer2)();
  return LastListingEnd() == ListingEnd::kComplete ? kExitOk : kExitOutput;
}

// The text file's bytes on a stream (UTF-8 when asked). The sections go
// out from a thread of their own while the next ones are read and formatted.
void ToStream(const Listings& listings, StreamWriter& out, bool utf8) {
  out.WriteBehindFromNow();
  ReportStream stream(listings.file_name, out, utf8);
  listings.text_file();
}

int ToFile(const Listings& listings, const CommandLine& line, std::ostream& err) {
  const std::string& path = line.report_file;
  int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_NOFOLLOW | O_CLOEXEC, 0666);
  if (fd < 0) {
    err << "lenslog-db: cannot write " << path << ": " << ErrnoText(errno) << "\n";
    return kExitOutput;
  }
  int error;
  {
    StreamWriter out(fd);
    ToStream(listings, out, line.utf8);
    error = out.Finish();
  }
  if (::close(fd) != 0 && error == 0) error = errno;
  if (error == 0) return kExitOk;
  err << "lenslog-db: cannot write " << path << ": " << ErrnoText(error) << "\n";
  return kExitOutput;
}

}  // namespace

int PrintReport(const CommandLine& line, StreamWriter& out, std::ostream& err) {
  ReadOwner();
  const Listings listings = ListingsOf(line.report);
  if (line.printer != 0) return ToPrinter(listings, line.printer, err);
  if (!line.report_file.empty()) return ToFile(listings, line, err);
  ToStream(listings, out, line.utf8);
  return kExitOk;
}

}  // namespace lenslog
