#include "platform/terminal_restore.h"

#include <signal.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <exception>

#include "platform/ctrl_break.h"
#include "platform/print_target.h"

namespace lenslog {
namespace {

constexpr int kFatalSignals[] = {SIGTERM, SIGHUP, SIGQUIT, SIGSEGV,
                                 SIGBUS,  SIGFPE, SIGILL,  SIGABRT};

// Everything a signal handler reads: plain data, set while the handled
// signals are blocked.
struct RestoreState {
  int fd = -1;
  termios saved{};
  termios raw{};
  char enter[256] = {};
  std::size_t enter_size = 0;
  char reset[256] = {};
  std::size_t reset_size = 0;
};
RestoreState state;
volatile sig_atomic_t armed = 0;
volatile sig_atomic_t active = 0;     // the terminal is in the session's modes
volatile sig_atomic_t suspended = 0;  // left for a SIGTSTP
std::atomic<bool> resized{false};
std::atomic<bool> continued{false};
static_assert(std::atomic<bool>::is_always_lock_free);
bool handlers_installed = false;

void WriteAll(int fd, const char* p, std::size_t n) {
  while (n > 0) {
    const ssize_t w = ::write(fd, p, n);
    if (w < 0 && errno == EINTR) continue;
    if (w <= 0) return;
    p += w;
    n -= std::size_t(w);
  }
}

// Async-signal-safe.
void Leave() {
  if (!active) return;
  active = 0;
  WriteAll(state.fd, state.reset, state.reset_size);
  ::tcsetattr(state.fd, TCSANOW, &state.saved);
}

// Async-signal-safe.
void Enter() {
  if (active || !armed) return;
  ::tcsetattr(state.fd, TCSANOW, &state.raw);
  WriteAll(state.fd, state.enter, state.enter_size);
  active = 1;
}

// Blocks the handled signals while normal code changes what they read.
class SignalsBlocked {
 public:
  SignalsBlocked() {
    sigset_t all;
    sigfillset(&all);
    ::sigprocmask(SIG_BLOCK, &all, &old_);
  }
  ~SignalsBlocked() { ::sigprocmask(SIG_SETMASK, &old_, nullptr); }

 private:
  sigset_t old_;
};

void OnFatalSignal(int sig) {
  const int saved_errno = errno;
  Leave();
  EndPrintCommandFromSignal();  // a listing cut short is not printed in part
  errno = saved_errno;
  // The handler was installed with SA_RESETHAND: the signal, blocked while
  // this runs, takes its default action as soon as the handler returns.
  ::raise(sig);
}

void Install(int sig, void (*handler)(int), int flags) {
  struct sigaction action;
  std::memset(&action, 0, sizeof action);
  action.sa_handler = handler;
  sigemptyset(&action.sa_mask);
  action.sa_flags = flags;
  ::sigaction(sig, &action, nullptr);
}

void OnStop(int) {
  const int saved_errno = errno;
  Leave();
  suspended = 1;
  Install(SIGTSTP, SIG_DFL, 0);
  sigset_t stop;
  sigemptyset(&stop);
  sigaddset(&stop, SIGTSTP);
  ::raise(SIGTSTP);
  ::sigprocmask(SIG_UNBLOCK, &stop, nullptr);  // stops here until SIGCONT
  Install(SIGTSTP, &OnStop, 0);
  if (suspended) {  // not stopped (an orphaned process group): back at once
    suspended = 0;
    Enter();
    continued.store(true);
  }
  errno = saved_errno;
}

void OnContinue(int) {
  const int saved_errno = errno;
  if (suspended) {
    suspended = 0;
    Enter();
  }
  continued.store(true);
  errno = saved_errno;
}

void OnInterrupt(int) {
  RaiseBreakFromSignal();
}
void OnResize(int) {
  resized.store(true);
}

std::terminate_handler previous_terminate = nullptr;
void OnTerminate() {
  RestoreTerminal();
  if (previous_terminate) previous_terminate();
  std::abort();
}

void InstallHandlers() {
  if (handlers_installed) return;
  handlers_installed = true;
  for (int sig : kFatalSignals) Install(sig, &OnFatalSignal, SA_RESETHAND);
  Install(SIGTSTP, &OnStop, 0);
  Install(SIGCONT, &OnContinue, 0);
  Install(SIGINT, &OnInterrupt, 0);
  Install(SIGWINCH, &OnResize, 0);
  std::atexit(&RestoreTerminal);
  previous_terminate = std::set_terminate(&OnTerminate);
}

template <std::size_t N>
void Copy(std::string_view bytes, char (&to)[N], std::size_t& size) {
  size = std::min(bytes.size(), N);
  std::memcpy(to, bytes.data(), size);
}

}  // namespace

void ArmTerminalRestore(int fd, const termios& saved, const termios& raw, std::string_view enter,
                        std::string_view reset) {
  {
    SignalsBlocked blocked;
    state.fd = fd;
    state.saved = saved;
    state.raw = raw;
    Copy(enter, state.enter, state.enter_size);
    Copy(reset, state.reset, state.reset_size);
    armed = 1;
    active = 1;
  }
  InstallHandlers();
}

void SetTerminalEnterBytes(std::string_view enter) {
  SignalsBlocked blocked;
  Copy(enter, state.enter, state.enter_size);
}

void RestoreTerminal() {
  SignalsBlocked blocked;
  Leave();
}

void DisarmTerminalRestore() {
  SignalsBlocked blocked;
  Leave();
  armed = 0;
}

void SuspendProgram() {
  ::raise(SIGTSTP);  // the handler stops and comes back
}

bool TakeTerminalResized() {
  return resized.exchange(false);
}
bool TakeTerminalContinued() {
  return continued.exchange(false);
}

}  // namespace lenslog
