/*
 * Appends records supplied by a callback to the end of a data file and its memo file, so that they
 * are kept together or not at all. Append first commits a header marked with the add in progress,
 * then writes behind the slots that header counts, through one Tail per file. The slot count is
 * raised only by Commit, once both tails are synced, and the keys are built last. A failure before
 * that point, or an add of nothing, is rolled back with the header copy taken at the start.
 */
#include "engine/ops/bulk_add.h"

#include <algorithm>
#include <cstring>
#include <memory>
#include <vector>

#include "base/endian.h"
#include "base/errors.h"
#include "engine/format/file_names.h"
#include "engine/format/owner_key.h"
#include "engine/ops/build.h"
#include "engine/ops/must.h"
#include "engine/ops/recovery.h"

namespace lenslog {
namespace {

constexpr size_t kPieceBytes = size_t(1) << 20;

// Bytes gathered for the end of a file and written there a piece at a time.
class Tail {
 public:
  // Bytes are written out only after a whole record or memo text has been added, so the buffer can
  // pass kPieceBytes; the extra room spares a reallocation when the excess is small.
  Tail(File& file, uint64_t at) : file_(file), at_(at) { bytes.reserve(kPieceBytes + 4096); }

  std::vector<uint8_t> bytes;

  Status WriteIfFull() { return bytes.size() >= kPieceBytes ? Write() : Status::Ok(); }
  Status Write() {
    if (bytes.empty()) return Status::Ok();
    if (Status s = file_.Write(at_, bytes.data(), bytes.size()); !s.ok()) return s;
    // The position moves only after a successful write, so the next piece follows directly on this
    // one.
    at_ += bytes.size();
    bytes.clear();
    return Status::Ok();
  }
  // Writes what is left and commits.
  Status Finish() {
    if (Status s = Write(); !s.ok()) return s;
    return file_.Sync();
  }
  File& file() { return file_; }

 private:
  File& file_;
  uint64_t at_;
};

class BulkJob {
 public:
  BulkJob(DataFile& file, uint32_t expected) : f_(file), expected_(expected) {}

  BulkAddOutcome Run(const NextRecord& next) {
    BulkAddOutcome outcome;
    outcome.failure = Append(next, outcome.added, outcome.failed_path, outcome.stopped);
    // Nothing to add is undone as a failure is: the files stay as they were,
    // to the byte.
    if (!outcome.ok() || outcome.added == 0) {
      DataHeader& h = f_.header();
      MarkBulkAdd(h, memo_blocks_);
      // A failed rollback leaves the marker: the next open rolls back.
      (void)RollBackBulkAdd(f_.file(), h, f_.memo(), f_.owner_key(), f_.clock(), &before_);
      // Records counted before the failure are not kept, so the caller must not see them as added.
      outcome.added = 0;
      return outcome;
    }
    Commit(outcome.added);
    return outcome;
  }

