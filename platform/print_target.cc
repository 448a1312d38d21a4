// Device files and print commands behind non-blocking descriptors.
//
// Invariants: a CommandTarget's pid_ is positive exactly while its process
// has not been waited for; in_ is open until Finish hands the command the
// end of its input.
#include "platform/print_target.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstring>
#include <ctime>
#include <optional>
#include <thread>
#include <vector>

#include "platform/keyboard.h"

namespace lenslog {
namespace {

using Clock = std::chrono::steady_clock;

constexpr auto kTermGrace = std::chrono::seconds(2);
constexpr size_t kErrorTextLimit = 4096;

// The print command started last and not yet waited for (0: none), for
// EndPrintCommandFromSignal.
std::atomic<pid_t> running_command{0};
static_assert(std::atomic<pid_t>::is_always_lock_free, "read from a signal handler");

void Forget(pid_t pid) { running_command.compare_exchange_strong(pid, 0); }

std::string Seconds(std::chrono::milliseconds limit) {
  return std::to_string((limit.count() + 999) / 1000) + " seconds";
}

// Counts the time since the target last took something and asks the hook
// once per tick of waiting.
class Waiter {
 public:
  explicit Waiter(const PrintWaitPolicy& policy) : policy_(policy), since_(Clock::now()) {}
  void Progress() { since_ = Clock::now(); }
  // After a tick without progress: nullopt to go on waiting.
  std::optional<PrintOutcome> Tick(std::string_view what_stalled) const {
    if (policy_.give_up && policy_.give_up()) return PrintOutcome::GivenUp();
    if (Clock::now() - since_ < policy_.stall_limit) return std::nullopt;
    return PrintOutcome::Fault(ETIMEDOUT, std::string(what_stalled) + Seconds(policy_.stall_limit));
  }

 private:
  const PrintWaitPolicy& policy_;
  Clock::time_point since_;
};

// Waits up to a tick for the descriptors; EINTR counts as a tick.
void PollTick(std::vector<pollfd>& fds) {
  for (pollfd& p : fds) p.revents = 0;
  ::poll(fds.data(), fds.size(), kTickMs);
}

bool SetNonBlocking(int fd) {
  int flags = ::fcntl(fd, F_GETFL);
  return flags >= 0 && ::fcntl(fd, F_SETFL, flags | O_NONBLOCK) == 0;
}

void CloseFd(int& fd) {
  if (fd >= 0) ::close(fd);
  fd = -1;
}

// Writes every byte to a non-blocking descriptor, waiting a tick at a time
// on fds while it takes none; after each wait `waited` runs, and a write the
// system refuses becomes what `refused` makes of its errno.
template <typename Waited, typename Refused>
PrintOutcome WriteWaiting(int fd, std::string_view bytes, const PrintWaitPolicy& policy, std::vector<pollfd>& fds,
                          const std::string& what_stalled, Waited waited, Refused refused) {
  Waiter waiter(policy);
  while (!bytes.empty()) {
    ssize_t put = ::write(fd, bytes.data(), bytes.size());
    if (put > 0) {
      bytes.remove_prefix(size_t(put));
      waiter.Progress();
    } else if (put < 0 && errno == EINTR) {
      continue;
    } else if (put < 0 && errno != EAGAIN) {
      return refused(errno);
    } else {
      PollTick(fds);
      waited();
      if (auto end = waiter.Tick(what_stalled)) return *end;
    }
  }
  return PrintOutcome::Done();
}

class DeviceTarget final : public PrintTarget {
 public:
  DeviceTarget(int fd, std::string path) : fd_(fd), path_(std::move(path)) {}
  ~DeviceTarget() override { CloseFd(fd_); }

  PrintOutcome Write(std::string_view bytes, const PrintWaitPolicy& policy) override {
    std::vector<pollfd> fds{{fd_, POLLOUT, 0}};
    return WriteWaiting(fd_, bytes, policy, fds, path_ + " has taken nothing for ", [] {}, [this](int err) {
      return PrintOutcome::Fault(err, "cannot write to " + path_ + ": " + std::strerror(err));
    });
  }

  PrintOutcome Finish(const PrintWaitPolicy&) override {
    int rc = ::close(fd_);
    fd_ = -1;
    if (rc == 0 || errno == EINTR) return PrintOutcome::Done();
    return PrintOutcome::Fault(errno, "cannot write to " + path_ + ": " + std::strerror(errno));
  }

