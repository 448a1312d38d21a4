/*
 * Turns the process arguments and environment into a RunTimeSettings, or ends the process.
 * PrepareRunTime drives the rest: it loads the options file, hands the words and the RUDORE value
 * to SettingsFrom, then checks the result for failure, help and version, in that order.
 * SettingsFrom returns errors instead of exiting, so it can be called without ending the process.
 */
#include "app/startup.h"

#include <unistd.h>

#include <cstdio>
#include <cstdlib>

#include "app/options_file.h"
#include "base/errors.h"
#include "platform/halt.h"

namespace lenslog {
namespace {

constexpr int kTooManyArgumentsExitCode = 255;

[[noreturn]] void PrintAndExit(std::string_view text, int code) {
  std::fwrite(text.data(), 1, text.size(), stdout);
  std::fflush(stdout);
  std::exit(code);
}

}  // namespace

bool SnowFreeWriting(const char* rudore) {
  // The first character alone decides; an empty value has its terminator there and leaves the
  // setting on.
  return rudore == nullptr || (rudore[0] != 'Y' && rudore[0] != 'y');
}

Result<RunTimeSettings> SettingsFrom(const std::vector<std::string>& words, const char* rudore) {
  Result<CommandLine> line = ParseCommandLine(words);
  if (!line.ok()) return line.status();
  RunTimeSettings settings;
  settings.command_line = std::move(*line);
  settings.snow_free_writing = SnowFreeWriting(rudore);
  // Reads the slot from settings.command_line because line was moved from above.
  settings.blank_out_minutes = BlankOutMinutes(settings.command_line.slot('V'));
  return settings;
}

std::string UsageText(std::string_view program) {
  std::string name(program);
  return "Usage: " + name + " [--ascii] [/LETTER=VALUE | VALUE]...\n"
         "Keeps the equipment inventory of a photography department.\n"
         "\n"
         "  --ascii     draw frames with + - | = instead of line characters\n"
         "  --help      show this text and end\n"
         "  --version   show the version and end\n"
         "  /V=MINUTES  blank the display after MINUTES (at most 60) without a key\n"
         "\n"
         "Up to 18 values fill the option slots X, V, B, E, L, S, M, C and F,\n"
         "by name (/V=5) or in that order. The data files are in the current\n"
         "directory; OPTIONS.CTL is looked for there and along PATH.\n";
}

std::string VersionText() { return "lenslog (Lenslog) " LENSLOG_VERSION "\n"; }

RunTimeSettings PrepareRunTime(int argc, char** argv) {
  char cwd[4096];
  // When getcwd fails, as for a path that does not fit the buffer, nothing is remembered and
  // start-up goes on.
  if (::getcwd(cwd, sizeof cwd) != nullptr) RememberStartupDirectory(cwd);
  bool options_loaded = LoadOptionsFile();
  // With argc 0 both ends are argv and the list is empty; otherwise argv[0] is skipped.
  std::vector<std::string> words(argv + (argc > 0 ? 1 : 0), argv + argc);
  Result<RunTimeSettings> settings = SettingsFrom(words, std::getenv("RUDORE"));
  // Comes before the help test, so 19 values together with --help still end with 255.
  if (!settings.ok()) PrintAndExit(kTooManyArgumentsMessage, kTooManyArgumentsExitCode);
  if (settings->command_line.help) PrintAndExit(UsageText(argc > 0 ? argv[0] : "lenslog"), 0);
  if (settings->command_line.version) PrintAndExit(VersionText(), 0);
  settings->options_loaded = options_loaded;
  ClearError();
  return std::move(*settings);
}

}  // namespace lenslog
