// The printer ports over device files and print commands.
//
// Invariants: a port's destination exists only while its job runs; job_
// holds the raw bytes handed to the job so far, so that a command started
// afresh after a fault can be given the whole job again. A job ends when
// neither an open stream nor a hold is left on its port.
#include "platform/printer.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <vector>

#include "platform/cp437.h"
#include "platform/files.h"
#include "platform/printer_setting.h"

namespace lenslog {
namespace {

Status FromErrno(int err) { return Status::Error(DosErrorFromErrno(err), err); }

Status WriteAll(int fd, std::string_view bytes) {
  while (!bytes.empty()) {
    ssize_t put = ::write(fd, bytes.data(), bytes.size());
    if (put < 0) {
      if (errno == EINTR) continue;
      return FromErrno(errno);
    }
    bytes.remove_prefix(size_t(put));
  }
  return Status::Ok();
}

class Destination {
 public:
  virtual ~Destination() = default;
  virtual Status Write(std::string_view bytes) = 0;
  // Ends the job: the destination is not used again.
  virtual Status Finish() = 0;
};

class DeviceDestination final : public Destination {
 public:
  explicit DeviceDestination(int fd) : fd_(fd) {}
  ~DeviceDestination() override { Finish(); }
  Status Write(std::string_view bytes) override { return WriteAll(fd_, bytes); }
  Status Finish() override {
    if (fd_ < 0) return Status::Ok();
    int rc = ::close(fd_);
    fd_ = -1;
    return rc == 0 ? Status::Ok() : FromErrno(errno);
  }

 private:
  int fd_;
};

class CommandDestination final : public Destination {
 public:
  CommandDestination(pid_t pid, int fd) : pid_(pid), fd_(fd) {}
  ~CommandDestination() override { Finish(); }
  Status Write(std::string_view bytes) override { return WriteAll(fd_, bytes); }
  Status Finish() override {
    if (fd_ < 0) return Status::Ok();
    ::close(fd_);
    fd_ = -1;
    int status = 0;
    while (::waitpid(pid_, &status, 0) < 0) {
      if (errno != EINTR) return FromErrno(errno);
    }
    if (WIFEXITED(status) && WEXITSTATUS(status) == 0) return Status::Ok();
    return FromErrno(EIO);
  }

 private:
  pid_t pid_;
  int fd_;
};

Result<std::unique_ptr<Destination>> OpenDevice(const std::string& path) {
  int fd = ::open(path.c_str(), O_WRONLY | O_APPEND | O_NOCTTY | O_CLOEXEC);
  if (fd < 0) return FromErrno(errno);
  return std::unique_ptr<Destination>(std::make_unique<DeviceDestination>(fd));
}

// A command whose reader has gone away must fail the write, not end the
// program with SIGPIPE; the command itself gets the default back.
void IgnoreBrokenPipes() {
  static const bool done = [] {
    ::signal(SIGPIPE, SIG_IGN);
    return true;
  }();
  (void)done;
}

Result<std::unique_ptr<Destination>> StartCommand(const std::vector<std::string>& words) {
  IgnoreBrokenPipes();
  std::vector<char*> argv;
  for (const std::string& word : words) argv.push_back(const_cast<char*>(word.c_str()));
  argv.push_back(nullptr);
  int input[2];
  int exec_error[2];  // carries the errno of a failed execvp back
  if (::pipe2(input, O_CLOEXEC) != 0) return FromErrno(errno);
  if (::pipe2(exec_error, O_CLOEXEC) != 0) {
    int err = errno;
    ::close(input[0]);
    ::close(input[1]);
    return FromErrno(err);
  }
  pid_t pid = ::fork();
  if (pid == 0) {  // the child: async-signal-safe calls only
    ::signal(SIGPIPE, SIG_DFL);
    ::dup2(input[0], 0);
    int null = ::open("/dev/null", O_WRONLY);
    if (null >= 0) {
      ::dup2(null, 1);
      ::dup2(null, 2);
    }
    ::execvp(argv[0], argv.data());
    int err = errno;
    (void)!::write(exec_error[1], &err, sizeof err);
    ::_exit(127);
  }
  int fork_errno = errno;
  ::close(input[0]);
  ::close(exec_error[1]);
  if (pid < 0) {
    ::close(input[1]);
    ::close(exec_error[0]);
    return FromErrno(fork_errno);
  }
  int err = 0;
  ssize_t got;
  do {
    got = ::read(exec_error[0], &err, sizeof err);
  } while (got < 0 && errno == EINTR);
  ::close(exec_error[0]);
  auto dest = std::make_unique<CommandDestination>(pid, input[1]);
  if (got == sizeof err) {
    dest->Finish();
    return FromErrno(err);
  }
  return std::unique_ptr<Destination>(std::move(dest));
}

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

DeviceFaultPrompt& Prompt() {
  static DeviceFaultPrompt prompt;
  return prompt;
}

class Port {
 public:
  explicit Port(PrinterPort port) : port_(port) {}

