// The in-memory twin of the files layer. Files are byte vectors shared by
// every handle on them; the sharing rules are those of the POSIX layer.
#include <cerrno>
#include <cstring>
#include <map>

#include "platform/files.h"

namespace lenslog {
namespace {

// The content and lock state of one file, apart from its name: handles share it, and it lives on
// after a delete or rename until the last handle goes.
struct MemNode {
  std::vector<uint8_t> bytes;
  int readers = 0;  // read-only handles (shared lock)
  bool writer = false;
};

Status Err(int err) { return Status::Error(DosErrorFromErrno(err), err); }

class MemFile final : public File {
 public:
  MemFile(std::shared_ptr<MemNode> node, std::string path, bool writable, bool locked)
      : node_(std::move(node)), path_(std::move(path)), writable_(writable), locked_(locked) {}
  ~MemFile() override {
    // Only a handle that Attach counted gives its share back; one from OpenAppend took none, and
    // lowering the counts for it would release another handle's lock.
    if (!locked_) return;
    if (writable_) {
      node_->writer = false;
    } else {
      node_->readers--;
    }
  }

  Result<size_t> Read(uint64_t offset, void* buf, size_t n) override {
    const auto& b = node_->bytes;
    if (offset >= b.size()) return size_t(0);
    // A read across the end is cut short: 8 bytes asked at offset 6 of a 10-byte file give 4.
    size_t got = std::min<uint64_t>(n, b.size() - offset);
    if (got > 0) std::memcpy(buf, b.data() + offset, got);
    return got;
  }

  Status Write(uint64_t offset, const void* buf, size_t n) override {
    if (!writable_) return Err(EBADF);
    auto& b = node_->bytes;
    // A write past the end fills the gap with zeros: 4 bytes at offset 20 of a 10-byte file make
    // it 24 long, with 10 to 19 zero.
    if (offset + n > b.size()) b.resize(offset + n);
    if (n > 0) std::memcpy(b.data() + offset, buf, n);
    return Status::Ok();
  }

  Result<uint64_t> Size() override { return uint64_t(node_->bytes.size()); }

  Status Truncate(uint64_t size) override {
    if (!writable_) return Err(EBADF);
    node_->bytes.resize(size);
    return Status::Ok();
  }

  Status Sync() override { return Status::Ok(); }
  const std::string& path() const override { return path_; }

 private:
  std::shared_ptr<MemNode> node_;
  std::string path_;
  bool writable_;
  bool locked_;
};

class MemFs final : public FileSystem {
 public:
  Result<std::unique_ptr<File>> Open(const std::string& path, OpenMode mode) override {
    auto it = files_.find(path);
    if (it == files_.end()) return Err(ENOENT);
    return Attach(it->second, path, mode == OpenMode::kReadWrite);
  }

  Result<std::unique_ptr<File>> Create(const std::string& path) override {
    auto& node = files_[path];
    if (!node) node = std::make_shared<MemNode>();
    auto file = Attach(node, path, true);
    // Emptied only once the lock is granted, so a refused create leaves the bytes of the current
    // holders alone.
    if (file.ok()) node->bytes.clear();
    return file;
  }

  Result<std::unique_ptr<File>> OpenAppend(const std::string& path) override {
    auto& node = files_[path];
    if (!node) node = std::make_shared<MemNode>();
    // Opened with locked false: it neither checks the sharing state nor changes it, so it succeeds
    // beside a writer or readers.
    return std::unique_ptr<File>(std::make_unique<MemFile>(node, path, true, false));
  }

  Status Delete(const std::string& path) override {
    if (files_.erase(path) == 0) return Err(ENOENT);
    return Status::Ok();
  }

  Status Rename(const std::string& from, const std::string& to) override {
    auto it = files_.find(from);
    if (it == files_.end()) return Err(ENOENT);
    // Take a share of the node before the erase, which would otherwise free it when no handle is
    // open.
    auto node = it->second;
    files_.erase(it);
    // A file already named `to` is replaced; handles open on it keep the old bytes.
    files_[to] = std::move(node);
    return Status::Ok();
  }

  bool Exists(const std::string& path) override { return files_.count(path) != 0; }
  Status SyncDir(const std::string&) override { return Status::Ok(); }

 private:
  static Result<std::unique_ptr<File>> Attach(const std::shared_ptr<MemNode>& node,
                                              const std::string& path, bool writable) {
    // Either one writer or any number of readers: a writer shuts out everyone, a reader only
    // writers. A refusal leaves the counts unchanged.
    if (node->writer || (writable && node->readers > 0)) return Err(EWOULDBLOCK);
    if (writable) {
      node->writer = true;
    } else {
      node->readers++;
    }
    return std::unique_ptr<File>(std::make_unique<MemFile>(node, path, writable, true));
  }

  std::map<std::string, std::shared_ptr<MemNode>> files_;
};

}  // namespace

std::unique_ptr<FileSystem> NewMemFileSystem() { return std::make_unique<MemFs>(); }

}  // namespace lenslog
