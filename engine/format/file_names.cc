/*
 * Builds the full path of a data file from its declared name, and derives companion paths from it
 * by swapping the extension. DataFilePath splits the name, checks each component, adds a missing
 * extension, joins the parts to a directory and tests the extension last. The data directory is
 * process-wide state consulted anew for each name that is not absolute, so a later
 * SetDataDirectory does not alter paths already built.
 */
#include "engine/format/file_names.h"

#include <unistd.h>

#include <cctype>
#include <vector>

namespace lenslog {
namespace {

std::string g_data_dir;

bool ValidNameChar(unsigned char c) {
  if (c < 0x20 || c == ' ') return false;
  // The colon in this set is what refuses a drive letter.
  static constexpr std::string_view kInvalid = "\"*+,/:;<=>?[\\]|";
  return kInvalid.find(char(c)) == std::string_view::npos;
}

bool ValidComponent(std::string_view c) {
  if (c == "." || c == "..") return true;
  if (c.empty() || c.front() == '.') return false;
  size_t dots = 0;
  for (unsigned char ch : c) {
    if (ch == '.') {
      ++dots;
    } else if (!ValidNameChar(ch)) {
      return false;
    }
  }
  return dots <= 1;
}

// Empty parts are kept: "\A" gives "" and "A". DataFilePath needs them to recognise an absolute
// name and to refuse doubled separators.
std::vector<std::string> SplitPath(std::string_view path) {
  std::vector<std::string> parts;
  std::string part;
  for (char c : path) {
    if (c == '/' || c == '\\') {
      parts.push_back(part);
      part.clear();
    } else {
      part += c;
    }
  }
  parts.push_back(part);
  return parts;
}

std::string Upper(std::string s) {
  for (char& c : s) c = char(std::toupper(static_cast<unsigned char>(c)));
  return s;
}

// The extension of the last component, with its dot ("" when none).
std::string_view Extension(std::string_view path) {
  size_t slash = path.find_last_of('/');
  size_t dot = path.find_last_of('.');
  // A dot before the last slash belongs to a directory: "/a.b/FILE" has no extension.
  if (dot == std::string_view::npos || (slash != std::string_view::npos && dot < slash)) return {};
  return path.substr(dot);
}

// Expects upper case with the leading dot. The size test comes first so that the indexing stays in
// range.
bool Reserved(std::string_view ext) {
  if (ext == ".MEM" || ext == ".M00" || ext == ".LOG" || ext == ".T00" || ext == ".JNL") return true;
  return ext.size() == 4 && (ext[1] == 'K' || ext[1] == 'I') && ext[2] >= '0' && ext[2] <= '9' &&
         ext[3] >= '1' && ext[3] <= '9';
}

// Joins the directory and the declared components, resolving "." and "..".
std::string Join(const std::string& dir, const std::vector<std::string>& declared) {
  std::vector<std::string> parts;
  for (std::string& p : SplitPath(dir)) {
    if (!p.empty()) parts.push_back(std::move(p));
  }
  for (const std::string& p : declared) {
    if (p.empty() || p == ".") continue;
    if (p == "..") {
      // This can also remove components of dir: "..\X.DAT" under /srv/data gives /srv/X.DAT. At
      // the root it has no effect.
      if (!parts.empty()) parts.pop_back();
      continue;
    }
    parts.push_back(Upper(p));
  }
  std::string path;
  for (const std::string& p : parts) path += "/" + p;
  return path.empty() ? "/" : path;
}

}  // namespace

Result<std::string> DataFilePath(std::string_view declared) {
  while (!declared.empty() && declared.back() == ' ') declared.remove_suffix(1);
  std::vector<std::string> parts = SplitPath(declared);
  // An empty name also splits into one empty part; the size test keeps it from counting as
  // absolute, so the loop below refuses it.
  bool absolute = parts.size() > 1 && parts.front().empty();
  for (size_t i = absolute ? 1 : 0; i < parts.size(); ++i) {
    if (!ValidComponent(parts[i])) return Status::Error(ErrorCode::kInvalidFilename);
  }
  std::string& last = parts.back();
  if (last == "." || last == "..") return Status::Error(ErrorCode::kInvalidFilename);
  // "LENSLG" becomes "LENSLG.DAT", while "LENSLG." already has a dot and stays as it is.
  if (last.find('.') == std::string::npos) last += ".DAT";
  std::string path = Join(absolute ? "/" : DataDirectory(), parts);
  // Tested only after Join, because Reserved compares upper-case text and Join does the
  // upper-casing.
  std::string_view ext = Extension(path);
  if (ext != ".DAT" && Reserved(ext)) return Status::Error(ErrorCode::kInvalidFileExtension);
  return path;
}

std::string CompanionPath(const std::string& data_path, std::string_view ext) {
  std::string_view old_ext = Extension(data_path);
  return data_path.substr(0, data_path.size() - old_ext.size()) + std::string(ext);
}

std::string KeyFilePath(const std::string& data_path, int key_number) {
  static constexpr char kDigits[] = "0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZ";
  std::string ext = ".K";
  // Key 37 is 1 * 36 + 1, hence ".K11". The outer remainder keeps the index inside the table, so
  // numbers from 1296 wrap round.
  ext += kDigits[(key_number / 36) % 36];
  ext += kDigits[key_number % 36];
  return CompanionPath(data_path, ext);
}

std::string DataDirectory() {
  if (!g_data_dir.empty()) return g_data_dir;
  char buf[4096];
  return ::getcwd(buf, sizeof buf) != nullptr ? std::string(buf) : std::string(".");
}

void SetDataDirectory(std::string dir) { g_data_dir = std::move(dir); }

}  // namespace lenslog