 private:
  Status Append(const NextRecord& next, uint32_t& added, std::string& failed_path, bool& stopped) {
    DataHeader& h = f_.header();
    // Copied before the header is marked, so that the rollback has the header as it was before the
    // add.
    before_ = h;
    const bool empty_before = h.slots == 0;
    MemoFile* memo = f_.memo();
    if (memo != nullptr) {
      // A partial block at the end counts as a block: it is padded before
      // the first appended one, and the rollback cuts after it.
      failed_path = memo->path();
      auto size = memo->file().Size();
      if (!size.ok()) return size.status();
      // Rounds up: one byte past the memo header gives 1 block, and one byte more than a full
      // block gives 2. A file no longer than its header gives 0.
      memo_blocks_ = uint32_t((*size - std::min(*size, kMemoHeaderSize) + kMemoBlockSize - 1) / kMemoBlockSize);
    }
    Must(f_.Checkpoint());
    MarkBulkAdd(h, memo_blocks_);
    // The mark must be committed before the first appended byte, or an interruption would leave a
    // longer file with nothing to say that it needs rolling back.
    Must(f_.WriteHeader());
    Must(f_.Commit());
    if (memo != nullptr) {
      failed_path = memo->path();
      auto padded = memo->PadForAppend();
      if (!padded.ok()) return padded.status();
    }
    // Gathering works only for a file that had no slots: entries of records already there would be
    // missing, and Covers would refuse the rest. An expected count of 0 leaves the keys to a pass
    // over the file.
    if (empty_before && expected_ > 0) {
      gathered_ = std::make_unique<GatheredKeys>(f_.files(), KeyFilesOf(f_.decl(), f_.path(), 0, f_.decl().keys.size()),
                                                 expected_);
    }
    Tail records(f_.file(), f_.RecordPosition(h.slots + 1));
    std::unique_ptr<Tail> blocks;
    if (memo != nullptr) blocks = std::make_unique<Tail>(memo->file(), kMemoHeaderSize + uint64_t(memo_blocks_) * kMemoBlockSize);
    const size_t length = f_.decl().record_length;
    // Block numbers start at 1, since 0 in a slot stands for no memo text. With 10 blocks present,
    // a text of 3 blocks gets 11 and the next text starts at 14.
    uint32_t next_block = memo_blocks_ + 1;
    failed_path = f_.path();
    // Each call of next must leave the record in f_.record() and its memo text in
    // f_.memo_buffer(), where the loop picks them up.
    for (NextStep step; (step = next()) != NextStep::kDone;) {
      if (step == NextStep::kStop) {
        stopped = true;
        return Status::Ok();
      }
      // Widened to 64 bits so that the sum cannot wrap. Record number 4294967295 can still be
      // given out; the one after it is refused.
      if (h.slots + uint64_t(added) >= UINT32_MAX) return Status::Error(ErrorCode::kInvalidDataFile);
      const uint32_t n = h.slots + ++added;
      uint32_t first_block = 0;
      if (memo != nullptr) {
        const size_t used = memo->EncodeAppended({f_.memo_buffer(), f_.decl().memo_length}, next_block,
                                                 blocks->bytes);
        if (used > 0) first_block = next_block;
        next_block += uint32_t(used);
        if (Status s = blocks->WriteIfFull(); !s.ok()) return Failed(s, *blocks, failed_path);
      }
      // The keys need the plain record; scrambling below touches only the copy in the tail.
      if (gathered_) gathered_->Add(n, f_.record());
      const size_t at = records.bytes.size();
      records.bytes.resize(at + kRecordPrefixSize + length);
      // Taken after the resize, which may move the buffer.
      uint8_t* slot = records.bytes.data() + at;
      slot[0] = kStatusAdded;
      PutU32(slot + 1, first_block);
      std::memcpy(slot + kRecordPrefixSize, f_.record(), length);
      if (f_.scrambles_records()) Scramble(slot + kRecordPrefixSize, length, f_.owner_key());
      if (Status s = records.WriteIfFull(); !s.ok()) return Failed(s, records, failed_path);
    }
    if (blocks) {
      if (Status s = blocks->Finish(); !s.ok()) return Failed(s, *blocks, failed_path);
    }
    if (Status s = records.Finish(); !s.ok()) return Failed(s, records, failed_path);
    // The path was set ahead of the steps that can fail; success leaves none.
    failed_path.clear();
    return Status::Ok();
  }

  static Status Failed(Status s, Tail& tail, std::string& failed_path) {
    failed_path = tail.file().path();
    return s;
  }

  // From here on every record stays: the header names them, then BUILD.
  void Commit(uint32_t added) {
    DataHeader& h = f_.header();
    if (added > 0) {
      // Appending to 100 slots with no live record makes 101 the first live one; otherwise the
      // first stays. With 5 added, slots and last_live both become 105.
      if (h.first_live == 0) h.first_live = h.slots + 1;
      h.slots += added;
      h.last_live = h.slots;
    }
    // The pending build goes out in the same header write as the new counts, so the stored header
    // does not name the new records without also saying that their keys are still to be built.
    MarkPending(h, Change::kBuild);
    Must(f_.WriteHeader());
    Must(f_.Commit());
    f_.ForgetCurrent();
    if (gathered_) {
      // Equal values in a key without duplicates do not undo the add: the records stay, and Build
      // leaves 40 as the last error.
      Build(f_, *gathered_);
    } else {
      Build(f_);
    }
  }

  DataFile& f_;
  const uint32_t expected_;
  DataHeader before_;
  uint32_t memo_blocks_ = 0;
  std::unique_ptr<GatheredKeys> gathered_;
};

}  // namespace

BulkAddOutcome BulkAdd(DataFile& file, const NextRecord& next, uint32_t expected) {
  ClearError();
  return BulkJob(file, expected).Run(next);
}

}  // namespace lenslog
