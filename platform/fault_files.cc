/*
 * Forwards file calls to an inner file system and keeps a Node per path that records the contents,
 * the synced contents and the changes between them. A counted call asks Pass for leave, runs the
 * inner operation, and updates the Node only when that succeeded, so the record follows what was
 * really done. Open files share their Node with files_, and DiskAfterCrash rebuilds disk images
 * from these records without touching the inner files.
 */
#include "platform/fault_files.h"

#include <cerrno>

namespace lenslog {
namespace {

Status Err(int err) { return Status::Error(DosErrorFromErrno(err), err); }

// A write or a truncate made since the file's last Sync.
struct Change {
  bool truncate = false;
  uint64_t offset = 0;  // a truncate: the new size
  std::vector<uint8_t> bytes;
};

// Used both for the live contents and for replay after a crash, so the two cannot differ in how a
// change takes effect.
void Apply(const Change& change, std::vector<uint8_t>& bytes) {
  if (change.truncate) {
    bytes.resize(change.offset);
    return;
  }
  // A write past the end fills the gap with zeros: 4 bytes at offset 10 of a 6-byte file give 14
  // bytes, with 6 to 9 zero.
  if (change.offset + change.bytes.size() > bytes.size()) bytes.resize(change.offset + change.bytes.size());
  std::copy(change.bytes.begin(), change.bytes.end(), bytes.begin() + ptrdiff_t(change.offset));
}

// The whole contents of a file of fs, empty when it cannot be read.
std::vector<uint8_t> ReadWhole(FileSystem& fs, const std::string& path) {
  std::vector<uint8_t> bytes;
  auto file = fs.Open(path, OpenMode::kReadOnly);
  if (!file.ok()) return bytes;
  auto size = (*file)->Size();
  if (!size.ok()) return bytes;
  bytes.resize(size_t(*size));
  auto got = (*file)->Read(0, bytes.data(), bytes.size());
  // Cut to what was really read; a failed read leaves the result empty.
  bytes.resize(got.ok() ? *got : 0);
  return bytes;
}

}  // namespace

// What the wrapper knows of one file. Invariant: applying `unsynced` in
// order to `synced` gives `bytes`, the file's contents now.
struct FaultFileSystem::Node {
  std::vector<uint8_t> bytes;
  std::vector<uint8_t> synced;
  std::vector<Change> unsynced;

  void Record(Change change) {
    // Applied before the move below empties change.
    Apply(change, bytes);
    unsynced.push_back(std::move(change));
  }
  // Both steps belong together: changes left in unsynced would be replayed on contents that
  // already include them.
  void MakeDurable() {
    synced = bytes;
    unsynced.clear();
  }
};

// One open handle. Handles opened on the same path share a Node, so a Sync through one makes
// durable what was written through the others too.
class FaultFile final : public File {
 public:
  FaultFile(FaultFileSystem& fs, std::unique_ptr<File> inner, std::shared_ptr<FaultFileSystem::Node> node,
            bool writable)
      : fs_(fs), inner_(std::move(inner)), node_(std::move(node)), writable_(writable) {}

  Result<size_t> Read(uint64_t offset, void* buf, size_t n) override {
    if (Status s = fs_.Alive(); !s.ok()) return s;
    return inner_->Read(offset, buf, n);
  }

  Status Write(uint64_t offset, const void* buf, size_t n) override {
    // Tested before Pass, so a write to a read-only handle is not counted and cannot use up a
    // planned failure.
    if (!writable_) return Err(EBADF);
    if (Status s = fs_.Pass(FaultOp::kWrite); !s.ok()) return s;
    if (Status s = inner_->Write(offset, buf, n); !s.ok()) return s;
    const auto* p = static_cast<const uint8_t*>(buf);
    // Keeps its own copy of the bytes, since replay may come long after the caller has reused buf.
    node_->Record({false, offset, std::vector<uint8_t>(p, p + n)});
    return Status::Ok();
  }

  Result<uint64_t> Size() override {
    if (Status s = fs_.Alive(); !s.ok()) return s;
    return inner_->Size();
  }

