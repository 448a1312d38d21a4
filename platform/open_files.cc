/*
 * Keeps one list for the whole process, which the functions here reach through List(). Adding
 * checks the path first and then picks the number, which together keep both unique; removing an
 * entry frees its number for the next file. There is no lock around the list.
 */
#include "platform/open_files.h"

#include <algorithm>

namespace lenslog {
namespace {

constexpr int kFirstHandle = 5;  // 0 to 4 are the standard handles

// Invariant: paths and handles are unique; entries in the order opened.
std::vector<OpenFileEntry>& List() {
  static std::vector<OpenFileEntry> list;
  return list;
}

int LowestFreeHandle() {
  int handle = kFirstHandle;
  // Each candidate is checked against the whole list: with 5 and 7 taken, 6 is returned.
  while (std::any_of(List().begin(), List().end(),
                     [&](const OpenFileEntry& e) { return e.handle == handle; })) {
    ++handle;
  }
  return handle;
}

}  // namespace

std::string_view FileKindText(FileKind kind) {
  switch (kind) {
    case FileKind::kFile: return "FILE";
    case FileKind::kKey: return "KEY";
    case FileKind::kIndex: return "INDX";
    case FileKind::kMemo: return "MEMO";
    case FileKind::kDos: return "DOS";
    case FileKind::kReport: return "RPT";
    case FileKind::kOther: break;
  }
  return "OTHR";
}

Result<int> AddOpenFile(OpenFileEntry entry) {
  if (IsFileListed(entry.path)) return Status::Error(ErrorCode::kFileAlreadyOpen);
  // Any handle the caller put in the entry is overwritten.
  entry.handle = LowestFreeHandle();
  int handle = entry.handle;
  List().push_back(std::move(entry));
  return handle;
}

void RemoveOpenFile(int handle) {
  std::erase_if(List(), [&](const OpenFileEntry& e) { return e.handle == handle; });
}

bool IsFileListed(std::string_view path) {
  return std::any_of(List().begin(), List().end(),
                     [&](const OpenFileEntry& e) { return e.path == path; });
}

// This is the live list, not a copy: adding or removing a file can invalidate iterators into it.
const std::vector<OpenFileEntry>& OpenFilesList() { return List(); }

}  // namespace lenslog
