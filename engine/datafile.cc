/*
 * Creates, opens and closes a data file with its memo and key files, and moves records between
 * disk and the record buffer. Creating writes the header, the descriptors and empty companion
 * files, then goes through the same open path as an existing file. Opening collects its handles in
 * a local OpenParts and gives them to the DataFile near the end, so an early return leaves it
 * closed. Record reads try two memory blocks before the disk; record writes go to disk and then
 * refresh both blocks. Failures either come back as a recorded code or halt.
 */
#include "engine/datafile.h"

#include <cstring>

#include "base/endian.h"
#include "base/errors.h"
#include "engine/descriptors.h"
#include "engine/file_names.h"
#include "engine/owner_key.h"
#include "engine/pack.h"
#include "engine/recovery.h"
#include "platform/clock.h"
#include "runtime/halt.h"

namespace lenslog {
namespace {


// Bits of the attribute word that header and declaration must share.
constexpr uint16_t kComparedAttributes = kAttrMemo | kAttrOwner | kAttrEncrypt | kAttrReclaim;
// ReadHeader compares these bits on the raw attribute word, before it decodes the header with the
// owner key.
constexpr uint16_t kScrambleAttributes = kAttrOwner | kAttrEncrypt;
constexpr uint8_t kComparedKeyFlags = kKeyDuplicates | kKeyUpperCase | kKeyKeepEmpty;

ErrorCode Fail(ErrorCode code) {
  SetError(code);
  return code;
}

ErrorCode Fail(const Status& status) {
  SetError(status);
  return status.code();
}

bool HasMemo(const FileDecl& decl) { return (decl.attributes & kAttrMemo) != 0; }

MemoOptions MemoOptionsOf(const FileDecl& decl, uint16_t owner_key) {
  return {decl.memo_length, (decl.attributes & kAttrEncrypt) != 0, owner_key};
}

// The header of a new, empty file of the declaration.
DataHeader NewHeader(const FileDecl& decl) {
  DataHeader h;
  h.attributes = decl.attributes;
  h.keys = uint8_t(decl.keys.size());
  h.fields = uint16_t(decl.fields.size());
  h.pictures = uint16_t(decl.pictures.size());
  // The stored length includes the prefix, so it is the distance from one record to the next, as
  // RecordPosition uses it.
  h.record_length = uint16_t(decl.record_length + kRecordPrefixSize);
  h.record1_offset = uint32_t(kHeaderSize + DescriptorAreaSize(decl));
  h.record_label = std::string(decl.record_label);
  h.memo_label = std::string(decl.memo_label);
  h.prefix = std::string(decl.prefix);
  h.extra = std::string(decl.extra);
  h.memo_length = HasMemo(decl) ? decl.memo_length : 0;
  return h;
}

// The header is stamped in the caller's copy before encoding, so memory and disk carry the same
// stamp.
void StampAndWrite(File& file, DataHeader& header, uint16_t owner_key) {
  StampHeader(header, CurrentClock().Now());
  auto bytes = header.Encode(owner_key);
  if (Status s = file.Write(0, bytes.data(), bytes.size()); !s.ok()) {
    HaltOnIoError(file.path(), s);
  }
}

// Only data files get a sharing and a read-only letter; for key and memo files read_only has no
// effect.
Result<ListedFile> List(const std::string& path, FileKind kind, bool read_only) {
  OpenFileEntry entry{path, 0, kind};
  if (kind == FileKind::kFile) {
    entry.sharing = 'O';
    entry.read_only = read_only ? 'R' : ' ';
  }
  auto handle = AddOpenFile(std::move(entry));
  if (!handle.ok()) return handle.status();
  return ListedFile(*handle);
}

}  // namespace

// Lives only while the file is open; a null open_ means closed. Entry i of key_entries belongs to
// key i, so both vectors grow and shrink together. Members are destroyed in reverse order, so each
// list entry goes before the file it names.
struct DataFile::OpenParts {
  std::unique_ptr<File> file;
  ListedFile entry;
  bool read_only = false;
  std::unique_ptr<MemoFile> memo;
  ListedFile memo_entry;
  std::vector<std::unique_ptr<KeyFile>> keys;
  std::vector<ListedFile> key_entries;
};

DataFile::DataFile(const FileDecl& decl) : saved_values(decl.keys), decl_(decl) {
  // The open-files list must outlive every file control block, also the
  // global ones that close their files when the program ends.
  (void)OpenFilesList();
}
// Defined here because open_ can be destroyed only where OpenParts is a complete type.
DataFile::~DataFile() = default;

// This and key_count() also answer for a closed file; file(), memo() and key() dereference open_
// and need an open one.
bool DataFile::read_only() const { return open_ != nullptr && open_->read_only; }
File& DataFile::file() { return *open_->file; }
// Ownership of the data file passes through wrap and back. Only files open at the time of the call
// are covered, not key files that OpenKeys opens later.
void DataFile::WrapFiles(FileWrap wrap) {
  open_->file = wrap(std::move(open_->file));
  if (open_->memo != nullptr) open_->memo->WrapFile(wrap);
  for (auto& key : open_->keys) {
    if (key != nullptr) key->WrapFile(wrap);
  }
}
MemoFile* DataFile::memo() { return open_->memo.get(); }
size_t DataFile::key_count() const { return open_ != nullptr ? open_->keys.size() : 0; }
KeyFile& DataFile::key(size_t index) { return *open_->keys[index]; }

// Finds a key for a statement or halts under the statement's name. An undeclared index is told
// apart from a declared key whose file is closed.
KeyFile& DataFile::StatementKey(size_t index, std::string_view operation, bool open_if_closed) {
  if (index >= decl_.keys.size()) Halt(operation, ErrorCode::kInvalidRecordDeclaration);
  // After OpenWithoutKeys or CloseKeys the count is 0 although keys are declared, so even index 0
  // comes here and has the key files opened on demand.
  if (index >= key_count() && open_if_closed && is_open()) {
    if (ErrorCode code = OpenKeys(); code != ErrorCode::kNone) Halt(operation, code);
  }
  if (index >= key_count()) Halt(operation, ErrorCode::kFileNotOpen);
  return key(index);
}

// Records count from 1: with record 1 at 512 and a length of 100, record 3 is at 512 + 2 * 100 =
// 712. n must not be 0, because n - 1 is taken in 32 bits before widening.
uint64_t DataFile::RecordPosition(uint32_t n) const {
  return uint64_t(header_.record1_offset) + uint64_t(n - 1) * header_.record_length;
}

void DataFile::WriteHeader() { StampAndWrite(*open_->file, header_, owner_key_); }

// Returns the bytes obtained: the full size from a memory block, possibly fewer from disk at the
// end of the file, which callers must check. The bytes are in stored form, still scrambled where
// the file is. The range must stay inside one record.
size_t DataFile::ReadRecordBytes(uint32_t n, size_t offset, uint8_t* out, size_t size) {
  if (const uint8_t* held = Held(n).bytes) {
    std::memcpy(out, held + offset, size);
    return size;
  }
  auto got = open_->file->Read(RecordPosition(n) + offset, out, size);
  if (!got.ok()) HaltOnIo(got.status());
  return *got;
}

// Writes from the start of the record, size being the whole record or just the prefix. The blocks
// are updated after the disk write; without that, Held would go on serving the old bytes.
void DataFile::WriteRecordBytes(uint32_t n, const uint8_t* bytes, size_t size) {
  if (Status s = open_->file->Write(RecordPosition(n), bytes, size); !s.ok()) HaltOnIo(s);
  for (RecordBlock* block : {read_ahead.get(), record_cache.get()}) {
    if (block != nullptr) block->Update(n, 0, bytes, size);
  }
}

std::array<uint8_t, kRecordPrefixSize> DataFile::ReadPrefix(uint32_t n) {
  std::array<uint8_t, kRecordPrefixSize> bytes{};
  if (ReadRecordBytes(n, 0, bytes.data(), bytes.size()) < bytes.size()) {
    HaltWith("ERROR IN READ I/O", ErrorCode::kInvalidDataFile);
  }
  return bytes;
}

// The read-ahead block is asked before the cache. The second value counts the records from n to
// the block's end: for n = 12 and a last record of 20 it is 9.
DataFile::HeldRecords DataFile::Held(uint32_t n) const {
  for (const RecordBlock* block : {read_ahead.get(), record_cache.get()}) {
    if (block != nullptr && block->Holds(n)) return {block->Bytes(n), block->last() - n + 1};
  }
  return {nullptr, 0};
}

// The result points into record_bytes_ or a memory block, so it must be used before the next read
// or refill.
DataFile::StoredRecord DataFile::ReadStored(uint32_t n) {
  // One read for the prefix and the data; a deleted record's data is unused.
  // A record a memory aid holds is taken from it without a copy between.
  const size_t length = kRecordPrefixSize + decl_.record_length;
  const uint8_t* bytes = Held(n).bytes;
  size_t got = length;
  if (bytes == nullptr) {
    record_bytes_.resize(length);
    got = ReadRecordBytes(n, 0, record_bytes_.data(), length);
    bytes = record_bytes_.data();
  }
  // The status byte can be tested only once the prefix is there. A deleted record may then be cut
  // short in its data, while a live one must be complete.
  if (got < kRecordPrefixSize) HaltWith("ERROR IN READ I/O", ErrorCode::kInvalidDataFile);
  if ((bytes[0] & kStatusDeleted) != 0) return {bytes, false};
  if (got < length) HaltWith("ERROR IN READ I/O", ErrorCode::kInvalidDataFile);
  return {bytes, true};
}

// On false only the prefix has changed: the record buffer and saved_values still belong to the
// record read before.
bool DataFile::ReadRecord(uint32_t n) {
  const StoredRecord stored = ReadStored(n);
  std::memcpy(prefix.data(), stored.bytes, kRecordPrefixSize);
  if (!stored.live) return false;
  std::memcpy(record(), stored.bytes + kRecordPrefixSize, decl_.record_length);
  // Unscrambles the copy in the record buffer, so a memory block keeps the stored form that
  // WriteRecordBytes also puts there.
  if (scrambles_records()) Scramble(record(), decl_.record_length, owner_key_);
  // Must follow the unscrambling, so that the remembered values come from plain data. With the key
  // files closed the count passed is 0.
  saved_values.Remember({record(), decl_.record_length}, key_count());
  return true;
}

// Scrambles a temporary copy, so the record buffer stays readable after the write. The prefix is
// left plain, which lets ReadStored test the deleted bit directly.
void DataFile::WriteRecordAt(uint32_t n) {
  std::vector<uint8_t> bytes(kRecordPrefixSize + decl_.record_length);
  std::memcpy(bytes.data(), prefix.data(), kRecordPrefixSize);
  std::memcpy(bytes.data() + kRecordPrefixSize, record(), decl_.record_length);
  if (scrambles_records()) {
    Scramble(bytes.data() + kRecordPrefixSize, decl_.record_length, owner_key_);
  }
  WriteRecordBytes(n, bytes.data(), bytes.size());
}

void DataFile::WritePrefixAt(uint32_t n) { WriteRecordBytes(n, prefix.data(), prefix.size()); }

void DataFile::ReadAhead(uint32_t n, bool forward) {
  if (read_ahead == nullptr || read_ahead->Holds(n) || n < 1 || n > header_.slots) return;
  const uint32_t room = read_ahead->room();
  // Reading forward, the block starts at n; backward, it ends at n. With room for 10, n = 25 gives
  // 25 forward and 16 backward, and n = 7 backward gives 1, as there are too few records before
  // it.
  const uint32_t first = forward || n <= room ? (forward ? n : 1) : n - room + 1;
  Status s = read_ahead->Fill(*open_->file, header_.record1_offset, first);
  if (!s.ok()) HaltOnIo(s);
}

// Syncs the data file alone; the header in memory is not written, and memo and key files are not
// touched.
void DataFile::Commit() {
  if (Status s = open_->file->Sync(); !s.ok()) HaltOnIo(s);
}

// Halts under the file's path once one is known, else under the operation's text.
void DataFile::HaltWith(std::string_view operation, ErrorCode code) const {
  Halt(path_.empty() ? operation : std::string_view(path_), code);
}

void DataFile::HaltOnIo(const Status& failure) const { HaltOnIoError(path_, failure); }

// The memory blocks go with the files, since their bytes would be stale for the next file opened.
// header_, path_ and owner_key_ stay, and OpenFile relies on that: it sets them before it calls
// this.
void DataFile::Close() {
  open_.reset();
  read_ahead.reset();
  record_cache.reset();
  current = 0;
  current_valid = false;
  sequence = SequenceState();
}

// Until the data file exists most failures return a code; once it has been created, failures in
// the remaining steps halt. The result is that of the final Open.
ErrorCode Create(DataFile& df) {
  const FileDecl& decl = df.decl();
  ClearError();
  auto path = DataFilePath(decl.dos_name);
  if (!path.ok()) return Fail(path.status().code());
  if ((decl.attributes & kAttrCreate) == 0) return Fail(ErrorCode::kNoCreateAttribute);
  if (Files().Exists(CompanionPath(*path, ".LOG"))) Halt("ERROR IN CREATE", ErrorCode::kLogoutAlreadyActive);
  // Releases the handles of the earlier files before path_ changes and new files are created.
  if (df.is_open()) df.Close();
  df.path_ = *path;
  df.owner_key_ = OwnerKeyOf(decl);
  {
    auto file = Files().Create(*path);
    if (!file.ok()) return Fail(file.status());
    df.header_ = NewHeader(decl);
    StampAndWrite(**file, df.header_, df.owner_key_);
    std::vector<uint8_t> descriptors = EncodeDescriptors(decl, df.owner_key_);
    // The descriptors go directly behind the header, where CheckKeyDescriptors starts from when it
    // reads them back.
    Status s = (*file)->Write(kHeaderSize, descriptors.data(), descriptors.size());
    if (s.ok()) s = (*file)->Sync();
    if (!s.ok()) HaltOnIoError(*path, s);
    for (size_t i = 0; i < decl.keys.size(); ++i) {
      // Key files are numbered from 1, the declared keys from 0.
      if (!KeyFile::Create(Files(), KeyFilePath(*path, int(i + 1)), decl.keys[i]).ok()) {
        Halt("ERROR IN CREATE", ErrorCode::kInvalidFilename);
      }
    }
  }  // the data file closes here
  if (HasMemo(decl)) {
    const std::string memo_path = CompanionPath(*path, ".MEM");
    auto file = Files().Create(memo_path);
    if (!file.ok()) Halt(memo_path, ErrorCode::kInvalidFilename);
    if (!MemoFile::Create(std::move(*file), MemoOptionsOf(decl, df.owner_key_)).ok()) {
      Halt(memo_path, ErrorCode::kInvalidFilename);
    }
  }
  return Open(df);
}

namespace {

// Reads and checks the header (the file is listed, so halts name it).
// Returns true when it carries the marker of an operation in progress, which
// it leaves in `header` for the repair.
bool ReadHeader(File& file, const FileDecl& decl, uint16_t owner_key, DataHeader& header) {
  std::array<uint8_t, kHeaderSize> raw{};
  auto got = file.Read(0, raw.data(), raw.size());
  if (!got.ok()) HaltOnIoError(file.path(), got.status());
  if (*got < kHeaderSize || raw[0] != 'V' || raw[1] != '3') Halt(file.path(), ErrorCode::kInvalidDataFile);
  // Has to come before Decode: with a disagreement about owner or encryption the key may not fit,
  // and the halt would blame a damaged file instead of the declaration.
  if (((GetU16(raw.data() + 2) ^ decl.attributes) & kScrambleAttributes) != 0) {
    Halt(file.path(), ErrorCode::kInvalidRecordDeclaration);
  }
  if (!DataHeader::Decode(raw, owner_key, header)) Halt(file.path(), ErrorCode::kInvalidDataFile);
  return ChangePending(header);
}

// The XOR leaves the attribute bits that differ and the mask drops those allowed to, such as the
// create bit, which OpenFile adjusts later. The declared record length lacks the prefix, so it is
// added before comparing.
void CheckAgainstDeclaration(const std::string& path, const DataHeader& h, const FileDecl& decl) {
  if (h.record_length != decl.record_length + kRecordPrefixSize || h.keys != decl.keys.size() ||
      ((h.attributes ^ decl.attributes) & kComparedAttributes) != 0) {
    Halt(path, ErrorCode::kInvalidRecordDeclaration);
  }
}

// A failed read halts under the file actually read, a short one under the given name and code.
// That way a truncated key descriptor is reported against its key file, though the bytes are in
// the data file.
void ReadExactly(File& file, uint64_t at, uint8_t* buf, size_t n, const std::string& name,
                 ErrorCode code) {
  auto got = file.Read(at, buf, n);
  if (!got.ok()) HaltOnIoError(file.path(), got.status());
  if (*got < n) Halt(name, code);
}

// Checks each key descriptor against the declaration; returns the offset
// after the last.
uint64_t CheckKeyDescriptors(File& file, const std::string& path, const DataHeader& h,
                         const FileDecl& decl, uint16_t owner_key) {
  // Key descriptors come after the field descriptors, which are skipped by the count in the file's
  // header.
  uint64_t at = kHeaderSize + uint64_t(kFieldDescriptorSize) * h.fields;
  for (size_t i = 0; i < decl.keys.size(); ++i) {
    const KeyDecl& k = decl.keys[i];
    const std::string key_path = KeyFilePath(path, int(i + 1));
    uint8_t head[kKeyHeadSize];
    ReadExactly(file, at, head, sizeof head, key_path, ErrorCode::kInvalidKeyFile);
    // Must precede DecodeKeyHead, since the component count in the head decides where the next
    // key's head starts.
    if ((h.attributes & kAttrOwner) != 0) Scramble(head, sizeof head, owner_key);
    KeyHead stored = DecodeKeyHead(head);
    at += kKeyHeadSize;
    // Components are read only to prove that they are present; their contents are not compared.
    for (unsigned c = 0; c < stored.components; ++c) {
      uint8_t component[kKeyComponentSize];
      ReadExactly(file, at, component, sizeof component, key_path, ErrorCode::kInvalidKeyFile);
      at += kKeyComponentSize;
    }
    if (stored.length != k.length() || ((stored.flags ^ k.flags) & kComparedKeyFlags) != 0) {
      Halt(key_path, ErrorCode::kInvalidKeyDeclaration);
    }
  }
  return at;
}

}  // namespace

// Gives 0 without the owner attribute. Otherwise owner_id is called anew on each use, and the
// caller keeps the result in owner_key_.
uint16_t OwnerKeyOf(const FileDecl& decl) {
  if ((decl.attributes & kAttrOwner) == 0) return 0;
  return OwnerKey(decl.owner_id != nullptr ? decl.owner_id() : std::string_view());
}

ErrorCode Open(DataFile& df) { return OpenFile(df, true); }
ErrorCode OpenWithoutKeys(DataFile& df) { return OpenFile(df, false); }

// Starts after the keys already open, so a call with all of them open does nothing. A failure
// closes the earlier ones too: either every declared key is open or none is, which StatementKey
// counts on.
ErrorCode DataFile::OpenKeyFiles(OpenParts& parts, const std::string& path, const FileDecl& decl) {
  const OpenMode mode = parts.read_only ? OpenMode::kReadOnly : OpenMode::kReadWrite;
  for (size_t i = parts.keys.size(); i < decl.keys.size(); ++i) {
    const std::string key_path = KeyFilePath(path, int(i + 1));
    auto key = KeyFile::Open(Files(), key_path, decl.keys[i], mode);
    // A failed open is carried over as a failed listing, so the one check below covers both steps.
    auto key_listed = key.ok() ? List(key_path, FileKind::kKey, parts.read_only)
                               : Result<ListedFile>(key.status());
    if (!key_listed.ok()) {
      parts.keys.clear();
      parts.key_entries.clear();
      return Fail(key_listed.status());
    }
    parts.keys.push_back(std::move(*key));
    parts.key_entries.push_back(std::move(*key_listed));
  }
  return ErrorCode::kNone;
}

ErrorCode DataFile::OpenMemoFile(OpenParts& parts, const std::string& path, const FileDecl& decl,
                                const DataHeader& h, uint16_t owner_key) {
  const std::string memo_path = CompanionPath(path, ".MEM");
  // Compared here and not with the other header fields, so that the halt names the memo file.
  if (h.memo_length != decl.memo_length) Halt(memo_path, ErrorCode::kInvalidRecordDeclaration);
  const OpenMode mode = parts.read_only ? OpenMode::kReadOnly : OpenMode::kReadWrite;
  auto file = Files().Open(memo_path, mode);
  if (!file.ok()) {
    // A missing memo file gets its own code, so the caller can tell it from a missing data file.
    if (file.status().code() == ErrorCode::kFileNotFound) return Fail(ErrorCode::kMemoFileNotFound);
    return Fail(file.status());
  }
  auto listed = List(memo_path, FileKind::kMemo, parts.read_only);
  if (!listed.ok()) return Fail(listed.status());
  parts.memo_entry = std::move(*listed);
  auto memo = MemoFile::Open(std::move(*file), MemoOptionsOf(decl, owner_key));
  if (!memo.ok()) return Fail(memo.status());
  parts.memo = std::move(*memo);
  return ErrorCode::kNone;
}

void DataFile::CloseKeys() {
  // The walk's copy of its leaf is of a file now closed: in the key files
  // opened next it finds its entry again.
  if (sequence.order == SequenceState::Order::kKey) sequence.key_changed = true;
  // Only the key files close; the data and memo files stay open, and OpenKeys can bring the keys
  // back.
  open_->keys.clear();
  open_->key_entries.clear();
}

ErrorCode DataFile::OpenKeys() { return OpenKeyFiles(*open_, path_, decl_); }

// The order matters: the header is checked before anything depends on it, the memo file is opened
// before the repair that uses it, and the key files come last because the repair deletes them.
ErrorCode OpenFile(DataFile& df, bool with_keys) {
  const FileDecl& decl = df.decl();
  ClearError();
  if (df.is_open()) return Fail(ErrorCode::kFileAlreadyOpen);
  auto path = DataFilePath(decl.dos_name);
  if (!path.ok()) {
    if (path.status().code() == ErrorCode::kInvalidFileExtension) Halt("ERROR IN OPEN", ErrorCode::kInvalidFileExtension);
    return Fail(path.status());
  }
  df.path_ = *path;
  df.owner_key_ = OwnerKeyOf(decl);

  // A path this program lists already is refused before the lock would
  // refuse it as another program's.
  if (IsFileListed(*path)) return Fail(ErrorCode::kFileAlreadyOpen);
  // A pack that finished its work files but not its swap is completed first.
  if (Status s = CompleteInterruptedPack(*path, decl.keys.size(), df.owner_key_); !s.ok()) return Fail(s);
  auto parts = std::make_unique<DataFile::OpenParts>();
  // Whatever the reason writing was refused, a read-only open is tried next, and only the status
  // of that second try is reported.
  auto file = Files().Open(*path, OpenMode::kReadWrite);
  if (!file.ok()) {
    file = Files().Open(*path, OpenMode::kReadOnly);
    if (!file.ok()) return Fail(file.status());
    parts->read_only = true;
  }
  parts->file = std::move(*file);
  auto listed = List(*path, FileKind::kFile, parts->read_only);
  if (!listed.ok()) return Fail(listed.status());
  parts->entry = std::move(*listed);

  DataHeader h;
  const bool interrupted = ReadHeader(*parts->file, decl, df.owner_key_, h);
  bool rewrite = false;
  if ((h.attributes & kAttrRefused) != 0) return Fail(ErrorCode::kDataFileMismatch);
  CheckAgainstDeclaration(*path, h, decl);
  // The repair needs the marker that the next line clears from h, so the header is kept here as it
  // was read.
  const DataHeader as_stored = h;
  ClearPending(h);  // the marker belongs to the file, never to the copy in memory
  df.header_ = h;
  df.Close();  // resets the run-time state; nothing is open yet

  auto size = parts->file->Size();
  if (!size.ok()) HaltOnIoError(*path, size.status());
  // The field count comes from the file itself, so it is held against the file's size before the
  // descriptors are read.
  if (*size < kHeaderSize + uint64_t(kFieldDescriptorSize) * h.fields) {
    Halt(*path, ErrorCode::kInvalidRecordDeclaration);
  }

  if (HasMemo(decl)) {
    if (ErrorCode code = DataFile::OpenMemoFile(*parts, *path, decl, h, df.owner_key_); code != ErrorCode::kNone) {
      return code;
    }
  }

  // Records never start inside the descriptors: a damaged record 1 offset
  // would have ADD write records over the header.
  if (CheckKeyDescriptors(*parts->file, *path, h, decl, df.owner_key_) > h.record1_offset) {
    Halt(*path, ErrorCode::kInvalidDataFile);
  }
  // An operation was interrupted: the records and the memo chains are
  // repaired and the key files deleted, so that they are built again.
  if (interrupted && !parts->read_only) {
    // The repair works on the header with its marker, and its outcome replaces the copy stored
    // above. A read-only file skips this, so its marker stays on disk.
    h = as_stored;
    Status s = RepairInterrupted(*parts->file, h, parts->memo.get(), *path, decl.keys.size(), df.owner_key_);
    if (!s.ok()) HaltOnIoError(*path, s);
    df.header_ = h;
  }
  if (with_keys) {
    if (ErrorCode code = DataFile::OpenKeyFiles(*parts, *path, decl); code != ErrorCode::kNone) return code;
  }

  const bool read_only = parts->read_only;
  // From here the DataFile owns the files; any return before this point drops parts and leaves it
  // closed.
  df.open_ = std::move(parts);
  df.saved_values.Reset();
  // The file is open and usable for reading despite the error code. Returning here also keeps the
  // header write below away from a read-only file.
  if (read_only) return Fail(ErrorCode::kFileOpenedReadOnly);
  if (((h.attributes ^ decl.attributes) & kAttrCreate) != 0) {
    // Takes the create bit from the declaration and all other bits from the file.
    df.header_.attributes =
        uint16_t((h.attributes & ~kAttrCreate) | (decl.attributes & kAttrCreate));
    rewrite = true;
  }
  if (rewrite) df.WriteHeader();
  // ClearError ran at the start, so this is an error only if a step on the way recorded one.
  return LastError();
}

// An open file is left as it is, and one that could be opened only for reading is accepted.
void OpenOrHalt(DataFile& file, std::string_view operation) {
  if (file.is_open()) return;
  ErrorCode code = Open(file);
  if (code != ErrorCode::kNone && code != ErrorCode::kFileOpenedReadOnly) Halt(operation, code);
}

}  // namespace lenslog
