#include "engine/ops/pack.h"

#include <algorithm>
#include <cerrno>
#include <array>
#include <vector>

#include "base/endian.h"
#include "base/errors.h"
#include "engine/format/data_header.h"
#include "engine/format/datafile.h"
#include "engine/format/file_names.h"
#include "engine/format/memofile.h"
#include "engine/format/owner_key.h"
#include "engine/ops/build.h"
#include "engine/ops/recovery.h"
#include "platform/append_buffer.h"
#include "platform/clock.h"
#include "platform/halt.h"
#include "platform/open_files.h"

namespace lenslog {
namespace {

constexpr char kPackOperation[] = "ERROR IN PACK";
constexpr uint32_t kRecordsPerBatch = 4096;  // large sequential reads and writes

template <typename T>
T OrHaltOnIo(Result<T> result, const std::string& path) {
  if (!result.ok()) HaltOnIoError(path, result.status());
  return std::move(*result);
}

void OrHaltOnIo(const Status& status, const std::string& path) {
  if (!status.ok()) HaltOnIoError(path, status);
}

// A memo failure: 60 for a damaged memo file, else the DOS error.
void OrHaltOnMemo(const Status& status, const std::string& path) {
  if (status.code() == ErrorCode::kInvalidMemoFile) Halt(path, ErrorCode::kInvalidMemoFile);
  OrHaltOnIo(status, path);
}

// Enters a file PACK opens in the open-files list, so that a halt names it.
ListedFile Listed(const std::string& path, FileKind kind) {
  auto handle = AddOpenFile({path, 0, kind});
  if (!handle.ok()) Halt(path, handle.status().code());
  return ListedFile(*handle);
}

// A regular file of its own at path, not a link and not missing.
bool PlainFile(FileSystem& fs, const std::string& path) { return fs.Resolve(path) == path && fs.Exists(path); }

// The header at offset 0 of file, when it has the signature and decodes
// with the owner key (its checksum holds); the bytes before record 1 in area.
bool ReadDataHeader(File& file, uint16_t owner_key, DataHeader& header, std::vector<uint8_t>& area) {
  std::array<uint8_t, kHeaderSize> raw{};
  auto got = file.Read(0, raw.data(), raw.size());
  if (!got.ok() || *got < kHeaderSize || raw[0] != 'V' || raw[1] != '3') return false;
  if (!DataHeader::Decode(raw, owner_key, header) || header.record1_offset < kHeaderSize) return false;
  auto size = file.Size();
  if (!size.ok() || *size < header.record1_offset) return false;
  area.resize(header.record1_offset - kHeaderSize);
  auto read = file.Read(kHeaderSize, area.data(), area.size());
  return read.ok() && *read == area.size();
}

// True when the files prove a finished pack waiting for its swap: the data
// file in use says a PACK is under way, and the packed file is a plain file
// whose header (written last) decodes with the same owner key, describes the
// same file with only live records, and whose size is exactly that many
// records; a packed memo, when there is one, is a plain file of whole blocks
// with the memo signature. Anything less leaves the files in use as they
// are and the work files as strays.
bool SwapPending(FileSystem& fs, File& in_use, const PackWorkFiles& work, uint16_t owner_key) {
  DataHeader old_header, packed_header;
  std::vector<uint8_t> old_area, packed_area;
  if (!ReadDataHeader(in_use, owner_key, old_header, old_area)) return false;
  if ((old_header.attributes & kAttrTransaction) == 0 || old_header.transaction != uint32_t(Change::kPack)) {
    return false;
  }
  if (!PlainFile(fs, work.packed)) return false;
  auto packed = fs.Open(work.packed, OpenMode::kReadOnly);
  if (!packed.ok() || !ReadDataHeader(**packed, owner_key, packed_header, packed_area)) return false;
  auto size = (*packed)->Size();
  const DataHeader& p = packed_header;
  const bool fits = !ChangePending(p) && p.deleted == 0 && p.chain_head == 0 && p.last_live == p.slots &&
                    p.first_live == (p.slots > 0 ? 1u : 0u) && p.slots <= old_header.slots &&
                    p.record_length == old_header.record_length && p.record1_offset == old_header.record1_offset &&
                    p.keys == old_header.keys && (p.attributes | kAttrTransaction) == old_header.attributes &&
                    packed_area == old_area && size.ok() &&
                    *size == uint64_t(p.record1_offset) + uint64_t(p.slots) * p.record_length;
  if (!fits) return false;
  if (!fs.Exists(work.packed_memo)) return true;
  if (!PlainFile(fs, work.packed_memo)) return false;
  auto memo = fs.Open(work.packed_memo, OpenMode::kReadOnly);
  if (!memo.ok()) return false;
  uint8_t signature[2] = {};
  auto got = (*memo)->Read(0, signature, sizeof signature);
  auto memo_size = (*memo)->Size();
  return got.ok() && *got == sizeof signature && signature[0] == 'M' && signature[1] == '3' && memo_size.ok() &&
         *memo_size >= kMemoHeaderSize && (*memo_size - kMemoHeaderSize) % kMemoBlockSize == 0;
}

// The work of one PACK on the closed data file at path.
class PackJob {
 public:
  PackJob(DataFile& file, std::string path)
      : decl_(file.decl()),
        fs_(file.files()),
        clock_(file.clock()),
        path_(std::move(path)),
        work_(PackWorkFilesOf(fs_, path_)),
        memo_path_(CompanionPath(path_, ".MEM")),
        packed_path_(work_.packed),
        packed_memo_path_(work_.packed_memo),
        owner_key_(OwnerKeyOf(decl_)) {}

