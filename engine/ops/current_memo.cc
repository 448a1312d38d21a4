/*
 * Follows the memo link in the record's prefix, folding every read failure into one error code.
 */
#include "engine/ops/current_memo.h"

#include <span>

#include "base/endian.h"

namespace lenslog {

Status ReadCurrentMemo(DataFile& f) {
  MemoFile* memo = f.memo();
  if (memo == nullptr || !f.reads_memos()) return Status::Ok();
  std::span<uint8_t> buffer(f.memo_buffer(), f.decl().memo_length);
  // The link follows the status byte; 0, for no memo, goes to Read too.
  if (!memo->Read(GetU32(f.prefix.data() + 1), buffer).ok()) return Status::Error(ErrorCode::kInvalidMemoFile);
  return Status::Ok();
}

}  // namespace lenslog