  Status Truncate(uint64_t size) override {
    if (!writable_) return Err(EBADF);
    if (Status s = fs_.Pass(FaultOp::kWrite); !s.ok()) return s;
    if (Status s = inner_->Truncate(size); !s.ok()) return s;
    node_->Record({true, size, {}});
    return Status::Ok();
  }

  Status Sync() override {
    if (Status s = fs_.Pass(FaultOp::kSync); !s.ok()) return s;
    if (Status s = inner_->Sync(); !s.ok()) return s;
    node_->MakeDurable();
    return Status::Ok();
  }

  const std::string& path() const override { return inner_->path(); }

 private:
  // REQUIRES: the FaultFileSystem outlives its files, as their calls go back to it through this
  // reference.
  FaultFileSystem& fs_;
  std::unique_ptr<File> inner_;
  std::shared_ptr<FaultFileSystem::Node> node_;
  bool writable_;
};

// own_ is declared before inner_ and so is initialised first; swapping the members would bind
// inner_ through a null pointer.
FaultFileSystem::FaultFileSystem(DiskImage image) : own_(NewMemFileSystem()), inner_(*own_) {
  for (auto& [path, bytes] : image) {
    auto file = inner_.Create(path);
    // Goes to inner_ directly, so setting up the image counts no operations.
    if (file.ok()) (void)(*file)->Write(0, bytes.data(), bytes.size());
    auto node = std::make_shared<Node>();
    // Moved only now, after the Write above has used the bytes.
    node->bytes = std::move(bytes);
    node->synced = node->bytes;
    files_[path] = std::move(node);
  }
}

FaultFileSystem::FaultFileSystem(FileSystem& inner) : inner_(inner) {}

FaultFileSystem::~FaultFileSystem() = default;

void FaultFileSystem::FailAt(FaultOp kind, uint64_t n, int err, bool sticky) {
  fail_kind_ = kind;
  // Turned into an absolute count: with 7 writes made, n = 2 gives 9. There is one planned failure
  // at a time; a new call replaces the last.
  fail_at_ = counts_[size_t(kind)] + n;
  fail_errno_ = err;
  fail_sticky_ = sticky;
}

void FaultFileSystem::CrashAfter(uint64_t n) { crash_after_ = operations_ + n; }

Status FaultFileSystem::Alive() const { return crashed_ ? Err(EIO) : Status::Ok(); }

Status FaultFileSystem::Pass(FaultOp kind) {
  if (operations_ >= crash_after_) crashed_ = true;
  if (crashed_) return Err(EIO);
  // Counted before the failure test, so a call that is made to fail still takes a number and,
  // unless sticky, the next one gets through.
  ++operations_;
  ++counts_[size_t(FaultOp::kAny)];
  // The kAny slot holds the total and was raised above; without the test a kAny call would count
  // twice.
  if (kind != FaultOp::kAny) ++counts_[size_t(kind)];
  if (fail_at_ == 0 || (fail_kind_ != FaultOp::kAny && fail_kind_ != kind)) return Status::Ok();
  const uint64_t index = counts_[size_t(fail_kind_)];
  // With fail_at_ 9, the ninth call fails and the tenth passes, or fails as well when sticky.
  if (index == fail_at_ || (fail_sticky_ && index > fail_at_)) return Err(fail_errno_);
  return Status::Ok();
}

DiskImage FaultFileSystem::Contents() const {
  DiskImage image;
  // Covers the paths that have a Node; a file of a wrapped file system appears once it has been
  // opened or created through this object.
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
    // Torn rounds down: of 5 changes the first 2 are kept, of a single change none.
    size_t kept = keep == Unsynced::kAll ? node->unsynced.size() : keep == Unsynced::kTorn ? node->unsynced.size() / 2 : 0;
    // Oldest first, since a later change may overlap an earlier one or depend on the size it left.
    for (size_t i = 0; i < kept; ++i) Apply(node->unsynced[i], bytes);
    image[path] = std::move(bytes);
  }
  return image;
}

