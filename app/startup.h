// The run time's preparation before the program body runs: the options
// file, the display settings, the command line and a clean run-time state.
// The screen half of start-up (opening the data files) belongs to the
// application.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "app/command_line.h"

namespace lenslog {

struct RunTimeSettings {
  CommandLine command_line;
  bool options_loaded = false;
  // "RUDORE" starting with "Y" or "y" turns snow-free writing off. A
  // terminal has no snow, so the setting is read and has no effect.
  bool snow_free_writing = true;
  int blank_out_minutes = 0;  // 0: the display is never blanked
};

// Whether the "RUDORE" value (nullptr when unset) leaves snow-free writing on.
bool SnowFreeWriting(const char* rudore);

// The settings that the words after the program name and the environment
// value of "RUDORE" give. Error 22 for more than 18 arguments.
Result<RunTimeSettings> SettingsFrom(const std::vector<std::string>& words, const char* rudore);

// What "--help" and "--version" print.
std::string UsageText(std::string_view program);
std::string VersionText();

// Start-up: remembers the start-up directory (the dump file goes there),
// loads the options file, reads the settings, and clears the last error. Ends the program with exit code 255 and the run time's message for
// too many arguments, and with 0 after printing the usage or the version.
RunTimeSettings PrepareRunTime(int argc, char** argv);

}  // namespace lenslog
