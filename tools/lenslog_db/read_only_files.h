// A view of a file system that opens files only for reading: every open for
// writing, create, delete and rename is refused as on a read-only file
// system (5 "ACCESS DENIED", EROFS). The record engine, opening through it,
// falls back to a read-only open with a shared lock, so readers run side by
// side and a check cannot change a byte. Appending (the dump file of a halt)
// passes through.
#pragma once

#include "platform/files.h"

namespace lenslog {

class ReadOnlyFiles final : public FileSystem {
 public:
  explicit ReadOnlyFiles(FileSystem& base) : base_(base) {}

  Result<std::unique_ptr<File>> Open(const std::string& path, OpenMode mode) override;
  Result<std::unique_ptr<File>> Create(const std::string& path) override;
  Result<std::unique_ptr<File>> CreateNew(const std::string& path, const std::string& like) override;
  std::string Resolve(const std::string& path) override;
  Result<std::unique_ptr<File>> OpenAppend(const std::string& path) override;
  Status Delete(const std::string& path) override;
  Status Rename(const std::string& from, const std::string& to) override;
  bool Exists(const std::string& path) override;
  Status SyncDir(const std::string& dir) override;

 private:
  FileSystem& base_;
};

// Makes Files() a ReadOnlyFiles over what it was, for the object's life.
class ReadOnlyScope {
 public:
  ReadOnlyScope();
  ~ReadOnlyScope();
  ReadOnlyScope(const ReadOnlyScope&) = delete;
  ReadOnlyScope& operator=(const ReadOnlyScope&) = delete;

 private:
  FileSystem* previous_;  // what was set (nullptr: the real files)
  ReadOnlyFiles view_;
};

}  // namespace lenslog