  // Returns the key entries of the records copied; nullptr when nothing
  // was to be dropped.
  std::unique_ptr<GatheredKeys> Run() {
    OpenInUse();
    const bool compact_memo = memo_ != nullptr && memo_->free_head() != 0;
    if (header_.deleted == 0 && !compact_memo) return nullptr;
    gathered_ = std::make_unique<GatheredKeys>(fs_, KeyFilesOf(decl_, path_, 0, decl_.keys.size()),
                                               header_.slots);
    MarkInProgress();
    RemoveStaleWorkCopies();
    if (compact_memo) CreatePackedMemo();
    WritePackedFile();
    // The files in use are closed before they are replaced.
    data_.reset();
    memo_.reset();
    packed_memo_.reset();
    listed_.clear();
    OrHaltOnIo(CompleteInterruptedPack(fs_, path_, decl_.keys.size(), owner_key_), path_);
    return std::move(gathered_);
  }

 private:
  void OpenInUse() {
    auto data = fs_.Open(path_, OpenMode::kReadWrite);
    if (!data.ok()) Halt(kPackOperation, data.status().code());
    data_ = std::move(*data);
    listed_.push_back(Listed(path_, FileKind::kFile));
    std::array<uint8_t, kHeaderSize> raw{};
    size_t got = OrHaltOnIo(data_->Read(0, raw.data(), raw.size()), path_);
    if (got < kHeaderSize || raw[0] != 'V' || raw[1] != '3' || !DataHeader::Decode(raw, owner_key_, header_)) {
      Halt(path_, ErrorCode::kInvalidDataFile);
    }
    if (header_.record_length != decl_.record_length + kRecordPrefixSize || header_.keys != decl_.keys.size() ||
        ((header_.attributes ^ decl_.attributes) & (kAttrMemo | kAttrEncrypt)) != 0) {
      Halt(path_, ErrorCode::kInvalidRecordDeclaration);
    }
    // A damaged header must not make the copy read (or allocate) past the file.
    uint64_t size = OrHaltOnIo(data_->Size(), path_);
    if (header_.record1_offset < kHeaderSize || header_.record1_offset > size) Halt(path_, ErrorCode::kInvalidDataFile);
    if ((decl_.attributes & kAttrMemo) == 0) return;
    auto memo_file = fs_.Open(memo_path_, OpenMode::kReadWrite);
    if (!memo_file.ok()) Halt(kPackOperation, memo_file.status().code());
    listed_.push_back(Listed(memo_path_, FileKind::kMemo));
    auto memo = MemoFile::Open(std::move(*memo_file), Options());
    OrHaltOnMemo(memo.status(), memo_path_);
    memo_ = std::move(*memo);
    memo_->KeepBlocks(true);  // the memos are read in about the order they were written
  }

  // The file in use carries the marker until the keys are built again; the
  // packed copy does not.
  void MarkInProgress() {
    MarkPending(header_, Change::kPack);
    StampHeader(header_, clock_.Now());
    auto bytes = header_.Encode(owner_key_);
    OrHaltOnIo(data_->Write(0, bytes.data(), bytes.size()), path_);
    OrHaltOnIo(data_->Sync(), path_);
    ClearPending(header_);
  }