  void AddUser() { ++users_; }

  Status Write(std::string_view bytes) {
    for (;;) {
      Status s = Deliver(bytes);
      if (s.ok()) return s;
      dest_.reset();
      switch (Ask(s)) {
        case DeviceAnswer::kRetry:
          continue;
        case DeviceAnswer::kIgnore:
          return Status::Ok();
        default:
          return s;
      }
    }
  }

  // Drops one user; the job ends with the last.
  Status RemoveUser() {
    if (--users_ > 0) return Status::Ok();
    return EndJob();
  }

 private:
  Status Deliver(std::string_view bytes) {
    if (dest_ == nullptr) {
      if (Status s = Start(); !s.ok()) return s;
    }
    if (Status s = Send(bytes); !s.ok()) return s;
    job_.append(bytes);
    return Status::Ok();
  }

  Status Send(std::string_view bytes) {
    return dest_->Write(utf8_ ? std::string_view(ToUtf8(bytes)) : bytes);
  }

  // Starts the destination the setting names now; a command is given the
  // job so far.
  Status Start() {
    std::optional<PrinterDestination> setting = CurrentPrinterDestination(port_);
    if (!setting) return FromErrno(ENODEV);
    auto dest = setting->kind == PrinterDestination::kDevice ? OpenDevice(setting->device)
                                                             : StartCommand(setting->words);
    if (!dest.ok()) return dest.status();
    dest_ = std::move(*dest);
    utf8_ = setting->utf8;
    if (setting->kind == PrinterDestination::kCommand && !job_.empty()) return Send(job_);
    return Status::Ok();
  }

  // A command that then fails is started afresh on Retry and given the
  // whole job again.
  Status EndJob() {
    Status s = dest_ != nullptr ? dest_->Finish() : Status::Ok();
    dest_.reset();
    while (!s.ok()) {
      DeviceAnswer answer = Ask(s);
      if (answer != DeviceAnswer::kRetry) {
        if (answer == DeviceAnswer::kIgnore) s = Status::Ok();
        break;
      }
      s = Start();
      if (s.ok()) s = dest_->Finish();
      dest_.reset();
    }
    job_.clear();
    return s;
  }

  DeviceAnswer Ask(const Status& s) {
    if (!Prompt()) return DeviceAnswer::kFail;
    DeviceAnswer answer = Prompt()(DeviceFault{PrinterName(port_), 2, s.os_errno()});
    return answer == DeviceAnswer::kAbort ? DeviceAnswer::kFail : answer;
  }

  PrinterPort port_;
  int users_ = 0;
  std::unique_ptr<Destination> dest_;
  std::string job_;
  bool utf8_ = false;
};

Port& PortOf(PrinterPort port) {
  static Port lpt1(PrinterPort::kLpt1);
  static Port lpt2(PrinterPort::kLpt2);
  return port == PrinterPort::kLpt1 ? lpt1 : lpt2;
}

}  // namespace

std::string_view PrinterName(PrinterPort port) {
  return port == PrinterPort::kLpt1 ? "LPT1" : "LPT2";
}

void SetDeviceFaultPrompt(DeviceFaultPrompt prompt) { Prompt() = std::move(prompt); }

PrinterStream::PrinterStream(PrinterPort port) : port_(port) { PortOf(port).AddUser(); }
PrinterStream::~PrinterStream() { Close(); }

Status PrinterStream::Write(std::string_view bytes) { return PortOf(port_).Write(bytes); }

Status PrinterStream::Close() {
  if (!open_) return Status::Ok();
  open_ = false;
  return PortOf(port_).RemoveUser();
}

PrintJobHold::PrintJobHold(PrinterPort port) : port_(port) { PortOf(port).AddUser(); }
PrintJobHold::~PrintJobHold() { PortOf(port_).RemoveUser(); }

}  // namespace lenslog
