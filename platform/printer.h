// The two printer ports, "lpt1" and "lpt2", on a machine without parallel
// ports of its own.
//
// Each port is a setting, read from the environment when a print job starts:
//
//   LENSLOG_LPT1, LENSLOG_LPT2   [raw:|utf8:]DESTINATION
//
// DESTINATION is either a device file (a single word naming an existing file
// that is not executable, such as /dev/usb/lp0), opened for writing, or a
// command that receives the job on its standard input. A command is split
// into words at blanks and run directly (fork and execvp, never through a
// shell), with its output and error output discarded. Without a setting,
// "lpt1" is the system's default printer through the CUPS command "lp -s";
// "lpt2" has no default.
//
// Bytes go out unchanged ("raw:", the default for device files and for
// commands named in a setting) or, with "utf8:" (the default for "lp", whose
// text filter expects UTF-8), with every byte from 0x80 up turned from code
// page 437 into UTF-8; control bytes and ASCII pass unchanged.
//
// A job begins with the first byte written to a port and ends when the last
// open stream of the port is closed, unless a PrintJobHold on the port is
// alive: then it ends with the hold, so that the pieces of one listing opened
// and closed in turn leave the printer as one job.
//
// A destination that cannot be reached (no setting, no such command, a
// command that fails or exits with a non-zero status, a device that refuses
// a write) is a device fault, answered through the critical-error prompt:
// Retry tries again (a command is started afresh and given the whole job so
// far), Ignore drops the bytes, Fail hands the error back to the caller.
// Abort belongs to the prompt, which ends the program itself; if it returns
// Abort anyway, the printer treats it as Fail.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>

#include "platform/status.h"

namespace lenslog {

enum class PrinterPort { kLpt1, kLpt2 };

// "LPT1" or "LPT2".
std::string_view PrinterName(PrinterPort port);

enum class DeviceAnswer { kRetry, kAbort, kFail, kIgnore };

// What the critical-error prompt is told about a failing printer. A printer
// fault reads "Printer off-line" (it is never "out of paper": the machine
// cannot tell).
struct DeviceFault {
  std::string_view device;  // "LPT1" or "LPT2"
  uint16_t dos_error = 2;   // the critical error code: 2 "device not ready"
  int os_errno = 0;         // what the operating system said, for messages
};

using DeviceFaultPrompt = std::function<DeviceAnswer(const DeviceFault&)>;

// Installs the prompt every device fault goes through; an empty function
// restores the default, which answers Fail (there is no screen to ask on).
void SetDeviceFaultPrompt(DeviceFaultPrompt prompt);

// One open use of a port. Writes go straight to the destination: nothing is
// buffered, so there is nothing to flush.
class PrinterStream {
 public:
  explicit PrinterStream(PrinterPort port);
  ~PrinterStream();  // closes, dropping a failure
  PrinterStream(const PrinterStream&) = delete;
  PrinterStream& operator=(const PrinterStream&) = delete;

  // A failure answered with Fail comes back with its DOS error number.
  Status Write(std::string_view bytes);
  // Ends the job when this was the port's last stream and no hold is alive;
  // a command that then fails raises a device fault. Closing twice does
  // nothing.
  Status Close();

 private:
  PrinterPort port_;
  bool open_ = true;
};

// Keeps the job of a port going across streams closed and opened in turn.
class PrintJobHold {
 public:
  explicit PrintJobHold(PrinterPort port);
  ~PrintJobHold();  // ends the job when no stream is open, dropping a failure
  PrintJobHold(const PrintJobHold&) = delete;
  PrintJobHold& operator=(const PrintJobHold&) = delete;

 private:
  PrinterPort port_;
};

}  // namespace lenslog