  MemoOptions Options() const {
    return {decl_.memo_length, (header_.attributes & kAttrEncrypt) != 0, owner_key_};
  }

  // Work files of an earlier PACK that never finished, or strays: the files
  // in use are intact and whole (a finished pack was swapped in before this
  // job started), so these are copies of nothing. A stale ".M00" must go
  // even when this pack makes none, or the swap would take it for the memo.
  void RemoveStaleWorkCopies() {
    for (const std::string& path : {packed_path_, packed_memo_path_}) {
      if (fs_.Exists(path)) OrHaltOnIo(fs_.Delete(path), path);
    }
  }

  void CreatePackedMemo() {
    auto file = OrHaltOnIo(fs_.CreateNew(packed_memo_path_, work_.memo), packed_memo_path_);
    listed_.push_back(Listed(packed_memo_path_, FileKind::kMemo));
    // The copy is written front to back and synced before it is used.
    auto memo = MemoFile::Create(NewAppendBufferedFile(std::move(file)), Options());
    OrHaltOnIo(memo.status(), packed_memo_path_);
    packed_memo_ = std::move(*memo);
    packed_memo_->set_commit_after_write(false);  // committed once, when complete
    packed_memo_->set_header_read_before_write(false);  // nobody else writes it
  }

  void WritePackedFile() {
    packed_ = OrHaltOnIo(fs_.CreateNew(packed_path_, work_.data), packed_path_);
    listed_.push_back(Listed(packed_path_, FileKind::kFile));
    CopyDescriptorArea();
    uint32_t live = CopyLiveRecords();
    if (packed_memo_ != nullptr) OrHaltOnIo(packed_memo_->file().Sync(), packed_memo_path_);
    OrHaltOnIo(packed_->Sync(), packed_path_);
    // The header goes last: with it on disk the pack is finished.
    header_.slots = live;
    header_.last_live = live;
    header_.first_live = live > 0 ? 1 : 0;
    header_.deleted = 0;
    header_.chain_head = 0;
    StampHeader(header_, clock_.Now());
    auto bytes = header_.Encode(owner_key_);
    OrHaltOnIo(packed_->Write(0, bytes.data(), bytes.size()), packed_path_);
    OrHaltOnIo(packed_->Sync(), packed_path_);
    OrHaltOnIo(fs_.SyncDir(DirName(path_)), path_);
    packed_.reset();
  }

  void CopyDescriptorArea() {
    std::vector<uint8_t> area(header_.record1_offset - kHeaderSize);
    size_t got = OrHaltOnIo(data_->Read(kHeaderSize, area.data(), area.size()), path_);
    if (got < area.size()) Halt(path_, ErrorCode::kInvalidDataFile);
    OrHaltOnIo(packed_->Write(kHeaderSize, area.data(), area.size()), packed_path_);
  }

  // Reads the records a batch at a time and writes the live ones the same
  // way; returns how many were live.
  uint32_t CopyLiveRecords() {
    const size_t length = header_.record_length;
    std::vector<uint8_t> batch, out;
    uint32_t live = 0, written = 0;
    for (uint32_t first = 1; first <= header_.slots; first += kRecordsPerBatch) {
      uint32_t count = std::min<uint32_t>(kRecordsPerBatch, header_.slots - first + 1);
      batch.resize(count * length);
      size_t got = OrHaltOnIo(data_->Read(Position(first), batch.data(), batch.size()), path_);
      if (got < batch.size()) Halt(path_, ErrorCode::kInvalidDataFile);
      for (uint32_t i = 0; i < count; ++i) {
        uint8_t* record = batch.data() + i * length;
        if ((record[0] & kStatusDeleted) != 0) continue;
        record[0] &= uint8_t(~kStatusHeld);
        if (packed_memo_ != nullptr) MoveMemo(record + 1);
        out.insert(out.end(), record, record + length);
        Gather(++live, record + kRecordPrefixSize);
      }
      OrHaltOnIo(packed_->Write(Position(written + 1), out.data(), out.size()), packed_path_);
      written = live;
      out.clear();
    }
    return live;
  }

