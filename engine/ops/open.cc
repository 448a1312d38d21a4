#include "engine/ops/must.h"
#include "engine/ops/open.h"

#include <memory>

#include "base/endian.h"
#include "base/errors.h"
#include "engine/format/descriptors.h"
#include "engine/format/file_names.h"
#include "engine/format/owner_key.h"
#include "engine/ops/pack.h"
#include "engine/ops/recovery.h"
#include "platform/files.h"
#include "platform/open_files.h"

namespace lenslog {
namespace {

// Bits of the attribute word that header and declaration must share.
constexpr uint16_t kComparedAttributes = kAttrMemo | kAttrOwner | kAttrEncrypt | kAttrReclaim;
constexpr uint16_t kScrambleAttributes = kAttrOwner | kAttrEncrypt;
constexpr uint8_t kComparedKeyFlags = kKeyDuplicates | kKeyUpperCase | kKeyKeepEmpty;

// The header of a new, empty file of the declaration.
DataHeader NewHeader(const FileDecl& decl) {
  DataHeader h;
  h.attributes = decl.attributes;
  h.keys = uint8_t(decl.keys.size());
  h.fields = uint16_t(decl.fields.size());
  h.pictures = uint16_t(decl.pictures.size());
  h.record_length = uint16_t(decl.record_length + kRecordPrefixSize);
  h.record1_offset = uint32_t(kHeaderSize + DescriptorAreaSize(decl));
  h.record_label = std::string(decl.record_label);
  h.memo_label = std::string(decl.memo_label);
  h.prefix = std::string(decl.prefix);
  h.extra = std::string(decl.extra);
  h.memo_length = HasMemo(decl) ? decl.memo_length : 0;
  return h;
}

// Reads and checks the header; its failures halt naming the file. Returns
// true when it carries the marker of an operation in progress, which it
// leaves in `header` for the repair.
Result<bool> ReadHeader(File& file, const FileDecl& decl, uint16_t owner_key, DataHeader& header) {
  std::array<uint8_t, kHeaderSize> raw{};
  auto got = file.Read(0, raw.data(), raw.size());
  if (!got.ok()) return Status::HaltingOnIo(got.status(), file.path());
  if (*got < kHeaderSize || raw[0] != 'V' || raw[1] != '3') return Status::Halting(ErrorCode::kInvalidDataFile, file.path());
  if (((GetU16(raw.data() + 2) ^ decl.attributes) & kScrambleAttributes) != 0) {
    return Status::Halting(ErrorCode::kInvalidRecordDeclaration, file.path());
  }
  if (!DataHeader::Decode(raw, owner_key, header)) return Status::Halting(ErrorCode::kInvalidDataFile, file.path());
  return ChangePending(header);
}

Status CheckAgainstDeclaration(const std::string& path, const DataHeader& h, const FileDecl& decl) {
  if (h.record_length != decl.record_length + kRecordPrefixSize || h.keys != decl.keys.size() ||
      ((h.attributes ^ decl.attributes) & kComparedAttributes) != 0) {
    return Status::Halting(ErrorCode::kInvalidRecordDeclaration, path);
  }
  return Status::Ok();
}

// Reads n bytes at `at`; a short read fails with code naming `name`.
Status ReadExactly(File& file, uint64_t at, uint8_t* buf, size_t n, const std::string& name, ErrorCode code) {
  auto got = file.Read(at, buf, n);
  if (!got.ok()) return Status::HaltingOnIo(got.status(), file.path());
  return *got < n ? Status::Halting(code, name) : Status::Ok();
}

// Checks each key descriptor against the declaration; returns the offset
// after the last. Its failures halt naming the key file.
Result<uint64_t> CheckKeyDescriptors(File& file, const std::string& path, const DataHeader& h,
                                     const FileDecl& decl, uint16_t owner_key) {
  uint64_t at = kHeaderSize + uint64_t(kFieldDescriptorSize) * h.fields;
  for (size_t i = 0; i < decl.keys.size(); ++i) {
    const KeyDecl& k = decl.keys[i];
    const std::string key_path = KeyFilePath(path, int(i + 1));
    uint8_t head[kKeyHeadSize];
    if (Status s = ReadExactly(file, at, head, sizeof head, key_path, ErrorCode::kInvalidKeyFile); !s.ok()) return s;
    if ((h.attributes & kAttrOwner) != 0) Scramble(head, sizeof head, owner_key);
    KeyHead stored = DecodeKeyHead(head);
    at += kKeyHeadSize;
    for (unsigned c = 0; c < stored.components; ++c) {
      uint8_t component[kKeyComponentSize];
      if (Status s = ReadExactly(file, at, component, sizeof component, key_path, ErrorCode::kInvalidKeyFile); !s.ok()) {
        return s;
      }
      at += kKeyComponentSize;
    }
    if (stored.length != k.length() || ((stored.flags ^ k.flags) & kComparedKeyFlags) != 0) {
      return Status::Halting(ErrorCode::kInvalidKeyDeclaration, key_path);
    }
  }
  return at;
}

}  // namespace

// CREATE's files: the returned code is CREATE's own failure, or none for
// the OPEN that follows; a failure to hand back is a Status it halts on.
Result<ErrorCode> MakeFiles(DataFile& df) {
  const FileDecl& decl = df.decl();
  ClearError();
  auto path = DataFilePath(decl.dos_name);
  if (!path.ok()) return FailWith(path.status().code());
  if ((decl.attributes & kAttrCreate) == 0) return FailWith(ErrorCode::kNoCreateAttribute);
  if (df.files().Exists(CompanionPath(*path, ".LOG"))) return Status::Error(ErrorCode::kLogoutAlreadyActive);
  if (df.is_open()) df.Close();
  df.path_ = *path;
  df.owner_key_ = OwnerKeyOf(decl);
  {
    auto file = df.files().Create(*path);
    if (!file.ok()) return FailWith(file.status());
    df.header_ = NewHeader(decl);
    if (Status s = StampAndWrite(**file, df.header_, df.owner_key_, df.clock()); !s.ok()) return s;
    std::vector<uint8_t> descriptors = EncodeDescriptors(decl, df.owner_key_);
    Status s = (*file)->Write(kHeaderSize, descriptors.data(), descriptors.size());
    if (s.ok()) s = (*file)->Sync();
    if (!s.ok()) return Status::HaltingOnIo(s, *path);
    for (size_t i = 0; i < decl.keys.size(); ++i) {
      if (!KeyFile::Create(df.files(), KeyFilePath(*path, int(i + 1)), decl.keys[i]).ok()) {
        return Status::Error(ErrorCode::kInvalidFilename);
      }
    }
  }  // the data file closes here
  if (HasMemo(decl)) {
    const std::string memo_path = CompanionPath(*path, ".MEM");
    auto file = df.files().Create(memo_path);
    if (!file.ok() || !MemoFile::Create(std::move(*file), MemoOptionsOf(decl, df.owner_key_)).ok()) {
      return Status::Halting(ErrorCode::kInvalidFilename, memo_path);
    }
  }
  return ErrorCode::kNone;
}

// OPEN's work into `parts`, which the statement owns so that a file it
// halts on is still in the open-files list of the halt report. The returned
// code is OPEN's; a failure to hand back is a Status it halts on.
Result<ErrorCode> OpenFile(DataFile& df, bool with_keys, std::unique_ptr<DataFile::OpenParts>& parts) {
  const FileDecl& decl = df.decl();
  ClearError();
  if (df.is_open()) return FailWith(ErrorCode::kFileAlreadyOpen);
  auto path = DataFilePath(decl.dos_name);
  if (!path.ok()) {
    if (path.status().code() == ErrorCode::kInvalidFileExtension) return Status::Error(ErrorCode::kInvalidFileExtension);
    return FailWith(path.status());
  }
  df.path_ = *path;
  df.owner_key_ = OwnerKeyOf(decl);

  // A path this program lists already is refused before the lock would
  // refuse it as another program's.
  if (IsFileListed(*path)) return FailWith(ErrorCode::kFileAlreadyOpen);
  // A pack that finished its work files but not its swap is completed first.
  if (Status s = CompleteInterruptedPack(df.files(), *path, decl.keys.size(), df.owner_key_); !s.ok()) return FailWith(s);
  auto file = df.files().Open(*path, OpenMode::kReadWrite);
  if (!file.ok()) {
    file = df.files().Open(*path, OpenMode::kReadOnly);
    if (!file.ok()) return FailWith(file.status());
    parts->read_only = true;
  }
  parts->file = std::move(*file);
  // Changes a stopped writer logged are made whole before anything is read.
  if (!parts->read_only) {
    if (Status s = ReplayChangeLog(df.files(), *parts->file, *path, decl.keys.size(), HasMemo(decl)); !s.ok()) return s;
    parts->journal = std::make_unique<ChangeJournal>(df.files(), *path, df.change_log_size_);
    parts->file = parts->journal->Wrap(std::move(parts->file), kLoggedDataFile);
  }
  auto listed = ListDataFilePart(*path, FileKind::kFile, parts->read_only);
  if (!listed.ok()) return FailWith(listed.status());
  parts->entry = std::move(*listed);

  DataHeader h;
  Result<bool> interrupted = ReadHeader(*parts->file, decl, df.owner_key_, h);
  if (!interrupted.ok()) return interrupted.status();
  bool rewrite = false;
  if ((h.attributes & kAttrRefused) != 0) return FailWith(ErrorCode::kDataFileMismatch);
  if (Status s = CheckAgainstDeclaration(*path, h, decl); !s.ok()) return s;
  const DataHeader as_stored = h;
  ClearPending(h);  // the marker belongs to the file, never to the copy in memory
  df.header_ = h;
  df.Close();  // resets the run-time state; nothing is open yet

  auto size = parts->file->Size();
  if (!size.ok()) return Status::HaltingOnIo(size.status(), *path);
  if (*size < kHeaderSize + uint64_t(kFieldDescriptorSize) * h.fields) {
    return Status::Halting(ErrorCode::kInvalidRecordDeclaration, *path);
  }

  if (HasMemo(decl)) {
    if (Status s = df.OpenMemoFile(*parts, *path, h, df.owner_key_); !s.ok()) {
      if (s.halts()) return s;
      return s.code();
    }
  }

  // Records never start inside the descriptors: a damaged record 1 offset
  // would have ADD write records over the header.
  Result<uint64_t> descriptors_end = CheckKeyDescriptors(*parts->file, *path, h, decl, df.owner_key_);
  if (!descriptors_end.ok()) return descriptors_end.status();
  if (*descriptors_end > h.record1_offset) return Status::Halting(ErrorCode::kInvalidDataFile, *path);
  // An operation was interrupted: the records and the memo chains are
  // repaired and the key files deleted, so that they are built again.
  if (interrupted.value() && !parts->read_only) {
    h = as_stored;
    Status s = RepairInterrupted(df.files(), df.clock(), *parts->file, h, parts->memo.get(), *path, decl.keys.size(),
                                 df.owner_key_);
    if (!s.ok()) return Status::HaltingOnIo(s, *path);
    df.header_ = h;
  }
  if (with_keys) {
    if (Status s = df.OpenKeyFiles(*parts, *path); !s.ok()) {
      if (s.halts()) return s;
      return s.code();
    }
  }

  const bool read_only = parts->read_only;
  df.open_ = std::move(parts);
  df.saved_values.Reset();
  if (read_only) return FailWith(ErrorCode::kFileOpenedReadOnly);
  if (((h.attributes ^ decl.attributes) & kAttrCreate) != 0) {
    df.header_.attributes =
        uint16_t((h.attributes & ~kAttrCreate) | (decl.attributes & kAttrCreate));
    rewrite = true;
  }
  if (rewrite) {
    if (Status s = df.WriteHeader(); !s.ok()) return s;
  }
  return LastError();
}

ErrorCode OpenStatement(DataFile& df, bool with_keys) {
  auto parts = std::make_unique<DataFile::OpenParts>();
  return Must(OpenFile(df, with_keys, parts), "ERROR IN OPEN");
}

ErrorCode Create(DataFile& df) {
  const ErrorCode made = Must(MakeFiles(df), "ERROR IN CREATE");
  return made != ErrorCode::kNone ? made : Open(df);
}

ErrorCode Open(DataFile& df) { return OpenStatement(df, true); }
ErrorCode OpenWithoutKeys(DataFile& df) { return OpenStatement(df, false); }

Status OpenIfClosed(DataFile& file) {
  if (file.is_open()) return Status::Ok();
  ErrorCode code = Open(file);
  return code != ErrorCode::kNone && code != ErrorCode::kFileOpenedReadOnly ? Status::Error(code) : Status::Ok();
}

}  // namespace lenslog
