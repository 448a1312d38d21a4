#include "platform/fault_files.h"

#include <cerrno>
#include <cstring>

namespace lenslog {
namespace {

Status Err(int err) { return Status::Error(DosErrorFromErrno(err), err); }

// A write or a truncate made since the file's last Sync.
struct Change {
  bool truncate = false;
  uint64_t offset = 0;  // a truncate: the new size
  std::vector<uint8_t> bytes;
};

void Apply(const Change& change, std::vector<uint8_t>& bytes) {
  if (change.truncate) {
    bytes.resize(change.offset);
    return;
  }
  if (change.offset + change.bytes.size() > bytes.size()) bytes.resize(change.offset + change.bytes.size());
  std::copy(change.bytes.begin(), change.bytes.end(), bytes.begin() + ptrdiff_t(change.offset));
}

}  // namespace

// Invariant: applying `unsynced` in order to `synced` gives `bytes`.
struct FaultFileSystem::Node {
  std::vector<uint8_t> bytes;
  std::vector<uint8_t> synced;
  std::vector<Change> unsynced;
  int readers = 0;
  bool writer = false;

  void Record(Change change) {
    Apply(change, bytes);
    unsynced.push_back(std::move(change));
  }
  void MakeDurable() {
    synced = bytes;
    unsynced.clear();
  }
};

class FaultFile final : public File {
 public:
  FaultFile(FaultFileSystem& fs, std::shared_ptr<FaultFileSystem::Node> node, std::string path, bool writable,
            bool locked)
      : fs_(fs), node_(std::move(node)), path_(std::move(path)), writable_(writable), locked_(locked) {}
  ~FaultFile() override {
    if (!locked_) return;
    if (writable_) {
      node_->writer = false;
    } else {
      node_->readers--;
    }
  }

  Result<size_t> Read(uint64_t offset, void* buf, size_t n) override {
    if (Status s = fs_.Alive(); !s.ok()) return s;
    const auto& b = node_->bytes;
    if (offset >= b.size()) return size_t(0);
    size_t got = std::min<uint64_t>(n, b.size() - offset);
    std::memcpy(buf, b.data() + offset, got);
    return got;
  }

  Status Write(uint64_t offset, const void* buf, size_t n) override {
    if (!writable_) return Err(EBADF);
    if (Status s = fs_.Pass(FaultOp::kWrite); !s.ok()) return s;
    const auto* p = static_cast<const uint8_t*>(buf);
    node_->Record({false, offset, std::vector<uint8_t>(p, p + n)});
    return Status::Ok();
  }

  Result<uint64_t> Size() override {
    if (Status s = fs_.Alive(); !s.ok()) return s;
    return uint64_t(node_->bytes.size());
  }

  Status Truncate(uint64_t size) override {
    if (!writable_) return Err(EBADF);
    if (Status s = fs_.Pass(FaultOp::kWrite); !s.ok()) return s;
    node_->Record({true, size, {}});
    return Status::Ok();
  }

  Status Sync() override {
    if (Status s = fs_.Pass(FaultOp::kSync); !s.ok()) return s;
    node_->MakeDurable();
    return Status::Ok();
  }

  const std::string& path() const override { return path_; }

