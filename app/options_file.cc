/*
 * Searches a fixed order of places for an options file, checks it and installs its collating
 * table. LoadOptionsFile drives the chain: FindOptionsFile opens the candidates in turn, and
 * ParseOptionsFile turns the bytes read into options or nothing.
 */
#include "app/options_file.h"

#include <algorithm>
#include <cstdlib>
#include <memory>
#include <vector>

#include "base/collate.h"
#include "base/endian.h"

namespace lenslog {

std::optional<OptionsFile> ParseOptionsFile(std::string_view bytes) {
  // Tested before the header is read, so both GetU16 calls and the copy stay inside `bytes`; a
  // longer file passes and its tail is ignored.
  if (bytes.size() < kOptionsHeaderSize + kOptionsSize) return std::nullopt;
  const auto* p = reinterpret_cast<const uint8_t*>(bytes.data());
  if (GetU16(p) != kOptionsMark || GetU16(p + 2) != 0) return std::nullopt;
  OptionsFile file;
  std::copy(p + kOptionsHeaderSize, p + kOptionsHeaderSize + kOptionsSize, file.options.begin());
  return file;
}

std::vector<std::string> OptionsFileCandidates(std::string_view path_variable) {
  std::vector<std::string> candidates = {std::string(kOptionsFileName)};
  while (!path_variable.empty()) {
    std::size_t colon = path_variable.find(':');
    std::string_view dir = path_variable.substr(0, colon);
    // Without a colon the rest becomes empty and the loop ends. "/a::/b/" adds "/a/OPTIONS.CTL"
    // and "/b/OPTIONS.CTL".
    path_variable = colon == std::string_view::npos ? "" : path_variable.substr(colon + 1);
    if (dir.empty()) continue;
    std::string candidate(dir);
    if (candidate.back() != '/') candidate += '/';
    candidates.push_back(candidate + std::string(kOptionsFileName));
  }
  return candidates;
}

std::optional<OptionsFile> FindOptionsFile(FileSystem& fs, std::string_view path_variable) {
  for (const std::string& candidate : OptionsFileCandidates(path_variable)) {
    Result<std::unique_ptr<File>> file = fs.Open(candidate, OpenMode::kReadOnly);
    if (!file.ok()) continue;
    std::string bytes(kOptionsHeaderSize + kOptionsSize, '\0');
    Result<size_t> n = (*file)->Read(0, bytes.data(), bytes.size());
    if (!n.ok()) return std::nullopt;
    // Cuts off the zero filling after a short read, so the size test sees the true length.
    bytes.resize(*n);
    return ParseOptionsFile(bytes);
  }
  return std::nullopt;
}

bool LoadOptionsFile() {
  const char* path = std::getenv("PATH");
  std::optional<OptionsFile> options = FindOptionsFile(Files(), path ? path : "");
  if (options) SetCollatingTable(options->collating_table());
  return options.has_value();
}

}  // namespace lenslog
