// BUILD as a statement on a data file: its records are the source, its key
// files are closed while they are written and opened again at the end.
#include <algorithm>
#include <vector>

#include "base/errors.h"
#include "engine/format/datafile.h"
#include "engine/format/file_names.h"
#include "engine/format/owner_key.h"
#include "engine/ops/build.h"
#include "engine/ops/open.h"
#include "engine/ops/recovery.h"
#include "platform/halt.h"

namespace lenslog {
namespace {

constexpr std::string_view kBuildText = "ERROR IN BUILD";

// Reads the data file's slots straight from the file, past the record
// buffer, a block of records at a time.
class DataFileSource : public BuildSource {
 public:
  // slot_size_ must stay declared before per_block_: members are initialised in declaration order,
  // and per_block_ is computed from slot_size_.
  explicit DataFileSource(DataFile& df)
      : df_(df), slot_size_(kRecordPrefixSize + df.decl().record_length), per_block_(BlockRecords(slot_size_)) {}

  uint32_t slots() override { return df_.header().slots; }
  // The twin shares the DataFile but has a block buffer of its own, so one reader's block is not
  // overwritten by another's.
  std::unique_ptr<BuildSource> Twin() override { return std::make_unique<DataFileSource>(df_); }

  Result<bool> Read(uint32_t r, uint8_t* record) override {
    // A slot outside the held block, before or after it, loads a new block starting at r.
    // block_count_ starts at 0, so the first call loads one whatever r is.
    if (r < block_first_ || r >= block_first_ + block_count_) {
      Status s = ReadBlock(r);
      if (!s.ok()) return s;
    }
    const uint8_t* slot = block_.data() + size_t(r - block_first_) * slot_size_;
    if (slot[0] & kStatusDeleted) return false;
    const size_t length = df_.decl().record_length;
    std::copy(slot + kRecordPrefixSize, slot + kRecordPrefixSize + length, record);
    // Only the copy is unscrambled. block_ keeps the bytes as they were read, so a second read of
    // the slot gives the same data.
    if (df_.scrambles_records()) Scramble(record, length, df_.owner_key());
    return true;
  }

 private:
  // A slot of 100 bytes gives blocks of 655 records; one larger than 65536 bytes still gives 1, so
  // a block is never empty.
  static uint32_t BlockRecords(size_t slot_size) { return uint32_t(std::max<size_t>(1, 65536 / slot_size)); }

  // Reads the slots from r on; a slot cut short by the end of the file is
  // a damaged data file (36).
  Status ReadBlock(uint32_t r) {
    // The last block stops at the last slot: with 1000 slots and 655 to a block, a block from 656
    // asks for 345.
    const uint32_t count = std::min(per_block_, slots() - r + 1);
    block_.resize(size_t(count) * slot_size_);
    auto got = df_.file().Read(df_.RecordPosition(r), block_.data(), block_.size());
    if (!got.ok()) return got.status();
    block_first_ = r;
    // Only whole slots count. When Read later reaches a slot that was cut short, it starts a new
    // block there, gets no whole slot and returns the error.
    block_count_ = uint32_t(*got / slot_size_);
    return block_count_ == 0 ? Status::Error(ErrorCode::kInvalidDataFile) : Status::Ok();
  }

  DataFile& df_;
  const size_t slot_size_;
  const uint32_t per_block_;
  std::vector<uint8_t> block_;
  uint32_t block_first_ = 0;
  uint32_t block_count_ = 0;
};

ErrorCode BuildKeys(DataFile& df, size_t first, size_t end, GatheredKeys* gathered) {
  ClearError();
  if (!df.is_open()) {
    const ErrorCode code = OpenWithoutKeys(df);
    // A file that could only be opened read-only is still built: its records need only be read.
    if (code != ErrorCode::kNone && code != ErrorCode::kFileOpenedReadOnly) Halt(kBuildText, code);
  }
  const std::string& path = df.path();
  if (df.files().Exists(CompanionPath(path, ".LOG"))) Halt(kBuildText, ErrorCode::kLogoutAlreadyActive);
  if (Status s = df.CloseKeys(); !s.ok()) HaltOn(s, kBuildText);
  const bool marked = !df.read_only();
  if (marked) BeginChange(df, Change::kBuild);

  DataFileSource source(df);
  DuplicateReport report(df.files(), CompanionPath(path, ".BLD"));
  const std::vector<KeyToBuild> keys = KeyFilesOf(df.decl(), path, first, end);
  // The gathered entries serve only when they match these keys and the header's slot count;
  // otherwise the records are read from the file.
  auto duplicates = gathered != nullptr && gathered->Covers(keys, df.header().slots)
                        ? gathered->Write(report)
                        : BuildKeyFiles(df.files(), keys, df.decl().record_length, source, report);
  if (!duplicates.ok()) {
    if (duplicates.status().halts()) HaltOn(duplicates.status(), kBuildText);
    return duplicates.status().code();
  }
  report.Close();
  df.ForgetCurrent();
  if (Status s = df.OpenKeys(); !s.ok()) HaltOn(s, kBuildText);
  if (marked) EndChange(df);
  // Whatever the steps above left as last error is dropped, so that the result tells of duplicates
  // alone.
  ClearError();
  if (*duplicates) SetError(ErrorCode::kCreatesDuplicateKey);
  return LastError();
}

}  // namespace

std::vector<KeyToBuild> KeyFilesOf(const FileDecl& decl, const std::string& data_path, size_t first, size_t end) {
  std::vector<KeyToBuild> keys;
  // KeyToBuild holds a reference to the key's declaration, so decl must outlive the returned list.
  for (size_t i = first; i < end; ++i) keys.push_back({KeyFilePath(data_path, int(i + 1)), decl.keys[i], data_path});
  return keys;
}

ErrorCode Build(DataFile& df) { return BuildKeys(df, 0, df.decl().keys.size(), nullptr); }

ErrorCode Build(DataFile& df, size_t key_index) {
  // An index past the last key gives an empty range: with 3 keys, index 5 becomes first 5, end 3,
  // and KeyFilesOf lists nothing.
  return BuildKeys(df, key_index, std::min(key_index + 1, df.decl().keys.size()), nullptr);
}

ErrorCode Build(DataFile& df, GatheredKeys& gathered) { return BuildKeys(df, 0, df.decl().keys.size(), &gathered); }

}  // namespace lenslog
