// What a printer port's setting names: a device file or a command, and
// whether the bytes are turned into UTF-8 on the way (see printer.h).
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/printer.h"

namespace lenslog {

struct PrinterDestination {
  enum Kind { kDevice, kCommand };
  Kind kind = kCommand;
  std::string device;              // kDevice: the path
  std::vector<std::string> words;  // kCommand: program and arguments
  bool utf8 = false;
};

// The setting's environment variable: "LENSLOG_LPT1" or "LENSLOG_LPT2".
std::string_view PrinterSettingVariable(PrinterPort port);

// Reads a setting; nullopt for an unset port without default (an empty or
// blank setting counts as unset). is_device tells whether a single word
// names a device file.
std::optional<PrinterDestination> ParsePrinterSetting(
    PrinterPort port, const char* setting, bool (*is_device)(const std::string& path));

// The destination of a port now, from the environment.
std::optional<PrinterDestination> CurrentPrinterDestination(PrinterPort port);

}  // namespace lenslog
