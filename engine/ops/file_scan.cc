#include "engine/ops/file_scan.h"

#include "base/endian.h"
#include "base/errors.h"
#include "engine/ops/must.h"

namespace lenslog {

// Invariant: every record before next_ that is live was handed over in a
// run, in file order, and last_ is the last of them; next_ is where the
// NEXT after last_ would go on looking.

bool FileScan::UsesFileScan(const DataFile& file) {
  return file.is_open() && file.header().slots != 0 &&
         file.sequence.order == SequenceState::Order::kFile;
}

FileScan::FileScan(DataFile& file, bool memos_unchecked)
    : file_(file),
      memo_(memos_unchecked ? nullptr : file.memo()),
      length_(file.decl().record_length),
      scrambled_(file.scrambles_records()),
      key_(file.owner_key()),
      next_(FileOrderStart(file, true)) {}

void FileScan::TakeLive(uint32_t n, const uint8_t* stored, uint32_t count) {
  if (numbers_.size() < count) {
    numbers_.resize(count);
    data_.resize(count);
    first_blocks_.resize(count);
    memos_.resize(count);
    memo_records_.resize(count);
  }
  // Every record's memo goes in the list, which moves on only past a
  // record that has one: no branch on the links.
  const size_t stride = kRecordPrefixSize + length_;
  size_t taken = 0, memos = 0;
  for (uint32_t i = 0; i < count; ++i, stored += stride) {
    if ((stored[0] & kStatusDeleted) != 0) continue;
    const uint32_t first_block = GetU32(stored + 1);
    numbers_[taken] = n + i;
    data_[taken] = stored + kRecordPrefixSize;
    first_blocks_[taken] = first_block;
    memos_[memos] = first_block;
    memo_records_[memos] = uint32_t(taken);
    memos += first_block != 0;
    ++taken;
  }
  taken_ = taken;
  memo_count_ = memos;
}

Status FileScan::CheckMemos() {
  if (memo_ == nullptr) return Status::Ok();
  // The chains are read as NEXT reads them, up to the blocks a memo needs.
  const size_t sound = memo_->CheckEach({memos_.data(), memo_count_});
  if (sound == memo_count_) return Status::Ok();
  taken_ = memo_records_[sound];
  next_ = numbers_[taken_];
  return Status::Error(ErrorCode::kInvalidMemoFile);
}

FileScan::Run FileScan::NextRun() {
  // As each NEXT does: a halt on the way then finds no error of before.
  ClearError();
  taken_ = memo_count_ = 0;
  const int64_t slots = file_.header().slots;
  while (taken_ == 0 && next_ >= 1 && next_ <= slots) {
    const uint32_t n = uint32_t(next_);
    Must(file_.ReadAhead(n, true));
    const DataFile::HeldRecords held = file_.Held(n);
    if (held.count != 0) {
      TakeLive(n, held.bytes, held.count);
      next_ += held.count;
    } else {
      // Not held: read alone, halting on a short record as NEXT does.
      const DataFile::StoredRecord stored = Must(file_.ReadStored(n));
      if (stored.live) TakeLive(n, stored.bytes, 1);
      ++next_;
    }
  }
  // A damaged chain halts once the records before it were visited: at
  // once when there are none, else at the next call, which meets it first.
  if (Status memos = CheckMemos(); taken_ == 0) Must(memos, "ERROR IN NEXT");
  if (taken_ != 0) last_ = numbers_[taken_ - 1];
  return {{numbers_.data(), taken_}, {data_.data(), taken_}, {first_blocks_.data(), taken_}};
}

ErrorCode FileScan::FinishAfter(DataFile& file, uint32_t last) {
  if (last != 0) {
    // Standing on the last record handed over, so that NEXT reads it.
    SequenceState& s = file.sequence;
    s.position = last;
    s.from_edge = s.here_backward = false;
    s.here_forward = true;
    if (ErrorCode code = Next(file); code != ErrorCode::kNone) return code;
  }
  return Next(file);
}

}  // namespace lenslog
