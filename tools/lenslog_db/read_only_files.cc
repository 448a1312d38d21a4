/*
 * Wraps another file system, refusing changes itself and forwarding the rest to it. ReadOnlyScope
 * installs such a view as the global file system and puts the former one back at its end, so
 * scopes must end in the reverse order of their start.
 */
#include "tools/lenslog_db/read_only_files.h"

#include <cerrno>

namespace lenslog {
namespace {

Status Refused() { return Status::Error(DosErrorFromErrno(EROFS), EROFS); }

}  // namespace

Result<std::unique_ptr<File>> ReadOnlyFiles::Open(const std::string& path, OpenMode mode) {
  if (mode != OpenMode::kReadOnly) return Refused();
  return base_.Open(path, mode);
}
Result<std::unique_ptr<File>> ReadOnlyFiles::Create(const std::string&) { return Refused(); }
Result<std::unique_ptr<File>> ReadOnlyFiles::CreateNew(const std::string&, const std::string&) { return Refused(); }
std::string ReadOnlyFiles::Resolve(const std::string& path) { return base_.Resolve(path); }
Result<std::unique_ptr<File>> ReadOnlyFiles::OpenAppend(const std::string& path) { return base_.OpenAppend(path); }
Status ReadOnlyFiles::Delete(const std::string&) { return Refused(); }
Status ReadOnlyFiles::Rename(const std::string&, const std::string&) { return Refused(); }
bool ReadOnlyFiles::Exists(const std::string& path) { return base_.Exists(path); }
// Nothing was created, renamed or deleted through this view, so there is nothing to sync.
Status ReadOnlyFiles::SyncDir(const std::string&) { return Status::Ok(); }

// previous_ is declared before view_ and so is set first, which view_ relies on. SetFiles(nullptr)
// is called here for the old pointer it returns.
ReadOnlyScope::ReadOnlyScope()
    : previous_(SetFiles(nullptr)), view_(previous_ != nullptr ? *previous_ : PosixFileSystem()) {
  SetFiles(&view_);
}
ReadOnlyScope::~ReadOnlyScope() { SetFiles(previous_); }

}  // namespace lenslog