const std::shared_ptr<FaultFileSystem::Node>& FaultFileSystem::NodeOf(const std::string& path) {
  // Inserts an empty entry for an unknown path, so callers make sure the file exists first;
  // otherwise a missing file would turn up in the images.
  auto& node = files_[path];
  if (!node) {
    node = std::make_shared<Node>();
    node->bytes = ReadWhole(inner_, path);
    // Contents found at first sight count as already on the disk.
    node->synced = node->bytes;
  }
  return node;
}

Result<std::unique_ptr<File>> FaultFileSystem::Wrap(Result<std::unique_ptr<File>> file,
                                                    const std::shared_ptr<Node>& node, bool writable) {
  if (!file.ok()) return file.status();
  return std::unique_ptr<File>(std::make_unique<FaultFile>(*this, std::move(*file), node, writable));
}

Result<std::unique_ptr<File>> FaultFileSystem::Open(const std::string& path, OpenMode mode) {
  if (Status s = Alive(); !s.ok()) return s;
  if (!inner_.Exists(path)) return Err(ENOENT);
  const std::shared_ptr<Node> node = NodeOf(path);
  return Wrap(inner_.Open(path, mode), node, mode == OpenMode::kReadWrite);
}

std::string FaultFileSystem::Resolve(const std::string& path) { return inner_.Resolve(path); }

Result<std::unique_ptr<File>> FaultFileSystem::Create(const std::string& path) {
  // A file another opener holds is refused before anything is counted.
  if (inner_.Exists(path)) {
    // The probing handle lives only for this if statement and is closed before Create runs.
    if (auto held = inner_.Open(path, OpenMode::kReadWrite); !held.ok()) return held.status();
  }
  if (Status s = Pass(FaultOp::kCreate); !s.ok()) return s;
  auto file = inner_.Create(path);
  if (!file.ok()) return file.status();
  // An existing Node is reused, so handles opened earlier on this path and the new one go on
  // sharing a record.
  auto& node = files_[path];
  if (!node) node = std::make_shared<Node>();
  node->bytes.clear();
  // Empties synced and drops the pending changes, so the earlier contents cannot come back in a
  // crash image.
  node->MakeDurable();
  return Wrap(std::move(file), node, true);
}

Result<std::unique_ptr<File>> FaultFileSystem::OpenAppend(const std::string& path) {
  if (Status s = Pass(FaultOp::kCreate); !s.ok()) return s;
  auto file = inner_.OpenAppend(path);
  if (!file.ok()) return file.status();
  const std::shared_ptr<Node> node = NodeOf(path);
  return Wrap(std::move(file), node, true);
}

Status FaultFileSystem::Delete(const std::string& path) {
  if (Status s = Pass(FaultOp::kDelete); !s.ok()) return s;
  if (Status s = inner_.Delete(path); !s.ok()) return s;
  // Handles still open keep the Node alive through their own pointers, but it no longer shows in
  // any image.
  files_.erase(path);
  return Status::Ok();
}

Status FaultFileSystem::Rename(const std::string& from, const std::string& to) {
  if (Status s = Pass(FaultOp::kRename); !s.ok()) return s;
  if (!inner_.Exists(from)) return Err(ENOENT);
  // A copy, not a reference: the erase below destroys the map entry that NodeOf refers to.
  const std::shared_ptr<Node> node = NodeOf(from);
  if (Status s = inner_.Rename(from, to); !s.ok()) return s;
  files_.erase(from);
  // Replaces the record of a file that was at to; pending changes move along with the renamed file
  // and stay unsynced.
  files_[to] = node;
  return Status::Ok();
}

// There is no Status to carry an error here, so once crashed_ is set the answer is false.
bool FaultFileSystem::Exists(const std::string& path) { return !crashed_ && inner_.Exists(path); }

// Leaves the Nodes alone: syncing a directory does not make the contents of its files durable.
Status FaultFileSystem::SyncDir(const std::string& dir) {
  if (Status s = Pass(FaultOp::kSync); !s.ok()) return s;
  return inner_.SyncDir(dir);
}

}  // namespace lenslog
