// The marker of an operation in progress, and the repair at OPEN of what an
// interrupted one left behind.
//
// The data file is the record of truth; the key files can be built again
// from it and the memo file's free chain can be laid again from the blocks no
// record uses. An ADD, PUT or DELETE (and BUILD and PACK) first sets the
// transaction-pending bit (attribute 0x01) and the transaction state (the
// operation's code) in the data file's header and commits it, so that the
// marker is on the disk before any record, key node or memo block changes.
// When the operation's last commit is done the marker is cleared with the
// header's next write, which is not committed on its own: a crash that loses
// it costs only a needless repair, and the next operation's marker or the
// operating system commits it soon.
//
// The order of the writes, each step committed before the next is written:
//   ADD     marker; new memo chain; record, header and keys
//   PUT     marker; new memo chain (a changed memo is never written over);
//           record, header and keys; the old chain freed
//   DELETE  marker; record, header and keys; memo chain freed
// So a memo block is on the disk before a record names it, and a chain is
// freed only once no record on the disk names it: a record is whole, and its
// memo with it, or the operation is absent. The key files may be in any
// state while the marker is on the disk (the repair builds them again), so
// their commits go with the data file's. Within a step the files
// do not depend on each other: their commits are issued together and waited
// for (ChangeStep, platform/sync_together.h), a step costs its slowest
// commit, and a file the step did not write is not committed. ADD, PUT
// and DELETE wait for two commits one after another, one more for each
// memo chain written or freed.
//
// A bulk add (engine/ops/bulk_add.h) appends its records and memo blocks past the
// ends the header on the disk names, and changes the header only once all of
// them are committed. Its marker holds kBulkAddState and the memo file's
// block count before it; the header's slot count is the record count before
// it. An interrupted bulk add is rolled back: the data file and the memo
// file are cut back to those sizes and the marker cleared; its key files
// were not touched, so they stay. Once its records are committed the bulk
// add turns its marker into BUILD's, and an interruption from then on is
// repaired as BUILD's: every record stays and the keys are built again.
//
// OPEN, finding the marker on a file it may write, repairs before it opens
// the key files: the slot count is cut to the records the file holds whole,
// the first and last live records are found again, the deleted chain is laid
// again when it does not hold exactly the deleted records, the memo free
// chain is laid again when the memo chains show any fault, then the key files
// are deleted and the marker cleared. OPEN then finds the key files missing
// and returns 46, so that start-up rebuilds them as for a lost key file.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "base/status.h"
#include "engine/format/data_header.h"
#include "engine/format/memofile.h"
#include "platform/files.h"

namespace lenslog {

class DataFile;

// The operation the transaction state names.
enum class Change : uint32_t { kAdd = 5, kPut = 6, kDelete = 7, kBuild = 20, kPack = 21 };

// The transaction state of a bulk add: this bit and the memo file's block
// count before it.
inline constexpr uint32_t kBulkAddState = 0x80000000;

// True when the header carries the marker (either half of it).
bool ChangePending(const DataHeader& header);
// True when the marker is a bulk add's.
bool BulkAddPending(const DataHeader& header);
void MarkPending(DataHeader& header, Change change);
// REQUIRES: memo_blocks < kBulkAddState.
void MarkBulkAdd(DataHeader& header, uint32_t memo_blocks);
void ClearPending(DataHeader& header);

// Sets the marker, writes the header and commits it. A failure halts.
// REQUIRES: the file is open for writing.
void BeginChange(DataFile& file, Change change);
// Clears the marker and writes the header, uncommitted. A failure halts.
void EndChange(DataFile& file);

// The commits of one step of a change. While it lives the key and memo
// files hold their commits (a write only notes that one is due); Commit
// commits together those with a commit due, and the data file when asked,
// and waits for them all. A failed commit halts naming its file, the memo
// file's first, then the key files' in order, then the data file's.
class ChangeStep {
 public:
  explicit ChangeStep(DataFile& file);
  ~ChangeStep();
  ChangeStep(const ChangeStep&) = delete;
  ChangeStep& operator=(const ChangeStep&) = delete;

  enum class Data : bool { kUntouched, kWritten };
  // Commits the files the step wrote; a failed commit halts naming its file.
  void Commit(Data data);

 private:
  void Hold(bool on);
  DataFile& file_;
};

// Deletes the data file's key_count key files that exist, so that they are
// built again; a key file that is a link loses the file it names, not the
// link, and BUILD writes the new one there.
Status DeleteKeyFiles(FileSystem& fs, const std::string& data_path, size_t key_count);

// The repair described above, on the opened data file (header as read, the
// marker still in it; cleared when the repair is done) and its memo file
// (nullptr without memo). Returns the files layer's failure.
Status RepairInterrupted(FileSystem& fs, Clock& clock, File& data, DataHeader& header, MemoFile* memo,
                         const std::string& data_path, size_t key_count, uint16_t owner_key);

// The rollback of an interrupted bulk add, also for the bulk add itself when
// a write fails: cuts the files back, clears the marker in the header and
// writes it (stamped; or, given the header from before the bulk add, that
// one as it was), commits. Returns the files layer's failure.
// REQUIRES: BulkAddPending(header).
Status RollBackBulkAdd(File& data, DataHeader& header, MemoFile* memo, uint16_t owner_key, Clock& clock,
                       const DataHeader* before = nullptr);

}  // namespace lenslog