 private:
  int fd_;
  std::string path_;
};

class CommandTarget final : public PrintTarget {
 public:
  CommandTarget(pid_t pid, int in, int err) : pid_(pid), in_(in), err_(err) {}
  ~CommandTarget() override {
    if (pid_ > 0) End();
    CloseFd(in_);
    CloseFd(err_);
  }

  PrintOutcome Write(std::string_view bytes, const PrintWaitPolicy& policy) override {
    std::vector<pollfd> fds{{in_, POLLOUT, 0}, {err_, POLLIN, 0}};
    return WriteWaiting(in_, bytes, policy, fds, "the command has not read for ", [this] { ReadErrors(); },
                        [this](int err) { return Stopped(err); });
  }

  PrintOutcome Finish(const PrintWaitPolicy& policy) override {
    if (auto end = AwaitDrained(policy)) return *end;
    CloseFd(in_);
    Waiter waiter(policy);
    std::vector<pollfd> fds{{err_, POLLIN, 0}};
    while (!Reaped()) {
      PollTick(fds);
      ReadErrors();
      if (auto end = waiter.Tick("the command has not ended for ")) return *end;
    }
    ReadErrors();
    return Ended();
  }

 private:
  // Waits until the command has read everything in the pipe or has ended.
  std::optional<PrintOutcome> AwaitDrained(const PrintWaitPolicy& policy) {
    Waiter waiter(policy);
    std::vector<pollfd> fds{{err_, POLLIN, 0}};
    for (int left = Unread(); left > 0 && !Reaped();) {
      PollTick(fds);
      ReadErrors();
      int now = Unread();
      if (now < left) waiter.Progress();
      left = now;
      if (left == 0) break;
      if (auto end = waiter.Tick("the command has not read for ")) return end;
    }
    return std::nullopt;
  }

  int Unread() const {
    int count = 0;
    return ::ioctl(in_, FIONREAD, &count) == 0 ? count : 0;
  }

  // The command stopped reading: what it ended with.
  PrintOutcome Stopped(int err) {
    CloseFd(in_);
    auto deadline = Clock::now() + kTermGrace;
    while (!Reaped() && Clock::now() < deadline) std::this_thread::sleep_for(std::chrono::milliseconds(10));
    if (pid_ > 0) End();
    ReadErrors();
    PrintOutcome end = Ended();
    if (end.ok()) return PrintOutcome::Fault(err, "the command stopped reading");
    return end;
  }

  bool Reaped() {
    if (pid_ <= 0) return true;
    if (::waitpid(pid_, &status_, WNOHANG) != pid_) return false;
    Forget(pid_);
    pid_ = -1;
    return true;
  }

  // Ends the command's process group: SIGTERM, SIGKILL after the grace.
  void End() {
    ::kill(-pid_, SIGTERM);
    auto deadline = Clock::now() + kTermGrace;
    while (!Reaped() && Clock::now() < deadline) std::this_thread::sleep_for(std::chrono::milliseconds(10));
    if (pid_ <= 0) return;
    ::kill(-pid_, SIGKILL);
    while (::waitpid(pid_, &status_, 0) < 0 && errno == EINTR) {
    }
    Forget(pid_);
    pid_ = -1;
  }

  void ReadErrors() {
    char buffer[512];
    for (;;) {
      ssize_t got = ::read(err_, buffer, sizeof buffer);
      if (got < 0 && errno == EINTR) continue;
      if (got <= 0) return;
      if (errors_.size() < kErrorTextLimit) errors_.append(buffer, size_t(got));
    }
  }

  std::string FirstErrorLine() const {
    std::string_view text = errors_;
    while (!text.empty() && (text.front() == '\n' || text.front() == '\r')) text.remove_prefix(1);
    return std::string(text.substr(0, text.find_first_of("\r\n")));
  }

  // REQUIRES: the command has been waited for.
  PrintOutcome Ended() const {
    if (WIFEXITED(status_) && WEXITSTATUS(status_) == 0) return PrintOutcome::Done();
    std::string cause = WIFSIGNALED(status_)
                            ? "the command was ended by signal " + std::to_string(WTERMSIG(status_))
                            : "the command ended with status " + std::to_string(WEXITSTATUS(status_));
    if (std::string line = FirstErrorLine(); !line.empty()) cause += ": " + line;
    return PrintOutcome::Fault(EIO, cause);
  }

