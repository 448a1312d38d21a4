// A file system that hands every call to another one: the base of the
// switch behind Files() and of wrappers that watch or change what passes
// (platform/fault_files.h). A subclass names the target and overrides the
// calls it changes.
#pragma once

#include <memory>
#include <string>

#include "platform/files.h"

namespace lenslog {

class ForwardingFileSystem : public FileSystem {
 public:
  Result<std::unique_ptr<File>> Open(const std::string& path, OpenMode mode) override {
    return target().Open(path, mode);
  }
  Result<std::unique_ptr<File>> Create(const std::string& path) override { return target().Create(path); }
  Result<std::unique_ptr<File>> CreateNew(const std::string& path, const std::string& like) override {
    return target().CreateNew(path, like);
  }
  std::string Resolve(const std::string& path) override { return target().Resolve(path); }
  Result<std::unique_ptr<File>> OpenAppend(const std::string& path) override {
    return target().OpenAppend(path);
  }
  Status Delete(const std::string& path) override { return target().Delete(path); }
  Status Rename(const std::string& from, const std::string& to) override { return target().Rename(from, to); }
  bool Exists(const std::string& path) override { return target().Exists(path); }
  Status SyncDir(const std::string& dir) override { return target().SyncDir(dir); }
  bool UsableFromThreads() override { return target().UsableFromThreads(); }

 protected:
  virtual FileSystem& target() = 0;
};

}  // namespace lenslog
