// The files layer over POSIX: pread/pwrite, fdatasync, rename(2), and flock(2)
// for the deny-write sharing of the data files. A create, a delete and a
// rename return only once the directory is synced, so that a crash cannot
// undo them after the caller went on.
//
// A new file (CreateNew) is opened with mode 0600 when it is to take another
// file's mode, so that it is never readable by more than the old one, and
// then given that file's owner, group and mode: fchown first, since a change
// of owner clears the set-id bits.
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <utility>

#include "platform/files.h"
#include "platform/forwarding_files.h"

namespace lenslog {
namespace {

Status FromErrno(int err) { return Status::Error(DosErrorFromErrno(err), err); }

class PosixFile final : public File {
 public:
  PosixFile(int fd, std::string path) : fd_(fd), path_(std::move(path)) {}
  ~PosixFile() override { ::close(fd_); }  // closing drops the lock

  Result<size_t> Read(uint64_t offset, void* buf, size_t n) override {
    size_t done = 0;
    while (done < n) {
      ssize_t got = ::pread(fd_, static_cast<char*>(buf) + done, n - done, off_t(offset + done));
      if (got < 0) {
        if (errno == EINTR) continue;
        return FromErrno(errno);
      }
      if (got == 0) break;
      done += size_t(got);
    }
    return done;
  }

  Status Write(uint64_t offset, const void* buf, size_t n) override {
    size_t done = 0;
    while (done < n) {
      ssize_t put =
          ::pwrite(fd_, static_cast<const char*>(buf) + done, n - done, off_t(offset + done));
      if (put < 0) {
        int err = errno;
        if (err == EINTR || RetryDiskWrite(err)) continue;
        return FromErrno(err);
      }
      done += size_t(put);
    }
    return Status::Ok();
  }

  Result<uint64_t> Size() override {
    struct stat st;
    if (::fstat(fd_, &st) != 0) return FromErrno(errno);
    return uint64_t(st.st_size);
  }

  Status Truncate(uint64_t size) override {
    if (::ftruncate(fd_, off_t(size)) != 0) return FromErrno(errno);
    return Status::Ok();
  }

  Status Sync() override {
    if (::fdatasync(fd_) != 0) return FromErrno(errno);
    return Status::Ok();
  }
  bool SyncsOnAnyThread() const override { return true; }
  void WillCommit(uint64_t offset, size_t n) override {
    (void)::sync_file_range(fd_, off_t(offset), off_t(n), SYNC_FILE_RANGE_WRITE);
  }

  const std::string& path() const override { return path_; }

 private:
  int fd_;
  std::string path_;
};

// Gives the file the owner, group and mode of the file `like` stat found.
// An owner the process may not give is left as it is, the group too when
// the process is not in it; the mode is given in any case.
Status TakeOwnership(int fd, const struct stat& like) {
  if (::fchown(fd, like.st_uid, like.st_gid) != 0 && ::fchown(fd, uid_t(-1), like.st_gid) != 0 && errno != EPERM) {
    return FromErrno(errno);
  }
  if (::fchmod(fd, like.st_mode & 07777) != 0) return FromErrno(errno);
  return Status::Ok();
}

Result<std::unique_ptr<File>> OpenLocked(const std::string& path, int flags, int lock,
                                         const struct stat* like = nullptr) {
  int fd = ::open(path.c_str(), flags | O_CLOEXEC, like != nullptr ? 0600 : 0666);
  if (fd < 0) return FromErrno(errno);
  if (like != nullptr) {
    if (Status s = TakeOwnership(fd, *like); !s.ok()) {
      ::close(fd);
      return s;
    }
  }
  if (lock != 0 && ::flock(fd, lock | LOCK_NB) != 0) {
    int err = errno;
    ::close(fd);
    return FromErrno(err);  // EWOULDBLOCK: 5, extended error 32
  }
  return std::unique_ptr<File>(std::make_unique<PosixFile>(fd, path));
}

class PosixFs final : public FileSystem {
 public:
  Result<std::unique_ptr<File>> Open(const std::string& path, OpenMode mode) override {
    if (mode == OpenMode::kReadOnly) return OpenLocked(path, O_RDONLY, LOCK_SH);
    return OpenLocked(path, O_RDWR, LOCK_EX);
  }