  pid_t pid_;
  int in_;
  int err_;
  int status_ = 0;
  std::string errors_;
};

// A command whose reader has gone away must fail the write, not end the
// program with SIGPIPE; the command itself gets the default back.
void IgnoreBrokenPipes() {
  static const bool done = [] {
    ::signal(SIGPIPE, SIG_IGN);
    return true;
  }();
  (void)done;
}

std::string StartFailure(const std::string& program, int err) {
  return program + ": " + (err == ENOENT ? std::string("command not found") : std::strerror(err));
}

PrintOutcome StartCommand(const std::vector<std::string>& words, std::unique_ptr<PrintTarget>& target) {
  IgnoreBrokenPipes();
  std::vector<char*> argv;
  for (const std::string& word : words) argv.push_back(const_cast<char*>(word.c_str()));
  argv.push_back(nullptr);
  int input[2], errors[2], exec_error[2];  // exec_error carries a failed execvp's errno
  if (::pipe2(input, O_CLOEXEC) != 0) return PrintOutcome::Fault(errno, std::strerror(errno));
  if (::pipe2(errors, O_CLOEXEC) != 0 || ::pipe2(exec_error, O_CLOEXEC) != 0) {
    int err = errno;
    ::close(input[0]);
    ::close(input[1]);
    return PrintOutcome::Fault(err, std::strerror(err));
  }
  pid_t pid = ::fork();
  if (pid == 0) {  // the child: async-signal-safe calls only
    ::setpgid(0, 0);
    ::signal(SIGPIPE, SIG_DFL);
    ::dup2(input[0], 0);
    int null = ::open("/dev/null", O_WRONLY);
    if (null >= 0) ::dup2(null, 1);
    ::dup2(errors[1], 2);
    ::execvp(argv[0], argv.data());
    int err = errno;
    (void)!::write(exec_error[1], &err, sizeof err);
    ::_exit(127);
  }
  int fork_errno = errno;
  if (pid > 0) {
    ::setpgid(pid, pid);  // either side may set it first
    running_command = pid;
  }
  ::close(input[0]);
  ::close(errors[1]);
  ::close(exec_error[1]);
  if (pid < 0) {
    ::close(input[1]);
    ::close(errors[0]);
    ::close(exec_error[0]);
    return PrintOutcome::Fault(fork_errno, std::strerror(fork_errno));
  }
  int err = 0;
  ssize_t got;
  do {
    got = ::read(exec_error[0], &err, sizeof err);
  } while (got < 0 && errno == EINTR);
  ::close(exec_error[0]);
  SetNonBlocking(input[1]);
  SetNonBlocking(errors[0]);
  auto command = std::make_unique<CommandTarget>(pid, input[1], errors[0]);
  if (got == sizeof err) return PrintOutcome::Fault(err, StartFailure(words[0], err));
  target = std::move(command);
  return PrintOutcome::Done();
}

std::string OpenFailure(const std::string& path, int err) {
  if (err == ENOENT) return "no such file " + path;
  if (err == ENXIO) return "nothing reads from " + path;  // a FIFO without a reader
  return "cannot open " + path + ": " + std::strerror(err);
}

}  // namespace

void EndPrintCommandFromSignal() {
  const int saved_errno = errno;
  const pid_t pid = running_command.exchange(0);
  if (pid > 0) {
    ::kill(-pid, SIGTERM);
    constexpr auto kTick = std::chrono::milliseconds(10);
    const timespec tick{0, long(std::chrono::nanoseconds(kTick).count())};
    bool ended = false;
    for (int ticks = 0; !ended && ticks * kTick < kTermGrace; ++ticks) {
      ended = ::waitpid(pid, nullptr, WNOHANG) != 0;  // reaped, or no child of ours any more
      if (!ended) ::nanosleep(&tick, nullptr);
    }
    if (!ended) {
      ::kill(-pid, SIGKILL);
      while (::waitpid(pid, nullptr, 0) < 0 && errno == EINTR) {
      }
    }
  }
  errno = saved_errno;
}

PrintOutcome OpenPrintTarget(const PrinterDestination& dest, std::unique_ptr<PrintTarget>& target) {
  if (dest.kind == PrinterDestination::kCommand) return StartCommand(dest.words, target);
  int fd = ::open(dest.device.c_str(), O_WRONLY | O_APPEND | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
  if (fd < 0) return PrintOutcome::Fault(errno, OpenFailure(dest.device, errno));
  target = std::make_unique<DeviceTarget>(fd, dest.device);
  return PrintOutcome::Done();
}

}  // namespace lenslog
