// A files layer for tests that fails or crashes on cue: a wrapper around any
// file system (by default an in-memory one of its own) that counts every call
// that changes the disk, can fail the n-th of them, and can stop the machine
// after the n-th and say what the disk would hold afterwards. The wrapped
// file system does the work and keeps its sharing rules; the wrapper keeps,
// per file, what was synced and what was written since.
//
// Counted operations, in the order made: Write, Truncate, Sync, SyncDir,
// Create, OpenAppend (it may create), Rename, Delete. Reads and opens are not
// counted.
//
// What a crash keeps: every file's contents as of its last Sync, and of the
// writes made since then (per file, in order) none, all, or a torn part: the
// first half of them, each kept whole (the engine writes a header, a record,
// a node or a block at a time, none larger than a sector or two); the same
// for every file, or a choice per file. Creates,
// renames and deletes are durable once they return, as the real layer syncs
// the directory before it returns; a created file's contents are not.
//
// Only tests link this (the lenslog_fault_files library); the program's own
// files layer knows nothing of it.
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "platform/files.h"

namespace lenslog {

// The contents of every file, by path.
using DiskImage = std::map<std::string, std::vector<uint8_t>>;

enum class FaultOp : uint8_t { kAny, kWrite, kSync, kCreate, kRename, kDelete };

enum class Unsynced : uint8_t { kNone, kAll, kTorn };

class FaultFileSystem final : public FileSystem {
 public:
  // Starts with the files of image, all of them on the disk for good, in an
  // in-memory file system of its own.
  explicit FaultFileSystem(DiskImage image = {});
  // Wraps `inner`, whose files count as synced when first opened.
  // REQUIRES: inner outlives this, and nothing else changes it meanwhile.
  explicit FaultFileSystem(FileSystem& inner);
  ~FaultFileSystem() override;

  // The counted operations made so far, of every kind.
  uint64_t operations() const { return operations_; }
  // Those of one kind (a Sync and a SyncDir are syncs, and so on).
  uint64_t operations(FaultOp kind) const { return counts_[size_t(kind)]; }

  // Fails the n-th operation of the kind from now (1 = the next one) with
  // err (EIO, ENOSPC, ...) without doing it; with sticky every later
  // operation of the kind fails too. A Write and a Truncate are writes;
  // a Sync and a SyncDir are syncs; a Create and an OpenAppend are creates.
  void FailAt(FaultOp kind, uint64_t n, int err, bool sticky);

  // The machine stops after the n-th operation from now (0: before the
  // next): that one is done, every later call of any file or of this object
  // fails with EIO.
  void CrashAfter(uint64_t n);
  bool crashed() const { return crashed_; }

  // The files as they stand now (every write, synced or not).
  DiskImage Contents() const;
  // The files as the disk holds them after a crash at this point.
  DiskImage DiskAfterCrash(Unsynced keep) const;
  // The same with a choice per file: commits issued together (platform/
  // sync_together.h) may reach the disk in any order, so that of the files
  // written since their last commit any may keep all, and any none.
  DiskImage DiskAfterCrash(const std::function<Unsynced(const std::string& path)>& keep) const;

  Result<std::unique_ptr<File>> Open(const std::string& path, OpenMode mode) override;
  std::string Resolve(const std::string& path) override;
  Result<std::unique_ptr<File>> Create(const std::string& path) override;
  Result<std::unique_ptr<File>> OpenAppend(const std::string& path) override;
  Status Delete(const std::string& path) override;
  Status Rename(const std::string& from, const std::string& to) override;
  bool Exists(const std::string& path) override;
  Status SyncDir(const std::string& dir) override;

  struct Node;

 private:
  friend class FaultFile;
  // The gate every counted operation passes: the error to return instead of
  // doing it, or Ok.
  Status Pass(FaultOp kind);
  // EIO once the machine has stopped.
  Status Alive() const;
  // The record of the file at path, made from its contents when it has none.
  const std::shared_ptr<Node>& NodeOf(const std::string& path);
  Result<std::unique_ptr<File>> Wrap(Result<std::unique_ptr<File>> file, const std::shared_ptr<Node>& node,
                                     bool writable);

  std::unique_ptr<FileSystem> own_;  // the in-memory files, when none were given
  FileSystem& inner_;
  std::map<std::string, std::shared_ptr<Node>> files_;
  uint64_t operations_ = 0;
  uint64_t counts_[6] = {};  // operations per kind, by FaultOp
  FaultOp fail_kind_ = FaultOp::kAny;
  uint64_t fail_at_ = 0;  // in the counts of fail_kind_; 0 = none
  int fail_errno_ = 0;
  bool fail_sticky_ = false;
  uint64_t crash_after_ = UINT64_MAX;  // in operations_
  bool crashed_ = false;
};

}  // namespace lenslog