  // Copies the memo the prefix points to into the packed memo file and
  // points the prefix at the copy; the memo buffer holds the memo after it.
  void MoveMemo(uint8_t* pointer) {
    uint32_t first = GetU32(pointer);
    if (first == 0) return;
    std::span<uint8_t> buffer(decl_.memo, decl_.memo_length);
    OrHaltOnMemo(memo_->Read(first, buffer), memo_path_);
    auto copy = packed_memo_->WriteNew(buffer);
    OrHaltOnMemo(copy.status(), packed_memo_path_);
    PutU32(pointer, *copy);
  }

  // Hands the record data, unscrambled, to the keys BUILD writes next.
  void Gather(uint32_t r, const uint8_t* data) {
    plain_.assign(data, data + decl_.record_length);
    if (header_.attributes & kAttrEncrypt) Scramble(plain_.data(), plain_.size(), owner_key_);
    gathered_->Add(r, plain_.data());
  }

  uint64_t Position(uint32_t n) const {
    return uint64_t(header_.record1_offset) + uint64_t(n - 1) * header_.record_length;
  }

  const FileDecl& decl_;
  FileSystem& fs_;
  Clock& clock_;
  const std::string path_;
  const PackWorkFiles work_;
  const std::string memo_path_, packed_path_, packed_memo_path_;
  const uint16_t owner_key_;
  DataHeader header_;
  std::unique_ptr<File> data_, packed_;
  std::unique_ptr<MemoFile> memo_, packed_memo_;
  std::vector<ListedFile> listed_;  // leave the list when the job ends
  std::unique_ptr<GatheredKeys> gathered_;
  std::vector<uint8_t> plain_;
};

}  // namespace

PackWorkFiles PackWorkFilesOf(FileSystem& fs, const std::string& data_path) {
  PackWorkFiles w;
  w.data = fs.Resolve(data_path);
  w.memo = fs.Resolve(CompanionPath(data_path, ".MEM"));
  w.packed = CompanionPath(w.data, ".T00");
  w.packed_memo = CompanionPath(w.memo, ".M00");
  return w;
}

bool PackSwapPending(FileSystem& fs, const std::string& data_path, uint16_t owner_key) {
  const PackWorkFiles work = PackWorkFilesOf(fs, data_path);
  if (!fs.Exists(work.packed)) return false;
  // A data file that cannot be read is left to the open that follows.
  auto in_use = fs.Open(work.data, OpenMode::kReadOnly);
  return in_use.ok() && SwapPending(fs, **in_use, work, owner_key);
}

Status CompleteInterruptedPack(FileSystem& fs, const std::string& data_path, size_t key_count, uint16_t owner_key) {
  const PackWorkFiles work = PackWorkFilesOf(fs, data_path);
  if (!PackSwapPending(fs, data_path, owner_key)) return Status::Ok();
  // Another program that has the files open keeps them as they are; files
  // that cannot be written (a check reads through a view that cannot) are
  // opened as they stand, the swap still to be made.
  auto in_use = fs.Open(work.data, OpenMode::kReadWrite);
  if (!in_use.ok()) return in_use.status().os_errno() == EWOULDBLOCK ? in_use.status() : Status::Ok();
  if (Status s = DeleteKeyFiles(fs, data_path, key_count); !s.ok()) return s;
  if (fs.Exists(work.packed_memo)) {
    if (Status s = fs.Rename(work.packed_memo, work.memo); !s.ok()) return s;
  }
  if (Status s = fs.Rename(work.packed, work.data); !s.ok()) return s;
  return fs.SyncDir(DirName(work.data));
}

ErrorCode Pack(DataFile& file) {
  ClearError();
  const FileDecl& decl = file.decl();
  if (file.is_open() && file.read_only()) Halt(file.path(), ErrorCode::kExclusiveAccessRequired);
  auto path = DataFilePath(decl.dos_name);
  if (!path.ok()) Halt(kPackOperation, path.status().code());
  if (file.files().Exists(CompanionPath(*path, ".LOG"))) Halt(kPackOperation, ErrorCode::kLogoutAlreadyActive);
  file.Close();
  OrHaltOnIo(CompleteInterruptedPack(file.files(), *path, decl.keys.size(), OwnerKeyOf(decl)), *path);
  // The job, and with it every file it opened, ends before BUILD.
  std::unique_ptr<GatheredKeys> gathered = PackJob(file, *path).Run();
  return gathered != nullptr ? Build(file, *gathered) : Build(file);
}

}  // namespace lenslog
