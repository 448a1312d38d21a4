// The two printer ports, "lpt1" and "lpt2", by name and by the setting in
// the environment that says where each one prints.
#pragma once

#include <string_view>

namespace lenslog {

enum class PrinterPort { kLpt1, kLpt2 };

// "LPT1" or "LPT2".
constexpr std::string_view PrinterName(PrinterPort port) {
  return port == PrinterPort::kLpt1 ? "LPT1" : "LPT2";
}

// The setting's environment variable: "LENSLOG_LPT1" or "LENSLOG_LPT2".
constexpr std::string_view PrinterSettingVariable(PrinterPort port) {
  return port == PrinterPort::kLpt1 ? "LENSLOG_LPT1" : "LENSLOG_LPT2";
}

}  // namespace lenslog
