/*
 * Carries out the file access behind an open data file: placing, reading and writing records,
 * stamping the header, and opening and closing the key and memo files. What is open hangs on
 * open_, which is null while the file is closed, so most calls need an open file. Reads look in
 * the two memory aids before the file, and writes go to the file and then into the aids to keep
 * them in step. Stored bytes stay scrambled in the aids and are unscrambled in the record buffer.
 * A change journal, when there is one, wraps the files so that their writes pass through it.
 */
#include "engine/format/datafile.h"

#include <cstring>

#include "base/endian.h"
#include "base/errors.h"
#include "engine/format/descriptors.h"
#include "engine/format/file_names.h"
#include "engine/format/owner_key.h"

namespace lenslog {
bool HasMemo(const FileDecl& decl) { return (decl.attributes & kAttrMemo) != 0; }

MemoOptions MemoOptionsOf(const FileDecl& decl, uint16_t owner_key) {
  return {decl.memo_length, (decl.attributes & kAttrEncrypt) != 0, owner_key};
}

// The caller's header takes the new stamp before the write, and keeps it even when the write
// fails.
Status StampAndWrite(File& file, DataHeader& header, uint16_t owner_key, Clock& clock) {
  StampHeader(header, clock.Now());
  auto bytes = header.Encode(owner_key);
  Status s = file.Write(0, bytes.data(), bytes.size());
  return s.ok() ? s : Status::HaltingOnIo(s, file.path());
}

Result<ListedFile> ListDataFilePart(const std::string& path, FileKind kind, bool read_only) {
  OpenFileEntry entry{path, 0, kind};
  // Sharing and access mode are entered for the data file alone; for key and memo files read_only
  // has no effect.
  if (kind == FileKind::kFile) {
    entry.sharing = 'O';
    entry.read_only = read_only ? 'R' : ' ';
  }
  auto handle = AddOpenFile(std::move(entry));
  if (!handle.ok()) return handle.status();
  return ListedFile(*handle);
}

DataFile::DataFile(const FileDecl& decl, FileSystem& files, Clock& clock)
    : saved_values(decl.keys), decl_(decl), files_(files), clock_(clock) {
  // The open-files list must outlive every file control block, also the
  // global ones that close their files when the program ends.
  (void)OpenFilesList();
}
DataFile::~DataFile() { Close(); }

bool DataFile::read_only() const { return open_ != nullptr && open_->read_only; }
File& DataFile::file() { return *open_->file; }
void DataFile::WrapFiles(FileWrap wrap) {
  open_->file = wrap(std::move(open_->file));
  if (open_->memo != nullptr) open_->memo->WrapFile(wrap);
  for (auto& key : open_->keys) {
    if (key != nullptr) key->WrapFile(wrap);
  }
}
MemoFile* DataFile::memo() { return open_->memo.get(); }
// Counts open key files, not declared ones: it is 0 for a closed file and between CloseKeys and
// OpenKeys. Use decl().keys.size() for the declared number.
size_t DataFile::key_count() const { return open_ != nullptr ? open_->keys.size() : 0; }
KeyFile& DataFile::key(size_t index) { return *open_->keys[index]; }

Result<KeyFile*> DataFile::StatementKey(size_t index, std::string_view operation, bool open_if_closed) {
  const std::string text(operation);
  if (index >= decl_.keys.size()) return Status::Halting(ErrorCode::kInvalidRecordDeclaration, text);
  if (index >= key_count() && open_if_closed && is_open()) {
    // A failure that halts already names its place and passes through; another keeps its code and
    // is made to halt under the statement's name.
    if (Status s = OpenKeys(); !s.ok()) return s.halts() ? s : Status::Halting(s.code(), text);
  }
  // Reached with the key still closed when the caller did not ask for opening or the data file
  // itself is closed.
  if (index >= key_count()) return Status::Halting(ErrorCode::kFileNotOpen, text);
  return &key(index);
}

uint64_t DataFile::RecordPosition(uint32_t n) const {
  // Widened before multiplying, so large files do not overflow 32 bits. With record 1 at 600 and
  // length 45, record 3 starts at 690. n must be at least 1, as n - 1 wraps for 0.
  return uint64_t(header_.record1_offset) + uint64_t(n - 1) * header_.record_length;
}

Status DataFile::WriteHeader() { return StampAndWrite(*open_->file, header_, owner_key_, clock_); }

// A held record gives the full size; a read from the file may return less, which the callers have
// to check.
Result<size_t> DataFile::ReadRecordBytes(uint32_t n, size_t offset, uint8_t* out, size_t size) {
  if (const uint8_t* held = Held(n).bytes) {
    std::memcpy(out, held + offset, size);
    return size;
  }
  auto got = open_->file->Read(RecordPosition(n) + offset, out, size);
  if (!got.ok()) return FailedIo(got.status());
  return got;
}

Status DataFile::WriteRecordBytes(uint32_t n, const uint8_t* bytes, size_t size) {
  if (Status s = open_->file->Write(RecordPosition(n), bytes, size); !s.ok()) return FailedIo(s);
  // Held answers reads from these blocks before the file, so a block left out here would go on
  // serving the old record. The update follows the write so that a failed write leaves the blocks
  // alone.
  for (RecordBlock* block : {read_ahead_.get(), record_cache_.get()}) {
    if (block != nullptr) block->Update(n, 0, bytes, size);
  }
  return Status::Ok();
}

Result<std::array<uint8_t, kRecordPrefixSize>> DataFile::ReadPrefix(uint32_t n) {
  std::array<uint8_t, kRecordPrefixSize> bytes{};
  auto got = ReadRecordBytes(n, 0, bytes.data(), bytes.size());
  if (!got.ok()) return got.status();
  if (*got < bytes.size()) return Damaged("ERROR IN READ I/O", ErrorCode::kInvalidDataFile);
  return bytes;
}

DataFile::HeldRecords DataFile::Held(uint32_t n) const {
  for (const RecordBlock* block : {read_ahead_.get(), record_cache_.get()}) {
    // The count runs to the block's end: for record 7 in a block whose last is 10 it is 4.
    if (block != nullptr && block->Holds(n)) return {block->Bytes(n), block->last() - n + 1};
  }
  return {nullptr, 0};
}

Result<DataFile::StoredRecord> DataFile::ReadStored(uint32_t n) {
  // One read for the prefix and the data; a deleted record's data is unused.
  // A record a memory aid holds is taken from it without a copy between.
  const size_t length = kRecordPrefixSize + decl_.record_length;
  const uint8_t* bytes = Held(n).bytes;
  size_t got = length;
  if (bytes == nullptr) {
    // The buffer is shared by successive calls, so the pointer returned for one record is
    // overwritten by the next read that misses the aids.
    record_bytes_.resize(length);
    auto read = ReadRecordBytes(n, 0, record_bytes_.data(), length);
    if (!read.ok()) return read.status();
    got = *read;
    bytes = record_bytes_.data();
  }
  if (got < kRecordPrefixSize) return Damaged("ERROR IN READ I/O", ErrorCode::kInvalidDataFile);
  // Tested before the full length, so a deleted record at the file's end passes with its prefix
  // alone. A live one that is cut short fails below.
  if ((bytes[0] & kStatusDeleted) != 0) return StoredRecord{bytes, false};
  if (got < length) return Damaged("ERROR IN READ I/O", ErrorCode::kInvalidDataFile);
  return StoredRecord{bytes, true};
}

Result<bool> DataFile::ReadRecord(uint32_t n) {
  auto read = ReadStored(n);
  if (!read.ok()) return read.status();
  const StoredRecord stored = *read;
  // Copied for a deleted record too, whose prefix holds the link to the next one on the chain. The
  // record buffer and saved key values are then left as they were.
  std::memcpy(prefix.data(), stored.bytes, kRecordPrefixSize);
  if (!stored.live) return false;
  std::memcpy(record(), stored.bytes + kRecordPrefixSize, decl_.record_length);
  // Unscrambled in the record buffer, not in stored.bytes, which may point into a memory aid that
  // must keep the bytes as on disk. The key values are taken after this, from plain data.
  if (scrambles_records()) Scramble(record(), decl_.record_length, owner_key_);
  saved_values.Remember({record(), decl_.record_length}, key_count());
  return true;
}

Status DataFile::WriteRecordAt(uint32_t n) {
  // A separate buffer lets the data be scrambled without changing the record buffer, and lets
  // prefix and data go out in one write.
  std::vector<uint8_t> bytes(kRecordPrefixSize + decl_.record_length);
  std::memcpy(bytes.data(), prefix.data(), kRecordPrefixSize);
  std::memcpy(bytes.data() + kRecordPrefixSize, record(), decl_.record_length);
  if (scrambles_records()) {
    Scramble(bytes.data() + kRecordPrefixSize, decl_.record_length, owner_key_);
  }
  return WriteRecordBytes(n, bytes.data(), bytes.size());
}

Status DataFile::WritePrefixAt(uint32_t n) { return WriteRecordBytes(n, prefix.data(), prefix.size()); }

Status DataFile::ReadAhead(uint32_t n, bool forward) {
  if (read_ahead_ == nullptr || read_ahead_->Holds(n) || n < 1 || n > header_.slots) return Status::Ok();
  const uint32_t room = read_ahead_->room();
  // Going backward the block ends at n: with room 8, record 20 gives 13 to 20. When n is no more
  // than the room it starts at record 1, which also keeps the subtraction from wrapping.
  const uint32_t first = forward || n <= room ? (forward ? n : 1) : n - room + 1;
  Status s = read_ahead_->Fill(*open_->file, header_.record1_offset, first);
  return s.ok() ? s : FailedIo(s);
}

void DataFile::WillReadRecord(uint32_t n) {
  if (n >= 1 && n <= header_.slots) open_->file->WillRead(RecordPosition(n), kRecordPrefixSize + decl_.record_length);
}

Status DataFile::Commit() {
  Status s = open_->file->Sync();
  return s.ok() ? s : FailedIo(s);
}

Status DataFile::Damaged(std::string_view operation, ErrorCode code) const {
  return Status::Halting(code, std::string(path_.empty() ? operation : std::string_view(path_)));
}

Status DataFile::FailedIo(const Status& failure) const { return Status::HaltingOnIo(failure, path_); }

Status DataFile::Checkpoint() {
  if (open_ == nullptr || open_->journal == nullptr) return Status::Ok();
  return open_->journal->Checkpoint();
}

// Can be called on a closed file, as the destructor does after an earlier Close. The path, header
// copy and owner key are left in place. A failed journal close is dropped here, so a caller that
// must know of it runs Checkpoint first.
void DataFile::Close() {
  if (open_ != nullptr && open_->journal != nullptr) (void)open_->journal->Close();
  open_.reset();
  read_ahead_.reset();
  record_cache_.reset();
  ForgetCurrent();
  sequence = SequenceState();
}

// Asks owner_id on each call, so the key follows what the program supplies at that moment. Callers
// reading an open file use the stored owner_key_ instead.
uint16_t OwnerKeyOf(const FileDecl& decl) {
  if ((decl.attributes & kAttrOwner) == 0) return 0;
  return OwnerKey(decl.owner_id != nullptr ? decl.owner_id() : std::string_view());
}

Status DataFile::OpenKeyFiles(OpenParts& parts, const std::string& path) const {
  const FileDecl& decl = decl_;
  const OpenMode mode = parts.read_only ? OpenMode::kReadOnly : OpenMode::kReadWrite;
  // Starts after the keys already open, so a call with all of them open does nothing. keys and
  // key_entries grow together and share the declaration's index.
  for (size_t i = parts.keys.size(); i < decl.keys.size(); ++i) {
    const std::string key_path = KeyFilePath(path, int(i + 1));
    auto key = KeyFile::Open(files_, key_path, decl.keys[i], mode);
    // Folds a failed open and a failed listing into one result, so both take the same way out.
    auto key_listed = key.ok() ? ListDataFilePart(key_path, FileKind::kKey, parts.read_only)
                               : Result<ListedFile>(key.status());
    if (!key_listed.ok()) {
      // Closes the keys opened before this one as well, leaving none open rather than some.
      // key_count() therefore does not report a partial set.
      parts.keys.clear();
      parts.key_entries.clear();
      FailWith(key_listed.status());
      return key_listed.status();
    }
    // Wrapped before the key joins parts, so its later writes reach the journal under its own
    // number: key index 0 is logged as file 2, index 1 as file 3.
    if (parts.journal != nullptr) {
      (*key)->WrapFile([&](std::unique_ptr<File> f) { return parts.journal->Wrap(std::move(f), LoggedKeyFile(i)); });
    }
    parts.keys.push_back(std::move(*key));
    parts.key_entries.push_back(std::move(*key_listed));
  }
  return Status::Ok();
}

Status DataFile::OpenMemoFile(OpenParts& parts, const std::string& path, const DataHeader& h,
                                 uint16_t owner_key) const {
  const FileDecl& decl = decl_;
  const std::string memo_path = CompanionPath(path, ".MEM");
  // Compared before the memo file is touched, so a mismatch with the declaration fails without
  // opening or listing it.
  if (h.memo_length != decl.memo_length) return Status::Halting(ErrorCode::kInvalidRecordDeclaration, memo_path);
  const OpenMode mode = parts.read_only ? OpenMode::kReadOnly : OpenMode::kReadWrite;
  auto file = files_.Open(memo_path, mode);
  if (!file.ok()) {
    // A missing memo file gets its own code in place of the general one; other failures are passed
    // on unchanged.
    if (file.status().code() == ErrorCode::kFileNotFound) return Status::Error(FailWith(ErrorCode::kMemoFileNotFound));
    FailWith(file.status());
    return file.status();
  }
  auto listed = ListDataFilePart(memo_path, FileKind::kMemo, parts.read_only);
  if (!listed.ok()) {
    FailWith(listed.status());
    return listed.status();
  }
  parts.memo_entry = std::move(*listed);
  // Done before MemoFile::Open takes the file over, so the memo file works through the journal
  // from the start.
  if (parts.journal != nullptr) *file = parts.journal->Wrap(std::move(*file), kLoggedMemoFile);
  auto memo = MemoFile::Open(std::move(*file), MemoOptionsOf(decl, owner_key));
  if (!memo.ok()) {
    FailWith(memo.status());
    return memo.status();
  }
  parts.memo = std::move(*memo);
  return Status::Ok();
}

Status DataFile::CloseKeys() {
  // Runs while the key files are still open. If it fails they stay open and the walk is untouched.
  if (Status s = Checkpoint(); !s.ok()) return s;
  // The walk's copy of its leaf is of a file now closed: in the key files
  // opened next it finds its entry again.
  if (sequence.order == SequenceState::Order::kKey) sequence.key_changed = true;
  open_->keys.clear();
  open_->key_entries.clear();
  return Status::Ok();
}

// Works on the live parts: after CloseKeys the list is empty, so opening starts again at the first
// key.
Status DataFile::OpenKeys() { return OpenKeyFiles(*open_, path_); }

}  // namespace lenslog
