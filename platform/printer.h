// The printer ports on a machine without parallel ports of its own. Each
// port prints where its setting says (platform/printer_setting.h): a device
// file or a command that gets the job on its standard input.
//
// A job begins with the first stream or PrintJob on a port and ends when
// the last of them is closed, so that the pieces of one listing opened and
// closed in turn leave the printer as one job, started once. A PrintJob
// can open the destination before anything is printed, so that a printer
// that cannot be reached is known before the listing starts.
//
// A destination that cannot be reached or fails on the way (no setting, no
// such program or device, a FIFO nobody reads, a write refused, a command
// that exits with a non-zero status or has not read for the stall limit) is
// a device fault, answered once through the critical-error prompt, which is
// told the cause in words: Retry opens the destination again (a command is
// started afresh and given the whole job so far); Fail or Ignore stop the
// job, and nothing more of it is sent, without another prompt. Abort belongs
// to the prompt, which ends the program itself; if it returns Abort anyway,
// the printer treats it as Fail.
//
// Writing never blocks the program: while the destination takes nothing
// the wait hook runs once per timer tick, and when it answers true the job
// is stopped and a running command ended (SIGTERM, then SIGKILL).
#pragma once

#include <chrono>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

#include "base/status.h"
#include "platform/printer_port.h"

namespace lenslog {

enum class DeviceAnswer { kRetry, kAbort, kFail, kIgnore };

// What the critical-error prompt is told about a failing printer. A printer
// fault reads "Printer off-line" (it is never "out of paper": the machine
// cannot tell).
struct DeviceFault {
  std::string_view device;   // "LPT1" or "LPT2"
  uint16_t dos_error = 2;    // the critical error code: 2 "device not ready"
  int os_errno = 0;          // what the operating system said
  std::string cause;         // in words: "lp: command not found"
  std::string_view setting;  // the variable to change: "LENSLOG_LPT1"
};

using DeviceFaultPrompt = std::function<DeviceAnswer(const DeviceFault&)>;

// Installs the prompt every device fault goes through; an empty function
// restores the default, which answers Fail (there is no screen to ask on).
void SetDeviceFaultPrompt(DeviceFaultPrompt prompt);

// The hook that runs while a printer keeps the program waiting; true stops
// the job. An empty function waits on.
void SetPrinterWaitHook(std::function<bool()> hook);
// How long a destination may take nothing before it counts as off-line
// (30 seconds unless set).
void SetPrinterStallLimit(std::chrono::milliseconds limit);

// Why a job stopped before its end.
enum class JobStop { kNone, kFailed, kWaitGivenUp };

// One open use of a port. Writes go straight to the destination: nothing is
// buffered, so there is nothing to flush.
class PrinterStream {
 public:
  explicit PrinterStream(PrinterPort port);
  ~PrinterStream();  // closes, dropping a failure
  PrinterStream(const PrinterStream&) = delete;
  PrinterStream& operator=(const PrinterStream&) = delete;

  // A failure (or a job already stopped) comes back with its DOS error.
  Status Write(std::string_view bytes);
  // Ends the job when this was the port's last user. Closing twice does
  // nothing.
  Status Close();

 private:
  PrinterPort port_;
  bool open_ = true;
};

// A listing's hold on its port: one job, with a title for the commands
// that take one ("Lenslog department report").
class PrintJob {
 public:
  PrintJob(PrinterPort port, std::string_view title);
  ~PrintJob();  // ends the job if End was not called, dropping a failure
  PrintJob(const PrintJob&) = delete;
  PrintJob& operator=(const PrintJob&) = delete;

  // Opens the destination now; false when it stays closed (the operator
  // answered Fail or Ignore).
  bool Start();
  // Ends the job when no stream is left open; false when it failed.
  bool End();
  // Why the job stopped early, kNone while it runs or when it ran through.
  JobStop stop() const;

 private:
  PrinterPort port_;
  bool held_ = true;
};

}  // namespace lenslog
