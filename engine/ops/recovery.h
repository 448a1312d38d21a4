// The marker of an operation in progress, and the repair at OPEN of what an
// interrupted one left behind.
//
// ADD, PUT and DELETE are made whole by the change journal (engine/format/
// change_journal.h): each is one record in the change log, committed before
// any of its writes reaches the files, and written again at the next OPEN
// after a crash. The marker stays for BUILD, PACK and the bulk add, whose
// writes are too many for the log; the repair below also takes a marker
// of ADD, PUT or DELETE that files written before the log may carry.
//
// The data file is the record of truth; the key files can be built again
// from it and the memo file's free chain can be laid again from the blocks no
// record uses. BUILD (and the bulk add, below) first sets the
// transaction-pending bit (attribute 0x01) and the transaction state (the
// operation's code) in the data file's header and commits it, so that the
// marker is on the disk before any key node changes. When the operation's
// last commit is done the marker is cleared with the header's next write,
// which is not committed on its own: a crash that loses it costs only a
// needless repair, and the next operation's marker or the operating system
// commits it soon. PACK writes its work files beside the data file and
// swaps them in (engine/ops/pack.h), then builds the keys.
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
