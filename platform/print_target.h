// Where a print job's bytes go while it runs: a device file or a running
// print command, written without ever blocking the program.
//
// Every descriptor is non-blocking. While the target cannot take bytes the
// caller's wait hook runs about once per timer tick (it reads the keyboard,
// so that Ctrl-Esc and Ctrl-Break stay live); a target that has taken
// nothing for the stall limit is a fault. A command runs in a process group
// of its own, with its output discarded and the start of its error output
// kept for the fault's cause; ending it early sends SIGTERM to the group,
// then SIGKILL two seconds later, and always waits for it, so that it never
// stays behind as a zombie.
#pragma once

#include <chrono>
#include <functional>
#include <memory>
#include <string>
#include <string_view>

#include "platform/printer_setting.h"

namespace lenslog {

// How a step of a print job ended. A fault carries its cause in words
// ("lp: command not found", "no such file /dev/usb/lp0", "the command ended
// with status 3: lp: Error - No default destination.").
struct PrintOutcome {
  enum Kind { kDone, kFault, kGivenUp };
  Kind kind = kDone;
  int os_errno = 0;
  std::string cause;

  bool ok() const { return kind == kDone; }
  static PrintOutcome Done() { return {}; }
  static PrintOutcome Fault(int err, std::string cause) { return {kFault, err, std::move(cause)}; }
  static PrintOutcome GivenUp() { return {kGivenUp, 0, {}}; }
};

// What a target does while it waits: the hook (true: give the job up) and
// how long a target may take nothing before it counts as off-line.
struct PrintWaitPolicy {
  std::function<bool()> give_up;
  std::chrono::milliseconds stall_limit{30000};
};

class PrintTarget {
 public:
  virtual ~PrintTarget() = default;  // a command still running is ended
  // Takes every byte, waiting while the target is not ready.
  virtual PrintOutcome Write(std::string_view bytes, const PrintWaitPolicy& wait) = 0;
  // Ends the job normally: a command gets the end of its input and is
  // waited for; one that fails or hangs is a fault. Called at most once.
  virtual PrintOutcome Finish(const PrintWaitPolicy& wait) = 0;
};

// Opens a device file for appending (non-blocking, so that a FIFO without
// a reader fails at once) or starts a command and confirms that its program
// ran. The failure's cause says why in words.
PrintOutcome OpenPrintTarget(const PrinterDestination& dest, std::unique_ptr<PrintTarget>& target);

// For a signal handler about to end the program (Ctrl-C in lenslog-db): ends
// the print command running now as ending its job early does (SIGTERM to
// its process group, SIGKILL two seconds later) and waits for it, so that
// it neither prints the part of the job it was sent nor stays behind.
// Async-signal-safe; nothing when no command runs.
void EndPrintCommandFromSignal();

}  // namespace lenslog
