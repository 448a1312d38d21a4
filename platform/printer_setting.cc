#include "platform/printer_setting.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <sstream>

namespace lenslog {
namespace {

std::vector<std::string> SplitWords(std::string_view text) {
  std::istringstream in{std::string(text)};
  std::vector<std::string> words;
  for (std::string word; in >> word;) words.push_back(word);
  return words;
}

// An existing file that is not an executable program.
bool IsDeviceFile(const std::string& path) {
  struct stat st;
  if (::stat(path.c_str(), &st) != 0) return false;
  if (S_ISCHR(st.st_mode)) return true;
  return S_ISREG(st.st_mode) && ::access(path.c_str(), X_OK) != 0;
}

bool StartsWith(std::string_view text, std::string_view prefix) {
  return text.substr(0, prefix.size()) == prefix;
}

}  // namespace

std::string_view PrinterSettingVariable(PrinterPort port) {
  return port == PrinterPort::kLpt1 ? "LENSLOG_LPT1" : "LENSLOG_LPT2";
}

std::optional<PrinterDestination> ParsePrinterSetting(
    PrinterPort port, const char* setting, bool (*is_device)(const std::string& path)) {
  std::string_view text = setting != nullptr ? setting : "";
  std::optional<bool> utf8;
  if (StartsWith(text, "raw:")) {
    utf8 = false;
    text.remove_prefix(4);
  } else if (StartsWith(text, "utf8:")) {
    utf8 = true;
    text.remove_prefix(5);
  }
  PrinterDestination dest;
  dest.words = SplitWords(text);
  if (dest.words.empty()) {
    if (port != PrinterPort::kLpt1) return std::nullopt;
    dest.words = {"lp", "-s"};
    dest.utf8 = utf8.value_or(true);
    return dest;
  }
  dest.utf8 = utf8.value_or(false);
  if (dest.words.size() == 1 && is_device(dest.words[0])) {
    dest.kind = PrinterDestination::kDevice;
    dest.device = dest.words[0];
    dest.words.clear();
  }
  return dest;
}

std::optional<PrinterDestination> CurrentPrinterDestination(PrinterPort port) {
  std::string variable(PrinterSettingVariable(port));
  return ParsePrinterSetting(port, std::getenv(variable.c_str()), IsDeviceFile);
}

}  // namespace lenslog
