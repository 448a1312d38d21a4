// The run-time windows: the halt window, the stop prompt with the break
// check, and the critical-error prompt. Each is drawn straight into the
// video memory over a saved area and reads keys through Keys(); what it
// covered, and the cursor, come back when it closes.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "platform/ctrl_break.h"
#include "platform/printer.h"

namespace lenslog {

// The halt window: the report scrolled line by line on row 17 from column
// 12, long lines wrapped at column 70; "Press any key to continue" and a
// wait after every eighth line, and after the last, so that the report can
// be read before the terminal is given back.
void ShowHaltWindow(const std::vector<std::string>& report_lines);

// The stop prompt: the message between single quotes ("NO REASON GIVEN"
// without one) in a line of 46 characters; a longer one is broken after the
// last blank that fits and goes on, cut to 46, in the line below. Esc ends the program with exit code 0;
// Enter puts the screen back and returns; a Ctrl-Break while it is shown ends
// the program with exit code 0. A stop from inside the prompt returns at once.
void Stop(std::string_view message);
void Stop();

// The break check: when Ctrl-Break was pressed since the last check, takes
// the flag and shows the stop prompt with "Ctrl-Break". Inline, as it runs at
// every record of the walks over the whole file.
void StopOnBreak();  // takes the flag; the prompt when it was set
inline void BreakCheck() {
  if (BreakPending()) StopOnBreak();
}

// A critical error as the prompt tells it.
struct CriticalError {
  bool device = false;         // a character device, else a disk
  bool allocation_table = false;  // a disk's file allocation table
  char drive = 'C';            // disks
  bool writing = false;        // disks: during a write, else a read
  std::string device_name;     // devices: the name, such as "LPT1"
  uint16_t code = 12;          // 0 write protected, 2 not ready, 4 CRC,
                               // 8 sector not found, 9 out of paper
  // Devices: why, in words, shown on the second line after the kind moves
  // up beside the name; and the setting that names the device, shown on
  // the bottom line.
  std::string cause;
  std::string setting;
  // A report's text file that cannot be written: its name, with Retry and
  // Fail only.
  std::string report_file;
};

// A report file that cannot be written: "Cannot write DEPT.TXT: <reason>".
CriticalError ReportFileError(std::string_view name, int os_errno);

// A disk error from the errno of a failed write: EROFS is a write-protected
// disk, anything else a general failure.
CriticalError DiskWriteError(int os_errno);

// The critical-error prompt. Disks offer Retry and Abort, devices also Fail
// and Ignore, report files Retry and Fail. Abort ends the program with exit
// code 0 and never returns.
DeviceAnswer CriticalErrorPrompt(const CriticalError& error);

// Puts the windows in place: the halt window into the halt, the
// critical-error prompt behind every printer fault and every disk write
// refused as write-protected or failing. Call it once the terminal reads
// keys: each window waits for the operator.
void InstallRuntimeWindows();

}  // namespace lenslog
