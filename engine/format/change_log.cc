/*
 * Packs the writes of one change into a record guarded by a checksum, adds it to a log file of
 * preset size, and reads such a log back into changes. Create lays out header and zeros without a
 * sync; Append writes at end_, syncs, and moves end_ and next_sequence_ on after both succeed.
 * Reset frees the room by raising the generation and going back to the first record's place.
 * ReadChanges uses none of that state: it walks the file's bytes and stops at the first record
 * that fails a check.
 */
#include "engine/format/change_log.h"

#include <cstring>

#include "base/crc32.h"
#include "base/endian.h"

namespace lenslog {
namespace {

constexpr uint8_t kSignature[4] = {'L', 'J', 'N', '1'};
constexpr size_t kHeaderUsed = 16;
constexpr size_t kRecordHead = 16;
constexpr size_t kWriteHead = 13;
constexpr size_t kCrcSize = 4;

uint32_t CrcOf(const uint8_t* bytes, size_t n) { return Crc32({bytes, n}); }

// Fills the first 16 bytes of out. The checksum covers bytes 0 to 11, so it has to be computed
// after the other three fields are in place.
void EncodeHeader(uint8_t* out, uint32_t generation, uint64_t size) {
  std::memcpy(out, kSignature, sizeof kSignature);
  PutU32(out + 4, generation);
  PutU32(out + 8, uint32_t(size));
  PutU32(out + 12, CrcOf(out, 12));
}

// Must agree byte for byte with what EncodeRecord lays down, which sizes its buffer from it. A
// change with one write of 10 bytes takes 16 + 13 + 10 + 4 = 43.
size_t EncodedSize(const LoggedChange& change) {
  size_t size = kRecordHead + kCrcSize;
  for (const LoggedWrite& w : change) size += kWriteHead + w.bytes.size();
  return size;
}

std::vector<uint8_t> EncodeRecord(const LoggedChange& change, uint32_t generation, uint32_t sequence) {
  std::vector<uint8_t> out(EncodedSize(change));
  PutU32(out.data(), uint32_t(out.size()));
  PutU32(out.data() + 4, generation);
  PutU32(out.data() + 8, sequence);
  PutU32(out.data() + 12, uint32_t(change.size()));
  uint8_t* p = out.data() + kRecordHead;
  for (const LoggedWrite& w : change) {
    p[0] = w.file;
    PutU64(p + 1, w.offset);
    PutU32(p + 9, uint32_t(w.bytes.size()));
    std::memcpy(p + kWriteHead, w.bytes.data(), w.bytes.size());
    p += kWriteHead + w.bytes.size();
  }
  // The loop has left p four bytes before the end, so the checksum fills the last field and covers
  // the record up to itself.
  PutU32(p, CrcOf(out.data(), out.size() - kCrcSize));
  return out;
}

// The writes of a record whose CRC matched; false when they do not fill it
// exactly.
bool DecodeWrites(std::span<const uint8_t> record, LoggedChange& change) {
  const uint32_t count = GetU32(record.data() + 12);
  size_t at = kRecordHead;
  const size_t end = record.size() - kCrcSize;
  // The count is not trusted to fit: both room checks below run on each pass, so one that is too
  // large ends in false. A count of 0 is accepted when the record is the bare 20 bytes.
  for (uint32_t i = 0; i < count; ++i) {
    // at does not pass end, so the subtraction cannot wrap, whereas adding a length read from the
    // file to at could on a narrow size_t.
    if (end - at < kWriteHead) return false;
    LoggedWrite w;
    w.file = record[at];
    w.offset = GetU64(record.data() + at + 1);
    const uint32_t n = GetU32(record.data() + at + 9);
    at += kWriteHead;
    if (end - at < n) return false;
    w.bytes.assign(record.begin() + ptrdiff_t(at), record.begin() + ptrdiff_t(at + n));
    at += n;
    change.push_back(std::move(w));
  }
  return at == end;
}

}  // namespace

ChangeLog::ChangeLog(std::unique_ptr<File> file, uint64_t size) : file_(std::move(file)), size_(size) {}

Result<std::unique_ptr<ChangeLog>> ChangeLog::Create(FileSystem& fs, const std::string& path, const std::string& like,
                                                     uint64_t size) {
  auto file = fs.CreateNew(path, like);
  if (!file.ok()) return file.status();
  std::vector<uint8_t> bytes(size_t(size), 0);
  EncodeHeader(bytes.data(), 1, size);
  // Committed with the first record: a log that has none holds nothing.
  Status s = (*file)->Write(0, bytes.data(), bytes.size());
  if (!s.ok()) {
    // A log the disk had no room for is not left behind.
    file->reset();
    (void)fs.Delete(path);
    return s;
  }
  return std::unique_ptr<ChangeLog>(new ChangeLog(std::move(*file), size));
}

Result<std::vector<LoggedChange>> ChangeLog::ReadChanges(File& file) {
  std::vector<LoggedChange> changes;
  auto size = file.Size();
  if (!size.ok()) return size.status();
  if (*size < kChangeLogHeaderSize) return changes;
  std::vector<uint8_t> bytes(static_cast<size_t>(*size));
  auto got = file.Read(0, bytes.data(), bytes.size());
  if (!got.ok()) return got.status();
  bytes.resize(*got);
  if (bytes.size() < kHeaderUsed || std::memcmp(bytes.data(), kSignature, sizeof kSignature) != 0 ||
      GetU32(bytes.data() + 12) != CrcOf(bytes.data(), 12)) {
    return changes;
  }
  const uint32_t generation = GetU32(bytes.data() + 4);
  for (size_t at = kChangeLogHeaderSize; bytes.size() - at >= kRecordHead + kCrcSize;) {
    const uint8_t* p = bytes.data() + at;
    const uint32_t length = GetU32(p);
    // The length is bounded before it is used to find the checksum. Room not yet written holds
    // zeros, so the walk past the last record meets length 0 and stops here.
    if (length < kRecordHead + kCrcSize || length > bytes.size() - at) break;
    if (GetU32(p + length - kCrcSize) != CrcOf(p, length - kCrcSize)) break;
    // A record from before a Reset still has a matching checksum; its generation is what rules it
    // out. With two changes read so far, the next record must carry sequence number 3.
    if (GetU32(p + 4) != generation || GetU32(p + 8) != changes.size() + 1) break;
    LoggedChange change;
    if (!DecodeWrites({p, length}, change)) break;
    changes.push_back(std::move(change));
    at += length;
  }
  return changes;
}

Result<bool> ChangeLog::Append(const LoggedChange& change) {
  // With size_ 1024 and end_ 512, eleven records of 43 bytes fit and leave 39, so a twelfth
  // returns false. The caller can then Reset and append again.
  if (EncodedSize(change) > size_ - end_) return false;
  const std::vector<uint8_t> record = EncodeRecord(change, generation_, next_sequence_);
  // On a failed write or sync end_ and next_sequence_ keep their values, so a later Append goes to
  // the same place with the same number.
  if (Status s = file_->Write(end_, record.data(), record.size()); !s.ok()) return s;
  if (Status s = file_->Sync(); !s.ok()) return s;
  end_ += record.size();
  ++next_sequence_;
  return true;
}

Status ChangeLog::Reset(uint64_t grow_to) {
  if (grow_to > size_) {
    // The added room is zeroed so that a walk running into it finds length 0. size_ changes after
    // the write succeeds, and WriteHeader then records it.
    const std::vector<uint8_t> zeros(size_t(grow_to - size_), 0);
    if (Status s = file_->Write(size_, zeros.data(), zeros.size()); !s.ok()) return s;
    size_ = grow_to;
  }
  ++generation_;
  next_sequence_ = 1;
  end_ = kChangeLogHeaderSize;
  return WriteHeader();
}

// Rewrites 16 bytes; the rest of the 512-byte header area stays as Create made it.
Status ChangeLog::WriteHeader() {
  uint8_t header[kHeaderUsed];
  EncodeHeader(header, generation_, size_);
  if (Status s = file_->Write(0, header, sizeof header); !s.ok()) return s;
  return file_->Sync();
}

}  // namespace lenslog
