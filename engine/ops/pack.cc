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
#include "engine/ops/must.h"
#include "engine/ops/recovery.h"
#include "platform/append_buffer.h"
#include "platform/clock.h"
#include "platform/halt.h"
#include "platform/open_files.h"

namespace lenslog {
namespace {

constexpr char kPackOperation[] = "ERROR IN PACK";
constexpr uint32_t kRecordsPerBatch = 4096;  // large sequential reads and writes

// A failed files-layer call on the file at path, which PACK halts on
// naming the path and the DOS error.
Status OnIo(const Status& status, const std::string& path) {
  return status.ok() ? status : Status::HaltingOnIo(status, path);
}

// A memo failure: 60 for a damaged memo file, else the DOS error.
Status OnMemo(const Status& status, const std::string& path) {
  if (status.code() == ErrorCode::kInvalidMemoFile) return Status::Halting(ErrorCode::kInvalidMemoFile, path);
  return OnIo(status, path);
}

// Enters a file PACK opens in the open-files list, so that a halt names it.
Status Listed(const std::string& path, FileKind kind, std::vector<ListedFile>& listed) {
  auto handle = AddOpenFile({path, 0, kind});
  if (!handle.ok()) return Status::Halting(handle.status().code(), path);
  listed.emplace_back(*handle);
  return Status::Ok();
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
  // was to be dropped. A failure is returned while the job still lists the
  // files it opened, for PACK to halt on.
  Result<std::unique_ptr<GatheredKeys>> Run() {
    if (Status s = OpenInUse(); !s.ok()) return s;
    const bool compact_memo = memo_ != nullptr && memo_->free_head() != 0;
    if (header_.deleted == 0 && !compact_memo) return std::unique_ptr<GatheredKeys>();
    gathered_ = std::make_unique<GatheredKeys>(fs_, KeyFilesOf(decl_, path_, 0, decl_.keys.size()),
                                               header_.slots);
    if (Status s = MarkInProgress(); !s.ok()) return s;
    if (Status s = RemoveStaleWorkCopies(); !s.ok()) return s;
    if (compact_memo) {
      if (Status s = CreatePackedMemo(); !s.ok()) return s;
    }
    if (Status s = WritePackedFile(); !s.ok()) return s;
    // The files in use are closed before they are replaced.
    data_.reset();
    memo_.reset();
    packed_memo_.reset();
    listed_.clear();
    if (Status s = OnIo(CompleteInterruptedPack(fs_, path_, decl_.keys.size(), owner_key_), path_); !s.ok()) return s;
    return std::move(gathered_);
  }

 private:
  Status OpenInUse() {
    auto data = fs_.Open(path_, OpenMode::kReadWrite);
    if (!data.ok()) return Status::Error(data.status().code());
    data_ = std::move(*data);
    if (Status s = Listed(path_, FileKind::kFile, listed_); !s.ok()) return s;
    std::array<uint8_t, kHeaderSize> raw{};
    auto got = data_->Read(0, raw.data(), raw.size());
    if (!got.ok()) return OnIo(got.status(), path_);
    if (*got < kHeaderSize || raw[0] != 'V' || raw[1] != '3' || !DataHeader::Decode(raw, owner_key_, header_)) {
      return Status::Halting(ErrorCode::kInvalidDataFile, path_);
    }
    if (header_.record_length != decl_.record_length + kRecordPrefixSize || header_.keys != decl_.keys.size() ||
        ((header_.attributes ^ decl_.attributes) & (kAttrMemo | kAttrEncrypt)) != 0) {
      return Status::Halting(ErrorCode::kInvalidRecordDeclaration, path_);
    }
    // A damaged header must not make the copy read (or allocate) past the file.
    auto size = data_->Size();
    if (!size.ok()) return OnIo(size.status(), path_);
    if (header_.record1_offset < kHeaderSize || header_.record1_offset > *size) {
      return Status::Halting(ErrorCode::kInvalidDataFile, path_);
    }
    if ((decl_.attributes & kAttrMemo) == 0) return Status::Ok();
    auto memo_file = fs_.Open(memo_path_, OpenMode::kReadWrite);
    if (!memo_file.ok()) return Status::Error(memo_file.status().code());
    if (Status s = Listed(memo_path_, FileKind::kMemo, listed_); !s.ok()) return s;
    auto memo = MemoFile::Open(std::move(*memo_file), Options());
    if (!memo.ok()) return OnMemo(memo.status(), memo_path_);
    memo_ = std::move(*memo);
    memo_->KeepBlocks(true);  // the memos are read in about the order they were written
    return Status::Ok();
  }

  // The file in use carries the marker until the keys are built again; the
  // packed copy does not.
  Status MarkInProgress() {
    MarkPending(header_, Change::kPack);
    StampHeader(header_, clock_.Now());
    auto bytes = header_.Encode(owner_key_);
    Status s = data_->Write(0, bytes.data(), bytes.size());
    if (s.ok()) s = data_->Sync();
    if (!s.ok()) return OnIo(s, path_);
    ClearPending(header_);
    return Status::Ok();
  }

  MemoOptions Options() const {
    return {decl_.memo_length, (header_.attributes & kAttrEncrypt) != 0, owner_key_};
  }

  // Work files of an earlier PACK that never finished, or strays: the files
  // in use are intact and whole (a finished pack was swapped in before this
  // job started), so these are copies of nothing. A stale ".M00" must go
  // even when this pack makes none, or the swap would take it for the memo.
  Status RemoveStaleWorkCopies() {
    for (const std::string& path : {packed_path_, packed_memo_path_}) {
      if (!fs_.Exists(path)) continue;
      if (Status s = fs_.Delete(path); !s.ok()) return OnIo(s, path);
    }
    return Status::Ok();
  }

  Status CreatePackedMemo() {
    auto file = fs_.CreateNew(packed_memo_path_, work_.memo);
    if (!file.ok()) return OnIo(file.status(), packed_memo_path_);
    if (Status s = Listed(packed_memo_path_, FileKind::kMemo, listed_); !s.ok()) return s;
    // The copy is written front to back and synced before it is used.
    auto memo = MemoFile::Create(NewAppendBufferedFile(std::move(*file)), Options());
    if (!memo.ok()) return OnIo(memo.status(), packed_memo_path_);
    packed_memo_ = std::move(*memo);
    packed_memo_->set_commit_after_write(false);  // committed once, when complete
    packed_memo_->set_header_read_before_write(false);  // nobody else writes it
    return Status::Ok();
  }

  Status WritePackedFile() {
    auto file = fs_.CreateNew(packed_path_, work_.data);
    if (!file.ok()) return OnIo(file.status(), packed_path_);
    packed_ = std::move(*file);
    if (Status s = Listed(packed_path_, FileKind::kFile, listed_); !s.ok()) return s;
    if (Status s = CopyDescriptorArea(); !s.ok()) return s;
    Result<uint32_t> copied = CopyLiveRecords();
    if (!copied.ok()) return copied.status();
    const uint32_t live = *copied;
    if (packed_memo_ != nullptr) {
      if (Status s = packed_memo_->file().Sync(); !s.ok()) return OnIo(s, packed_memo_path_);
    }
    if (Status s = packed_->Sync(); !s.ok()) return OnIo(s, packed_path_);
    // The header goes last: with it on disk the pack is finished.
    header_.slots = live;
    header_.last_live = live;
    header_.first_live = live > 0 ? 1 : 0;
    header_.deleted = 0;
    header_.chain_head = 0;
    StampHeader(header_, clock_.Now());
    auto bytes = header_.Encode(owner_key_);
    Status s = packed_->Write(0, bytes.data(), bytes.size());
    if (s.ok()) s = packed_->Sync();
    if (!s.ok()) return OnIo(s, packed_path_);
    if (Status synced = fs_.SyncDir(DirName(path_)); !synced.ok()) return OnIo(synced, path_);
    packed_.reset();
    return Status::Ok();
  }

  // Reads n bytes at `at` of the file in use; a short read is a damaged
  // data file (36).
  Status ReadInUse(uint64_t at, uint8_t* buf, size_t n) {
    auto got = data_->Read(at, buf, n);
    if (!got.ok()) return OnIo(got.status(), path_);
    return *got < n ? Status::Halting(ErrorCode::kInvalidDataFile, path_) : Status::Ok();
  }

  Status CopyDescriptorArea() {
    std::vector<uint8_t> area(header_.record1_offset - kHeaderSize);
    if (Status s = ReadInUse(kHeaderSize, area.data(), area.size()); !s.ok()) return s;
    return OnIo(packed_->Write(kHeaderSize, area.data(), area.size()), packed_path_);
  }

  // Reads the records a batch at a time and writes the live ones the same
  // way; returns how many were live.
  Result<uint32_t> CopyLiveRecords() {
    const size_t length = header_.record_length;
    std::vector<uint8_t> batch, out;
    uint32_t live = 0, written = 0;
    for (uint32_t first = 1; first <= header_.slots; first += kRecordsPerBatch) {
      uint32_t count = std::min<uint32_t>(kRecordsPerBatch, header_.slots - first + 1);
      batch.resize(count * length);
      if (Status s = ReadInUse(Position(first), batch.data(), batch.size()); !s.ok()) return s;
      for (uint32_t i = 0; i < count; ++i) {
        uint8_t* record = batch.data() + i * length;
        if ((record[0] & kStatusDeleted) != 0) continue;
        record[0] &= uint8_t(~kStatusHeld);
        if (packed_memo_ != nullptr) {
          if (Status s = MoveMemo(record + 1); !s.ok()) return s;
        }
        out.insert(out.end(), record, record + length);
        Gather(++live, record + kRecordPrefixSize);
      }
      Status s = packed_->Write(Position(written + 1), out.data(), out.size());
      if (!s.ok()) return OnIo(s, packed_path_);
      written = live;
      out.clear();
    }
    return live;
  }

  // Copies the memo the prefix points to into the packed memo file and
  // points the prefix at the copy; the memo buffer holds the memo after it.
  Status MoveMemo(uint8_t* pointer) {
    uint32_t first = GetU32(pointer);
    if (first == 0) return Status::Ok();
    std::span<uint8_t> buffer(decl_.memo, decl_.memo_length);
    if (Status s = memo_->Read(first, buffer); !s.ok()) return OnMemo(s, memo_path_);
    auto copy = packed_memo_->WriteNew(buffer);
    if (!copy.ok()) return OnMemo(copy.status(), packed_memo_path_);
    PutU32(pointer, *copy);
    return Status::Ok();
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
  Must(OnIo(CompleteInterruptedPack(file.files(), *path, decl.keys.size(), OwnerKeyOf(decl)), *path), kPackOperation);
  // The job, and with it every file it opened, ends before BUILD; a failure
  // halts while the job still lists them.
  std::unique_ptr<GatheredKeys> gathered;
  {
    PackJob job(file, *path);
    gathered = Must(job.Run(), kPackOperation);
  }
  return gathered != nullptr ? Build(file, *gathered) : Build(file);
}

}  // namespace lenslog