 private:
  FaultFileSystem& fs_;
  std::shared_ptr<FaultFileSystem::Node> node_;
  std::string path_;
  bool writable_;
  bool locked_;
};

FaultFileSystem::FaultFileSystem(DiskImage image) {
  for (auto& [path, bytes] : image) {
    auto node = std::make_shared<Node>();
    node->bytes = std::move(bytes);
    node->synced = node->bytes;
    files_[path] = std::move(node);
  }
}

FaultFileSystem::~FaultFileSystem() = default;

void FaultFileSystem::FailAt(FaultOp kind, uint64_t n, int err, bool sticky) {
  fail_kind_ = kind;
  fail_at_ = counts_[size_t(kind)] + n;
  fail_errno_ = err;
  fail_sticky_ = sticky;
}

void FaultFileSystem::CrashAfter(uint64_t n) { crash_after_ = operations_ + n; }

Status FaultFileSystem::Alive() const { return crashed_ ? Err(EIO) : Status::Ok(); }

Status FaultFileSystem::Pass(FaultOp kind) {
  if (operations_ >= crash_after_) crashed_ = true;
  if (crashed_) return Err(EIO);
  ++operations_;
  ++counts_[size_t(FaultOp::kAny)];
  if (kind != FaultOp::kAny) ++counts_[size_t(kind)];
  if (fail_at_ == 0 || (fail_kind_ != FaultOp::kAny && fail_kind_ != kind)) return Status::Ok();
  const uint64_t index = counts_[size_t(fail_kind_)];
  if (index == fail_at_ || (fail_sticky_ && index > fail_at_)) return Err(fail_errno_);
  return Status::Ok();
}

DiskImage FaultFileSystem::Contents() const {
  DiskImage image;
  for (const auto& [path, node] : files_) image[path] = node->bytes;
  return image;
}

DiskImage FaultFileSystem::DiskAfterCrash(Unsynced keep) const {
  return DiskAfterCrash([keep](const std::string&) { return keep; });
}

DiskImage FaultFileSystem::DiskAfterCrash(const std::function<Unsynced(const std::string& path)>& keep_of) const {
  DiskImage image;
  for (const auto& [path, node] : files_) {
    std::vector<uint8_t> bytes = node->synced;
    const Unsynced keep = keep_of(path);
    size_t kept = keep == Unsynced::kAll ? node->unsynced.size() : keep == Unsynced::kTorn ? node->unsynced.size() / 2 : 0;
    for (size_t i = 0; i < kept; ++i) Apply(node->unsynced[i], bytes);
    image[path] = std::move(bytes);
  }
  return image;
}

Result<std::unique_ptr<File>> FaultFileSystem::Attach(const std::shared_ptr<Node>& node, const std::string& path,
                                                      bool writable, bool locked) {
  if (locked) {
    if (node->writer || (writable && node->readers > 0)) return Err(EWOULDBLOCK);
    if (writable) {
      node->writer = true;
    } else {
      node->readers++;
    }
  }
  return std::unique_ptr<File>(std::make_unique<FaultFile>(*this, node, path, writable, locked));
}

Result<std::unique_ptr<File>> FaultFileSystem::Open(const std::string& path, OpenMode mode) {
  if (Status s = Alive(); !s.ok()) return s;
  auto it = files_.find(path);
  if (it == files_.end()) return Err(ENOENT);
  return Attach(it->second, path, mode == OpenMode::kReadWrite, true);
}

Result<std::unique_ptr<File>> FaultFileSystem::Create(const std::string& path) {
  auto it = files_.find(path);
  if (it != files_.end() && (it->second->writer || it->second->readers > 0)) return Err(EWOULDBLOCK);
  if (Status s = Pass(FaultOp::kCreate); !s.ok()) return s;
  auto& node = files_[path];
  if (!node) node = std::make_shared<Node>();
  node->bytes.clear();
  node->MakeDurable();
  return Attach(node, path, true, true);
}

Result<std::unique_ptr<File>> FaultFileSystem::OpenAppend(const std::string& path) {
  if (Status s = Pass(FaultOp::kCreate); !s.ok()) return s;
  auto& node = files_[path];
  if (!node) node = std::make_shared<Node>();
  return Attach(node, path, true, false);
}

Status FaultFileSystem::Delete(const std::string& path) {
  if (Status s = Pass(FaultOp::kDelete); !s.ok()) return s;
  if (files_.erase(path) == 0) return Err(ENOENT);
  return Status::Ok();
}

Status FaultFileSystem::Rename(const std::string& from, const std::string& to) {
  if (Status s = Pass(FaultOp::kRename); !s.ok()) return s;
  auto it = files_.find(from);
  if (it == files_.end()) return Err(ENOENT);
  auto node = it->second;
  files_.erase(it);
  files_[to] = std::move(node);
  return Status::Ok();
}

bool FaultFileSystem::Exists(const std::string& path) { return !crashed_ && files_.count(path) != 0; }

Status FaultFileSystem::SyncDir(const std::string&) { return Pass(FaultOp::kSync); }

}  // namespace lenslog
