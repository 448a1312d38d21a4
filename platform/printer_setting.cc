/*
 * Turns a port's environment variable into a device path or the words of a command, and decides
 * whether the job goes out as UTF-8 or raw bytes. CurrentPrinterDestination looks the variable up
 * on each call and passes it to ParsePrinterSetting, with ClassifyPath as the file system test.
 * AddJobTitle then edits the parsed words, so it has to run before the command starts.
 */
#include "platform/printer_setting.h"

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <sstream>

namespace lenslog {
namespace {

// Splits at white space alone; quotes group nothing, so -t "a b" gives three words.
std::vector<std::string> SplitWords(std::string_view text) {
  std::istringstream in{std::string(text)};
  std::vector<std::string> words;
  for (std::string word; in >> word;) words.push_back(word);
  return words;
}

PathKind ClassifyPath(const std::string& path) {
  struct stat st;
  if (::stat(path.c_str(), &st) != 0) return PathKind::kMissing;
  if (S_ISREG(st.st_mode) && ::access(path.c_str(), X_OK) == 0) return PathKind::kProgram;
  return PathKind::kDevice;
}

bool StartsWith(std::string_view text, std::string_view prefix) {
  return text.substr(0, prefix.size()) == prefix;
}

std::string_view ProgramName(const std::string& word) {
  std::string_view name = word;
  if (auto slash = name.rfind('/'); slash != std::string_view::npos) name.remove_prefix(slash + 1);
  return name;
}

bool IsCupsCommand(const PrinterDestination& dest) {
  if (dest.kind != PrinterDestination::kCommand || dest.words.empty()) return false;
  std::string_view program = ProgramName(dest.words[0]);
  return program == "lp" || program == "lpr";
}

// A missing path with a slash counts as a device, so that opening it reports the fault; a bare
// missing word such as lp stays a command for execvp to find through PATH.
bool IsDeviceWord(const std::string& word, PathKind kind) {
  return kind == PathKind::kDevice ||
         (kind == PathKind::kMissing && word.find('/') != std::string::npos);
}

}  // namespace

std::optional<PrinterDestination> ParsePrinterSetting(PrinterPort port, const char* setting,
                                                      PathKind (*classify)(const std::string& path)) {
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
  // A prefix alone also lands here: "raw:" on LPT1 gives lp -s with utf8 false.
  if (dest.words.empty()) {
    if (port != PrinterPort::kLpt1) return std::nullopt;
    dest.words = {"lp", "-s"};
  } else if (dest.words.size() == 1 && IsDeviceWord(dest.words[0], classify(dest.words[0]))) {
    dest.kind = PrinterDestination::kDevice;
    dest.device = dest.words[0];
    dest.words.clear();
  }
  // An explicit prefix wins; otherwise only lp and lpr get UTF-8.
  dest.utf8 = utf8.value_or(IsCupsCommand(dest));
  return dest;
}

std::optional<PrinterDestination> CurrentPrinterDestination(PrinterPort port) {
  std::string variable(PrinterSettingVariable(port));
  return ParsePrinterSetting(port, std::getenv(variable.c_str()), ClassifyPath);
}

void AddJobTitle(PrinterDestination& dest, std::string_view title) {
  if (!IsCupsCommand(dest)) return;
  const bool lp = ProgramName(dest.words[0]) == "lp";
  auto names_title = [lp](const std::string& word) {
    if (lp) return StartsWith(word, "-t");
    return StartsWith(word, "-J") || StartsWith(word, "-T") || StartsWith(word, "-C");
  };
  // A title option in the setting wins. Skipping the first word is valid because IsCupsCommand has
  // refused an empty list.
  if (std::any_of(dest.words.begin() + 1, dest.words.end(), names_title)) return;
  dest.words.insert(dest.words.begin() + 1, {lp ? "-t" : "-J", std::string(title)});
}

}  // namespace lenslog
