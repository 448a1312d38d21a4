// The open-files list: every file the record engine and the report engine
// hold open, with its full path, a handle number and its kind. The halt report
// prints it, and a halt caused by a file names the file by its path from here.
// One path is listed at most once: a second entry for it is refused, which is
// how the engine refuses to open a file twice.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "base/status.h"

namespace lenslog {

enum class FileKind { kFile, kKey, kIndex, kMemo, kDos, kReport, kOther };

// "FILE", "KEY", "INDX", "MEMO", "DOS", "RPT", "OTHR".
std::string_view FileKindText(FileKind kind);

struct OpenFileEntry {
  std::string path;
  int handle = 0;  // given by the list: 5, 6, ... (the lowest free number)
  FileKind kind = FileKind::kOther;
  // Data files only, blanks otherwise: the sharing letter ('C' compatibility,
  // 'O' others may read, 'S' shared), 'L' when locked, 'R' when read-only.
  char sharing = ' ';
  char locked = ' ';
  char read_only = ' ';
};

// Enters a file and returns its handle number; 51 ("FILE ALREADY OPEN") when
// the path is listed already.
Result<int> AddOpenFile(OpenFileEntry entry);
// Removes the entry of a handle; unknown handles are ignored.
void RemoveOpenFile(int handle);
bool IsFileListed(std::string_view path);
const std::vector<OpenFileEntry>& OpenFilesList();

// An entry that leaves the list when this goes (a file closed, or a halt
// unwinding in a test).
class ListedFile {
 public:
  ListedFile() = default;
  explicit ListedFile(int handle) : handle_(handle) {}
  ListedFile(ListedFile&& other) noexcept : handle_(std::exchange(other.handle_, 0)) {}
  ListedFile& operator=(ListedFile&& other) noexcept {
    if (this != &other) {
      Release();
      handle_ = std::exchange(other.handle_, 0);
    }
    return *this;
  }
  ~ListedFile() { Release(); }
  int handle() const { return handle_; }

 private:
  void Release() {
    if (handle_ != 0) RemoveOpenFile(handle_);
    handle_ = 0;
  }
  int handle_ = 0;
};

}  // namespace lenslog
