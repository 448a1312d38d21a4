/*
 * Builds the ordered list of paths where a help file may lie, as text alone: no candidate is
 * opened or tested here. SystemHelpPlaces collects the directories, HelpFileName settles the
 * file's name, and HelpFileCandidates joins the two.
 */
#include "help/help_search.h"

#include <unistd.h>

#include <algorithm>
#include <cstdlib>

namespace lenslog {
namespace {

std::string BaseName(const std::string& path) {
  const size_t slash = path.find_last_of('/');
  return slash == std::string::npos ? path : path.substr(slash + 1);
}

std::string Join(std::string dir, const std::string& file) {
  if (dir.empty()) return file;
  if (dir.back() != '/') dir.push_back('/');
  return dir + file;
}

std::string ProgramDir() {
  std::string buf(4096, '\0');
  // readlink writes no terminator, so the returned count sets the string's length. Failure gives
  // an empty directory, which HelpFileCandidates skips.
  const ssize_t n = ::readlink("/proc/self/exe", buf.data(), buf.size() - 1);
  if (n <= 0) return "";
  buf.resize(size_t(n));
  const size_t slash = buf.find_last_of('/');
  return slash == std::string::npos ? "" : buf.substr(0, slash);
}

}  // namespace

HelpPlaces SystemHelpPlaces() {
  const char* path = std::getenv("PATH");
  const std::string program_dir = ProgramDir();
#ifdef LENSLOG_DATA_FROM_BIN
  const std::string data_dir = program_dir.empty() ? "" : Join(program_dir, LENSLOG_DATA_FROM_BIN);
#else
  const std::string data_dir;
#endif
  return HelpPlaces{path ? path : "", program_dir, data_dir};
}

std::string HelpFileName(std::string_view name) {
  std::string out(name.substr(0, std::min(name.size(), kHelpFileNameMax)));
  // The cut comes before the extension, so a name of 100 characters ends up with 82. Only the last
  // path component is searched for a dot: "dir.d/LENSLG" still gains ".HLP".
  if (!out.empty() && BaseName(out).find('.') == std::string::npos) out += ".HLP";
  return out;
}

std::vector<std::string> HelpFileCandidates(const std::string& name, const HelpPlaces& places) {
  const std::string file = BaseName(name);
  std::vector<std::string> out{name, file};
  // With <=, a trailing colon or an empty value still yields a last empty entry, which Join turns
  // into the bare file name.
  for (size_t at = 0; at <= places.path.size();) {
    const size_t colon = std::min(places.path.find(':', at), places.path.size());
    out.push_back(Join(places.path.substr(at, colon - at), file));
    at = colon + 1;
  }
  if (!places.program_dir.empty()) out.push_back(Join(places.program_dir, file));
  if (!places.data_dir.empty()) out.push_back(Join(places.data_dir, file));
  std::vector<std::string> unique;
  for (std::string& c : out) {
    if (std::find(unique.begin(), unique.end(), c) == unique.end()) unique.push_back(std::move(c));
  }
  return unique;
}

}  // namespace lenslog
