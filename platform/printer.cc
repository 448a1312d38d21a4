// The printer ports over device files and print commands.
//
// Invariants: a port's target exists only while its job runs; job_ holds
// the raw bytes handed to the job so far, so that a command started afresh
// after a fault can be given the whole job again. A job ends when neither
// a stream nor a PrintJob is left on its port; stop_ tells how the last
// job ended until the next one begins.
#include "platform/printer.h"

#include <cerrno>
#include <memory>

#include "base/cp437.h"
#include "platform/files.h"
#include "platform/print_target.h"
#include "platform/printer_setting.h"

namespace lenslog {
namespace {

Status FromErrno(int err) { return Status::Error(DosErrorFromErrno(err), err); }

// Code page 437 to UTF-8, leaving ASCII and the control bytes (CR, LF, FF)
// as they are.
std::string ToUtf8(std::string_view bytes) {
  std::string out;
  out.reserve(bytes.size());
  for (char c : bytes) {
    auto byte = uint8_t(c);
    if (byte < 0x80) {
      out.push_back(c);
    } else {
      AppendUtf8(Cp437ToUnicode(byte), out);
    }
  }
  return out;
}

struct Settings {
  DeviceFaultPrompt prompt;
  PrintWaitPolicy wait;
};

Settings& Shared() {
  static Settings settings;
  return settings;
}

class Port {
 public:
  explicit Port(PrinterPort port) : port_(port) {}

  void AddUser(std::string_view title) {
    if (users_++ == 0) {
      stop_ = JobStop::kNone;
      title_.clear();
    }
    if (!title.empty()) title_ = std::string(title);
  }

  bool Start() {
    if (stop_ != JobStop::kNone) return false;
    return target_ != nullptr || Settle(Open()).ok();
  }

  Status Write(std::string_view bytes) {
    if (stop_ != JobStop::kNone) return FromErrno(EIO);
    PrintOutcome out = target_ != nullptr ? PrintOutcome::Done() : Open();
    if (out.ok()) out = Send(bytes);
    for (;;) {
      if (out.ok()) {
        job_.append(bytes);
        sent_ = job_.size();
        return Status::Ok();
      }
      Status s = Settle(out);
      if (!s.ok()) return s;
      out = Send(bytes);  // reopened
    }
  }

  // Drops one user; the job ends with the last.
  Status RemoveUser() {
    if (--users_ > 0) return Status::Ok();
    Status s = Status::Ok();
    if (target_ != nullptr && stop_ == JobStop::kNone) {
      for (;;) {
        PrintOutcome out = target_->Finish(Shared().wait);
        target_.reset();
        s = Settle(out);
        if (s.ok() == out.ok()) break;  // finished, or stopped
        // reopened on Retry, given the whole job: finish it again
      }
    }
    target_.reset();
    job_.clear();
    sent_ = 0;
    return s;
  }

  JobStop stop() const { return stop_; }

 private:
  // Opens the destination the setting names now; a command is given the
  // job so far, a device only what comes next.
  PrintOutcome Open() {
    std::optional<PrinterDestination> dest = CurrentPrinterDestination(port_);
    if (!dest) return PrintOutcome::Fault(ENODEV, "no printer is set");
    AddJobTitle(*dest, title_);
    utf8_ = dest->utf8;
    std::unique_ptr<PrintTarget> target;
    if (PrintOutcome out = OpenPrintTarget(*dest, target); !out.ok()) return out;
    target_ = std::move(target);
    sent_ = dest->kind == PrinterDestination::kCommand ? 0 : job_.size();
    if (sent_ < job_.size()) {
      PrintOutcome out = Send(std::string_view(job_).substr(sent_));
      if (!out.ok()) return out;
      sent_ = job_.size();
    }
    return PrintOutcome::Done();
  }

  PrintOutcome Send(std::string_view bytes) {
    return target_->Write(utf8_ ? std::string_view(ToUtf8(bytes)) : bytes, Shared().wait);
  }

  // A failed step asks the operator once and reopens on Retry: Ok once the
  // destination is open again (or was), else the failure with the job
  // stopped.
  Status Settle(PrintOutcome out) {
    while (!out.ok()) {
      target_.reset();  // a command still running is ended
      if (out.kind == PrintOutcome::kGivenUp) return Stop(JobStop::kWaitGivenUp, EINTR);
      if (Ask(out) != DeviceAnswer::kRetry) return Stop(JobStop::kFailed, out.os_errno);
      out = Open();
    }
    return Status::Ok();
  }

  Status Stop(JobStop why, int err) {
    stop_ = why;
    return FromErrno(err != 0 ? err : EIO);
  }

  DeviceAnswer Ask(const PrintOutcome& out) {
    if (!Shared().prompt) return DeviceAnswer::kFail;
    DeviceAnswer answer = Shared().prompt(DeviceFault{.device = PrinterName(port_),
                                                      .os_errno = out.os_errno,
                                                      .cause = out.cause,
                                                      .setting = PrinterSettingVariable(port_)});
    return answer == DeviceAnswer::kAbort ? DeviceAnswer::kFail : answer;
  }

  PrinterPort port_;
  int users_ = 0;
  std::string title_;
  std::unique_ptr<PrintTarget> target_;
  std::string job_;
  size_t sent_ = 0;  // how much of job_ the target has taken
  bool utf8_ = false;
  JobStop stop_ = JobStop::kNone;
};

Port& PortOf(PrinterPort port) {
  static Port lpt1(PrinterPort::kLpt1);
  static Port lpt2(PrinterPort::kLpt2);
  return port == PrinterPort::kLpt1 ? lpt1 : lpt2;
}

}  // namespace

void SetDeviceFaultPrompt(DeviceFaultPrompt prompt) { Shared().prompt = std::move(prompt); }
void SetPrinterWaitHook(std::function<bool()> hook) { Shared().wait.give_up = std::move(hook); }
void SetPrinterStallLimit(std::chrono::milliseconds limit) { Shared().wait.stall_limit = limit; }

PrinterStream::PrinterStream(PrinterPort port) : port_(port) { PortOf(port).AddUser({}); }
PrinterStream::~PrinterStream() { Close(); }

Status PrinterStream::Write(std::string_view bytes) { return PortOf(port_).Write(bytes); }

Status PrinterStream::Close() {
  if (!open_) return Status::Ok();
  open_ = false;
  return PortOf(port_).RemoveUser();
}

PrintJob::PrintJob(PrinterPort port, std::string_view title) : port_(port) {
  PortOf(port).AddUser(title);
}
PrintJob::~PrintJob() { End(); }

bool PrintJob::Start() { return PortOf(port_).Start(); }

bool PrintJob::End() {
  if (!held_) return stop() == JobStop::kNone;
  held_ = false;
  return PortOf(port_).RemoveUser().ok();
}

JobStop PrintJob::stop() const { return PortOf(port_).stop(); }

}  // namespace lenslog
