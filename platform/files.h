// The files layer: what the record engine, the reports and the run time need
// of the operating system's files, behind an interface so that tests can run
// on an in-memory twin and on a fault-injecting one (platform/fault_files.h).
//
// Every failure comes back as a Status whose code is a DOS error number
// (kFileNotFound, kAccessDenied, ...); the errno it came from rides
// along. The mapping lives in one place: DosErrorFromErrno().
//
// Create, CreateNew, Delete and Rename are durable when they return: the
// directory that holds the name is synced (a failed sync is their failure).
//
// Links: a data, key or memo file may be a symbolic link the user set up (to
// another disk, say); Open and Create follow it. Work files and the files
// that replace others are made by CreateNew, which never writes through a
// link, and a replacement goes beside the file a link ends at (Resolve), so
// that the link keeps naming it.
//
// Sharing: a file opened for reading and writing denies write access to every
// other opener (an exclusive advisory lock); a file opened read-only shares
// with other readers (a shared lock). A conflicting open fails with kAccessDenied.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "base/status.h"

namespace lenslog {

enum class OpenMode { kReadWrite, kReadOnly };

class File {
 public:
  virtual ~File() = default;
  // Reads up to n bytes at offset into buf and returns how many were read;
  // fewer than n only at the end of the file.
  virtual Result<size_t> Read(uint64_t offset, void* buf, size_t n) = 0;
  // Writes all n bytes at offset, growing the file when needed.
  // REQUIRES: the file was opened for writing.
  virtual Status Write(uint64_t offset, const void* buf, size_t n) = 0;
  virtual Result<uint64_t> Size() = 0;
  virtual Status Truncate(uint64_t size) = 0;
  // Commits what was written to the disk (fdatasync). A failed commit is
  // final: the kernel may have dropped the data, so never retry as if it had
  // worked.
  virtual Status Sync() = 0;
  // Makes the writes the file holds in memory (a wrapper that keeps them
  // for a while) reach the file beneath, uncommitted, so that what reads
  // the file by other means than Read (a mapping of it) sees them; a file
  // that holds none has nothing to do.
  virtual Status Flush() { return Status::Ok(); }
  // Whether Sync may run on another thread while the caller goes on
  // (platform/sync_together.h): true of the machine's own files.
  virtual bool SyncsOnAnyThread() const { return false; }
  virtual const std::string& path() const = 0;
  // A hint that the n bytes at offset are read soon: a file served from
  // memory starts bringing them in; the others ignore it.
  virtual void WillRead(uint64_t /*offset*/, size_t /*n*/) {}
  // A hint that the n bytes written at offset are committed soon: the
  // machine's files start writing them to the disk without waiting, so that
  // the commit waits only for what is left; the others ignore it. Commits
  // nothing: a crash may still lose them.
  virtual void WillCommit(uint64_t /*offset*/, size_t /*n*/) {}
};

class FileSystem {
 public:
  virtual ~FileSystem() = default;
  // Opens an existing file. kReadWrite denies write to others; kReadOnly
  // shares with readers.
  virtual Result<std::unique_ptr<File>> Open(const std::string& path, OpenMode mode) = 0;
  // Creates a file, truncating an existing one, opened for reading and
  // writing with the same sharing as Open(kReadWrite).
  virtual Result<std::unique_ptr<File>> Create(const std::string& path) = 0;
  // Creates a file that must be new: whatever lies at the name, a regular
  // file or a link, is unlinked first (a link only loses its name; what it
  // names is left as it was), and the file is made with O_CREAT | O_EXCL |
  // O_NOFOLLOW, so that nothing is written through a link that appears
  // meanwhile. When `like` names an existing file, the new one takes its
  // mode, owner and group (as far as the process may give them); otherwise
  // the umask decides, as for Create. Opened as Create opens.
  // The in-memory twins, which have no links, delete and create.
  virtual Result<std::unique_ptr<File>> CreateNew(const std::string& path, const std::string& like);
  // The path a name ends at through its symbolic links (relative targets
  // taken from the link's directory); the name itself when it is no link.
  // The end need not exist.
  virtual std::string Resolve(const std::string& path) { return path; }
  // Opens for appending, creating when missing (the dump file). A link at
  // the name is refused (ELOOP), never followed.
  virtual Result<std::unique_ptr<File>> OpenAppend(const std::string& path) = 0;
  virtual Status Delete(const std::string& path) = 0;
  // Replaces `to` atomically when it exists.
  virtual Status Rename(const std::string& from, const std::string& to) = 0;
  virtual bool Exists(const std::string& path) = 0;
  // Makes creates, renames and deletes in the directory durable.
  virtual Status SyncDir(const std::string& dir) = 0;
  // Whether several threads may use it and its files at once, each on
  // files of its own: true of the machine's own files.
  virtual bool UsableFromThreads() { return false; }
};

// The real files of the machine, through POSIX calls.
FileSystem& PosixFileSystem();

// An in-memory twin with the same sharing rules, for tests.
std::unique_ptr<FileSystem> NewMemFileSystem();

// The file system the program uses: one object that passes every call to the
// one set by SetFiles() (tests swap it), so that it may be handed to the
// record engine once.
FileSystem& Files();
// Sets the file system Files() passes to and returns the one set before
// (nullptr: PosixFileSystem()); nullptr restores PosixFileSystem().
FileSystem* SetFiles(FileSystem* fs);

// A write the disk refuses because it is write-protected (EROFS) or failing
// (EIO) is a critical error: the prompt answers true to try the write again
// or false to hand the failure back. Without a prompt it comes back at once.
using DiskWriteFaultPrompt = std::function<bool(int os_errno)>;
void SetDiskWriteFaultPrompt(DiskWriteFaultPrompt prompt);  // empty: none
// Asks the prompt about a failed write; false for other errnos or no prompt.
bool RetryDiskWrite(int os_errno);

// A file written afresh to take the place of another (BUILD's key files,
// the halt report when it is cut): made by CreateNew beside the file `path`
// ends at, named after it with ".NEW", with the old file's mode, owner and
// group (or those of `like` when there is no old file). The old file is
// opened for writing meanwhile, so that one another program holds refuses
// the replacement (kAccessDenied) as it would refuse Create. Install() commits the new
// file and renames it over the old one; a replacement dropped before that is
// deleted, and the old file stays as it was.
class Replacement {
 public:
  static Result<std::unique_ptr<Replacement>> Start(FileSystem& fs, const std::string& path,
                                                    const std::string& like);
  ~Replacement();
  File& file() { return *file_; }
  // The path the new file is written at, and the one it replaces.
  const std::string& temporary_path() const { return temporary_; }
  const std::string& target_path() const { return target_; }
  Status Install();

 private:
  Replacement(FileSystem& fs, std::string target, std::unique_ptr<File> old, std::unique_ptr<File> file);
  FileSystem& fs_;
  std::string target_, temporary_;
  std::unique_ptr<File> old_;  // held, so that nobody else has it open
  std::unique_ptr<File> file_;
};

// The name a replacement of the file at path is written under first.
std::string ReplacementPath(const std::string& path);

// The DOS error (codes 1 to 18) that stands for an errno; a full disk
// (ENOSPC, EDQUOT) is ErrorCode::kDiskFull.
ErrorCode DosErrorFromErrno(int err);
// The DOS extended error number of a lock another program holds. DOS numbers
// it 32; the error table's 32 means something else, its sharing violation is
// ErrorCode::kSharingViolation (64).
inline constexpr uint16_t kDosSharingViolation = 32;
// The DOS extended error of an errno: kDosSharingViolation for a lock another
// program holds, else the number of DosErrorFromErrno(err).
uint16_t DosExtendedErrorFromErrno(int err);

// The directory part of a path ("." when it has none).
std::string DirName(const std::string& path);

}  // namespace lenslog