  Result<std::unique_ptr<File>> Create(const std::string& path) override {
    // Take the lock before truncating, so that a file another program holds
    // is refused, not emptied under it.
    auto file = OpenLocked(path, O_RDWR | O_CREAT, LOCK_EX);
    if (!file.ok()) return file;
    if (Status s = (*file)->Truncate(0); !s.ok()) return s;
    if (Status s = SyncDir(DirName(path)); !s.ok()) return s;
    return file;
  }

  Result<std::unique_ptr<File>> CreateNew(const std::string& path, const std::string& like) override {
    struct stat old;
    if (::lstat(path.c_str(), &old) == 0) {
      if (!S_ISREG(old.st_mode) && !S_ISLNK(old.st_mode)) return FromErrno(EISDIR);
      if (::unlink(path.c_str()) != 0 && errno != ENOENT) return FromErrno(errno);
    }
    struct stat model;
    const bool keep = !like.empty() && ::stat(like.c_str(), &model) == 0;
    auto file = OpenLocked(path, O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW, LOCK_EX, keep ? &model : nullptr);
    if (!file.ok()) return file;
    if (Status s = SyncDir(DirName(path)); !s.ok()) return s;
    return file;
  }

  std::string Resolve(const std::string& path) override {
    constexpr int kMostLinks = 40;  // as the kernel's own limit
    std::string at = path;
    for (int i = 0; i < kMostLinks; ++i) {
      struct stat st;
      if (::lstat(at.c_str(), &st) != 0 || !S_ISLNK(st.st_mode)) return at;
      std::string target(size_t(st.st_size > 0 ? st.st_size : 4096) + 1, '\0');
      ssize_t n = ::readlink(at.c_str(), target.data(), target.size());
      if (n < 0 || size_t(n) >= target.size()) return at;
      target.resize(size_t(n));
      at = target.front() == '/' ? target : DirName(at) + "/" + target;
    }
    return at;
  }

  Result<std::unique_ptr<File>> OpenAppend(const std::string& path) override {
    return OpenLocked(path, O_RDWR | O_CREAT | O_NOFOLLOW, 0);
  }

  Status Delete(const std::string& path) override {
    if (::unlink(path.c_str()) != 0) return FromErrno(errno);
    return SyncDir(DirName(path));
  }

  Status Rename(const std::string& from, const std::string& to) override {
    if (::rename(from.c_str(), to.c_str()) != 0) return FromErrno(errno);
    return SyncDir(DirName(to));
  }

  bool Exists(const std::string& path) override {
    struct stat st;
    return ::stat(path.c_str(), &st) == 0;
  }

  Status SyncDir(const std::string& dir) override {
    int fd = ::open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) return FromErrno(errno);
    int rc = ::fsync(fd);
    int err = errno;
    ::close(fd);
    if (rc != 0) return FromErrno(err);
    return Status::Ok();
  }

  bool UsableFromThreads() override { return true; }
};

FileSystem* g_files = nullptr;

// What Files() hands out: one object for the whole run that passes every
// call to the file system set now, so that those given it at start-up
// follow SetFiles().
class SwitchedFileSystem final : public ForwardingFileSystem {
 protected:
  FileSystem& target() override { return g_files != nullptr ? *g_files : PosixFileSystem(); }
};

}  // namespace

FileSystem& PosixFileSystem() {
  static PosixFs fs;
  return fs;
}

FileSystem& Files() {
  static SwitchedFileSystem fs;
  return fs;
}
FileSystem* SetFiles(FileSystem* fs) { return std::exchange(g_files, fs); }

}  // namespace lenslog
