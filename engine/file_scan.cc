#include "engine/file_scan.h"

#include "platform/endian.h"
#include "runtime/halt.h"

namespace lenslog {

// Invariant: every record before next_ that is live was handed over in a
// run, in file order, and last_ is the last of them; next_ is where the
// NEXT after last_ would go on looking.

bool FileScan::UsesFileScan(const DataFile& file) {
  return file.is_open() && file.header().slots != 0 &&
         file.sequence.order == SequenceState::Order::kFile;
}

FileScan::FileScan(DataFile& file)
    : file_(file),
      memo_(file.memo()),
      length_(file.decl().record_length),
      scrambled_(file.scrambles_records()),
      key_(file.owner_key()),
      next_(FileOrderStart(file, true)) {
  const size_t room = file.read_ahead != nullptr ? file.read_ahead->room() : 1;
  numbers_.reserve(room);
  data_.reserve(room);
  memos_.reserve(room);
}

void FileScan::Take(uint32_t n, const uint8_t* stored) {
  numbers_.push_back(n);
  data_.push_back(stored + kRecordPrefixSize);
  memos_.push_back(GetU32(stored + 1));
}

bool FileScan::CheckMemos() {
  if (memo_ == nullptr) return true;
  // The chains are read as NEXT reads them, up to the blocks a memo needs.
  const size_t sound = memo_->CheckEach(memos_);
  if (sound == numbers_.size()) return true;
  next_ = numbers_[sound];
  numbers_.resize(sound);
  data_.resize(sound);
  return false;
}

FileScan::Run FileScan::NextRun() {
  numbers_.clear();
  data_.clear();
  memos_.clear();
  const int64_t slots = file_.header().slots;
  const size_t stride = kRecordPrefixSize + length_;
  while (numbers_.empty() && next_ >= 1 && next_ <= slots) {
    const uint32_t n = uint32_t(next_);
    file_.ReadAhead(n, true);
    const DataFile::HeldRecords held = file_.Held(n);
    if (held.count == 0) {
      // Not held: read alone, halting on a short record as NEXT does.
      const DataFile::StoredRecord stored = file_.ReadStored(n);
      if (stored.live) Take(n, stored.bytes);
      ++next_;
      continue;
    }
    for (uint32_t i = 0; i < held.count; ++i) {
      const uint8_t* stored = held.bytes + i * stride;
      if ((stored[0] & kStatusDeleted) == 0) Take(n + i, stored);
    }
    next_ += held.count;
  }
  // A damaged chain halts once the records before it were visited: at
  // once when there are none, else at the next call, which meets it first.
  if (!CheckMemos() && numbers_.empty()) Halt("ERROR IN NEXT", kInvalidMemoFile);
  if (!numbers_.empty()) last_ = numbers_.back();
  return {numbers_, data_};
}

uint16_t FileScan::Finish() {
  if (last_ != 0) {
    // Standing on the last record handed over, so that NEXT reads it.
    SequenceState& s = file_.sequence;
    s.position = last_;
    s.from_edge = s.here_backward = false;
    s.here_forward = true;
    if (uint16_t code = Next(file_); code != 0) return code;
  }
  return Next(file_);
}

}  // namespace lenslog
