// The options file "OPTIONS.CTL": optional; looked for under its bare name
// (the current directory) and then in each directory of PATH. When it is
// loaded, its collating table sets the order of every text comparison and
// every key value built from text (base/collate.h).
//
//   OFFSET  SIZE  MEANING
//   0       2     0xA786, the mark of an options file
//   2       2     0
//   4       256   collating table: the byte each character compares as
//   260     1103  further options, loaded but used by no part of the program
//
// A file shorter than 1363 bytes or with another header is ignored.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/files.h"

namespace lenslog {

inline constexpr std::string_view kOptionsFileName = "OPTIONS.CTL";
inline constexpr uint16_t kOptionsMark = 0xA786;
inline constexpr std::size_t kOptionsHeaderSize = 4;
inline constexpr std::size_t kCollatingTableSize = 256;
inline constexpr std::size_t kOptionsSize = 1359;

struct OptionsFile {
  std::array<uint8_t, kOptionsSize> options{};  // the table first

  const uint8_t* collating_table() const { return options.data(); }
};

// The options from the bytes of an options file; nullopt when they are
// not one.
std::optional<OptionsFile> ParseOptionsFile(std::string_view bytes);

// The places the options file is looked for, in order: its bare name, then
// the name in each directory of `path_variable` (entries separated by ":";
// an empty entry is the current directory, already looked at).
std::vector<std::string> OptionsFileCandidates(std::string_view path_variable);

// Finds and reads the first options file among the candidates that opens;
// nullopt when none exists or the first found is not valid.
std::optional<OptionsFile> FindOptionsFile(FileSystem& fs, std::string_view path_variable);

// Start-up: loads the options file found along the PATH environment
// variable and installs its collating table. Returns whether one was loaded.
bool LoadOptionsFile();

}  // namespace lenslog
