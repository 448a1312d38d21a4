// New files in place of old ones, and the in-memory twins' CreateNew.
#include "platform/files.h"

namespace lenslog {

Result<std::unique_ptr<File>> FileSystem::CreateNew(const std::string& path, const std::string&) {
  if (Exists(path)) {
    if (Status s = Delete(path); !s.ok()) return s;
  }
  return Create(path);
}

std::string ReplacementPath(const std::string& path) { return path + ".NEW"; }

Result<std::unique_ptr<Replacement>> Replacement::Start(FileSystem& fs, const std::string& path,
                                                        const std::string& like) {
  std::string target = fs.Resolve(path);
  // The old file is held until it is replaced: one another program has
  // open is refused, not replaced under it.
  std::unique_ptr<File> old;
  if (fs.Exists(target)) {
    auto held = fs.Open(target, OpenMode::kReadWrite);
    if (!held.ok()) return held.status();
    old = std::move(*held);
  }
  auto file = fs.CreateNew(ReplacementPath(target), old != nullptr ? target : like);
  if (!file.ok()) return file.status();
  return std::unique_ptr<Replacement>(new Replacement(fs, std::move(target), std::move(old), std::move(*file)));
}

Replacement::Replacement(FileSystem& fs, std::string target, std::unique_ptr<File> old, std::unique_ptr<File> file)
    : fs_(fs),
      target_(std::move(target)),
      temporary_(ReplacementPath(target_)),
      old_(std::move(old)),
      file_(std::move(file)) {}

Replacement::~Replacement() {
  if (file_ == nullptr) return;
  file_.reset();
  (void)fs_.Delete(temporary_);
}

Status Replacement::Install() {
  Status s = file_->Sync();
  file_.reset();
  if (s.ok()) s = fs_.Rename(temporary_, target_);
  if (!s.ok()) (void)fs_.Delete(temporary_);
  old_.reset();
  return s;
}

}  // namespace lenslog
