// The change log: the work file that makes an ADD, PUT or DELETE whole with
// one commit. It lies beside the data file, named after it with ".JNL"
// (LENSLG.JNL), and holds, for each change since the data, memo and key
// files were last committed, every write the change made to them. A change
// is durable once its record is committed here; its writes to the files
// themselves follow uncommitted, and an OPEN after a crash writes them again
// from the log (engine/format/change_journal.h).
//
// The file is made at its size, zeros after the header, and committed with
// its first record, so that a record written later overwrites blocks the
// file already has and its commit writes no file size or block map. It is
// made small (a program that makes one change pays little for it) and grows,
// at a new start, when a long run of changes fills it.
//
// Header, offset 0, 512 bytes (the bytes after 16 are zero):
//
//   OFFSET  SIZE  MEANING
//   0       4     signature "LJN1"
//   4       4     generation: 1 when made, one more at every new start
//   8       4     size of the file in bytes
//   12      4     CRC-32 of bytes 0 to 11
//
// Records, one after another from offset 512:
//
//   OFFSET  SIZE  MEANING
//   0       4     size of the record in bytes, from this field to its CRC
//   4       4     generation: the header's when the record was written
//   8       4     sequence number: 1 for the first record of a generation
//   12      4     number of writes
//   16      ...   the writes, each:
//                   0   1   file: 0 the data file, 1 the memo file,
//                           2 + k the key file of key k (k from 0)
//                   1   8   offset in that file
//                   9   4   n, the number of bytes
//                   13  n   the bytes, as the file is to hold them
//   size-4  4     CRC-32 of the record's bytes before it
//
// The records that count are those from offset 512 on that are whole (their
// CRC matches), of the header's generation and in sequence; the first that
// is not ends them. A new start (Reset) only raises the generation, so what
// older records are left behind never counts again. A record is written with
// one write and committed before the change returns. All numbers are
// little-endian.
#pragma once

#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <vector>

#include "base/status.h"
#include "platform/files.h"

namespace lenslog {

inline constexpr uint64_t kChangeLogHeaderSize = 512;
// The most the log grows to: about as much as SQLite's write-ahead log takes
// before it is checkpointed by default, so that the files' own commits come
// once in a thousand changes or so.
inline constexpr uint64_t kChangeLogSize = 4 * 1024 * 1024;

// The file a logged write goes to.
inline constexpr uint8_t kLoggedDataFile = 0;
inline constexpr uint8_t kLoggedMemoFile = 1;
inline constexpr uint8_t LoggedKeyFile(size_t key) { return uint8_t(2 + key); }

struct LoggedWrite {
  uint8_t file = kLoggedDataFile;
  uint64_t offset = 0;
  std::vector<uint8_t> bytes;
  friend bool operator==(const LoggedWrite&, const LoggedWrite&) = default;
};
// Every write of one change.
using LoggedChange = std::vector<LoggedWrite>;

class ChangeLog {
 public:
  // Makes the log at path new (FileSystem::CreateNew, with the mode and
  // owner of `like`): size bytes, the header of generation 1, committed by
  // the first Append. A log the disk has no room for is deleted again.
  // REQUIRES: size > kChangeLogHeaderSize.
  static Result<std::unique_ptr<ChangeLog>> Create(FileSystem& fs, const std::string& path, const std::string& like,
                                                   uint64_t size = kChangeLogSize);

  // The changes that count in the log file, in order; none when its header
  // is short or damaged. Fails only on a failed read.
  static Result<std::vector<LoggedChange>> ReadChanges(File& file);

  // Writes the change as the next record and commits it. Returns false,
  // writing nothing, when it does not fit in the room left; a failed write
  // or commit comes back as the files layer's failure.
  Result<bool> Append(const LoggedChange& change);
  // Starts a new generation: the header is written and committed, and the
  // whole room is free again; with a size above the file's, the file grows
  // to it first (zeros, committed with the header).
  Status Reset(uint64_t grow_to = 0);
  // True when no record was written since the log was made or reset.
  bool empty() const { return next_sequence_ == 1; }
  uint64_t size() const { return size_; }
  File& file() { return *file_; }

 private:
  ChangeLog(std::unique_ptr<File> file, uint64_t size);
  Status WriteHeader();

  std::unique_ptr<File> file_;
  uint64_t size_;
  uint32_t generation_ = 1;
  uint32_t next_sequence_ = 1;
  uint64_t end_ = kChangeLogHeaderSize;  // where the next record goes
};

}  // namespace lenslog
