// Where the help file is looked for: by its name as given, by its file name
// in the current directory, in each directory of PATH in order, beside the
// program's executable and in the installed data directory.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace lenslog {

inline constexpr size_t kHelpFileNameMax = 78;

struct HelpPlaces {
  std::string path;         // the PATH value: directories separated by ':'
  std::string program_dir;  // the directory of the running program ("" if unknown)
  std::string data_dir;     // the installed data directory ("" if none)
};

// PATH from the environment, the directory of /proc/self/exe and the data
// directory the build was configured with.
HelpPlaces SystemHelpPlaces();

// The help-file statement's name: cut to 78 characters, with the extension
// ".HLP" added when the file name has none.
std::string HelpFileName(std::string_view name);

// The paths to try for `name`, in order, without repeats. A directory that
// does not end in '/' gets one; an empty PATH entry is the current directory.
std::vector<std::string> HelpFileCandidates(const std::string& name, const HelpPlaces& places);

}  // namespace lenslog
