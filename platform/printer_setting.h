// What a printer port's setting names: a device file or a command, whether
// the bytes are turned into UTF-8 on the way, and the job title a print
// command is given.
//
//   LENSLOG_LPT1, LENSLOG_LPT2   [raw:|utf8:]DESTINATION
//
// A single word that names an existing file which is not an executable
// program (a character device, a FIFO, a plain file), or a path that names
// nothing, is a device file. Anything else is a command, split into words at
// blanks and never given to a shell. Without a setting "lpt1" is the
// default printer through "lp -s"; "lpt2" has none.
//
// The commands "lp" and "lpr" get UTF-8 unless the setting begins with
// "raw:" (CUPS's text filter reads UTF-8); everything else gets the bytes
// unchanged unless it begins with "utf8:".
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/printer_port.h"

namespace lenslog {

struct PrinterDestination {
  enum Kind { kDevice, kCommand };
  Kind kind = kCommand;
  std::string device;              // kDevice: the path
  std::vector<std::string> words;  // kCommand: program and arguments
  bool utf8 = false;
};

// What a single word of a setting names on the disk.
enum class PathKind { kMissing, kDevice, kProgram };

// Reads a setting; nullopt for an unset port without default (an empty or
// blank setting counts as unset).
std::optional<PrinterDestination> ParsePrinterSetting(PrinterPort port, const char* setting,
                                                      PathKind (*classify)(const std::string& path));

// The destination of a port now, from the environment.
std::optional<PrinterDestination> CurrentPrinterDestination(PrinterPort port);

// Gives an "lp" or "lpr" command the job title (lp -t, lpr -J) unless the
// setting names one itself; other destinations are left alone.
void AddJobTitle(PrinterDestination& dest, std::string_view title);

}  // namespace lenslog
