// The memory aids of sequential access: the read-ahead buffer and the record
// cache of a data file, and the node cache of a key. They never change the
// result of a statement: records held in memory are updated by every write.
//
// Sizes: x in (0, 1] takes that share of what fits, x in (1, 1000] (keys:
// (1, 1000)) a count (records; for a key the nodes of x - 1 full levels below
// the root), a larger x that many bytes. What fits is worked out from the run
// time's memory figure (kAidMemory) less 5000 bytes.
#pragma once

#include <cstddef>
#include <cstdint>

#include "engine/format/datafile.h"

namespace lenslog {

// The memory the run time offers the aids; ours to choose, fixed so that
// the counts are the same on every machine.
inline constexpr uint64_t kAidMemory = 1 << 20;

// The number of records a request x makes room for (0: none), at most the
// slot count.
uint32_t RecordAidCount(double x, uint16_t record_length, uint32_t slots);
// The number of nodes a key cache request x makes room for.
uint32_t NodeAidCount(double x, unsigned max_entries);

// BUFFER(file, x): the read-ahead buffer, filled by file-order NEXT and
// PREVIOUS, and the memo file's kept blocks (MemoFile::KeepBlocks) while it
// lasts. Opens a closed file (halting on failure).
void Buffer(DataFile& file, double x);
// CACHE(file, x): the record cache, filled at once with records 1 to count.
void Cache(DataFile& file, double x);
// CACHE(key, x): the key's node cache, filled at once level by level below
// the root. Nothing is cached for a key of fewer than 2 nodes or depth below 2.
void CacheKey(DataFile& file, size_t key, double x);
// While it lives, the reads of the data file, its memo file and its key
// files come from read-only mappings of them (platform/mapped_reads.h): a walk in key order,
// which reads records from all over the file, then costs a copy per record
// rather than a system call, the kernel's page cache serving as the block
// cache. What is read never changes.
class MappedReads {
 public:
  explicit MappedReads(DataFile& file);  // nothing for a closed file
  ~MappedReads();
  MappedReads(const MappedReads&) = delete;
  MappedReads& operator=(const MappedReads&) = delete;

 private:
  DataFile& file_;
  bool mapped_;
};

// While it lives, GET, NEXT and PREVIOUS on the file read no memo: its memo
// buffer keeps what it held, and a walk that shows no notes does not pay for
// reading them.
class NotesUnread {
 public:
  explicit NotesUnread(DataFile& file) : file_(file), was_on_(file.reads_memos()) { file_.SetReadsMemos(false); }
  ~NotesUnread() { file_.SetReadsMemos(was_on_); }
  NotesUnread(const NotesUnread&) = delete;
  NotesUnread& operator=(const NotesUnread&) = delete;

 private:
  DataFile& file_;
  bool was_on_;
};

// Frees the read-ahead buffer, or the record cache when there is none.
void Release(DataFile& file);
void ReleaseKey(DataFile& file, size_t key);

}  // namespace lenslog
