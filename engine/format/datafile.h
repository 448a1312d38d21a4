// The data file: one file of fixed-length records per declared file, with a
// self-describing header (engine/format/data_header.h), the descriptor area
// (engine/format/descriptors.h) and the records. Each key lives in its own key file
// (engine/format/keyfile.h) and the memo texts in the memo file (engine/format/memofile.h);
// they are created, opened and closed with the data file.
//
// Records:
//   record n (n >= 1) starts at record1_offset + (n - 1) * record_length:
//   OFFSET SIZE              MEANING
//        0    1              status: 0x10 deleted, 0x40 held, 0x01 written by
//                            ADD, 0x04 set by every PUT
//        1    4              live record: first memo block (0 = no memo);
//                            deleted record: next record on the deleted chain
//        5    length - 5     record data (scrambled with the owner key when
//                            the file has the attribute 0x04)
//
// The deleted chain: DELETE pushes a record on its front; with the attribute
// 0x20 ADD pops it before appending. Records = slots - deleted.
//
// A DataFile is the file control block: the declaration, the header copy and
// the run-time state of the record operations (engine/ops/records.h) and of the
// sequence statements (engine/ops/sequence.h).
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "engine/format/change_journal.h"
#include "engine/format/data_header.h"
#include "engine/format/declaration.h"
#include "engine/format/keyfile.h"
#include "engine/format/memofile.h"
#include "engine/format/record_block.h"
#include "engine/format/saved_keys.h"
#include "platform/clock.h"
#include "platform/files.h"
#include "platform/open_files.h"

namespace lenslog {

inline constexpr size_t kRecordPrefixSize = 5;
inline constexpr size_t kWorkBufferSize = 512;

inline constexpr uint8_t kStatusAdded = 0x01;
inline constexpr uint8_t kStatusPut = 0x04;
inline constexpr uint8_t kStatusDeleted = 0x10;
inline constexpr uint8_t kStatusHeld = 0x40;

// The code of the statement that last touched a file.
enum class LastOp : uint8_t {
  kNone = 0, kSet = 1, kGet = 2, kNext = 3, kPrevious = 4, kAdd = 5, kPut = 6, kDelete = 7,
  kSkip = 18,
};

// The walk of the sequence statements over a file (engine/ops/sequence.h).
struct SequenceState {
  enum class Order { kNone, kFile, kKey };
  Order order = Order::kNone;
  int key = 0;            // key order: the key's index in the declaration
  uint32_t position = 0;  // the record number the walk stands on
  KeyCursor cursor;       // key order: the entry stood on and a copy of its leaf
  std::vector<uint8_t> saved_value;  // key order: the entry's value ...
  uint32_t saved_record = 0;         // ... and record number
  bool at_start = true;
  bool at_end = true;
  bool from_edge = false;
  bool here_forward = false;   // the next NEXT reads the position itself
  bool here_backward = false;  // the next PREVIOUS reads the position itself
  bool key_changed = false;    // a write changed the leaf under the walk, or its key file was closed
};

class DataFile {
 public:
  // REQUIRES: decl (and its buffers), files and clock outlive the DataFile.
  // The file, its key and memo files and its work files are reached through
  // files; the header's time stamps come from clock.
  DataFile(const FileDecl& decl, FileSystem& files, Clock& clock);
  // Closes the file (Close), also when the program ends with a file open.
  ~DataFile();
  DataFile(const DataFile&) = delete;
  DataFile& operator=(const DataFile&) = delete;

  const FileDecl& decl() const { return decl_; }
  FileSystem& files() const { return files_; }
  Clock& clock() const { return clock_; }
  uint8_t* record() const { return decl_.record; }
  uint8_t* memo_buffer() const { return decl_.memo; }
  bool is_open() const { return open_ != nullptr; }
  bool read_only() const;
  // The full path once the name was derived ("" before).
  const std::string& path() const { return path_; }
  uint16_t owner_key() const { return owner_key_; }
  bool scrambles_records() const { return (header_.attributes & kAttrEncrypt) != 0; }

  // The copy of the header's fields.
  DataHeader& header() { return header_; }
  const DataHeader& header() const { return header_; }
  uint32_t records() const { return header_.slots - header_.deleted; }

  // REQUIRES: is_open().
  File& file();
  // Replaces the File of the data file, its memo file and its open key
  // files by what `wrap` makes of it (a wrapper that changes how reads are served, never what they
  // return). REQUIRES: is_open().
  using FileWrap = std::unique_ptr<File> (*)(std::unique_ptr<File>);
  void WrapFiles(FileWrap wrap);
  MemoFile* memo();  // nullptr without memo
  // The change journal of a file open for writing (engine/format/change_journal.h);
  // nullptr when it is open read-only.
  ChangeJournal* journal() { return open_->journal.get(); }
  // The journal's checkpoint, when the file has one. A failure halts.
  [[nodiscard]] Status Checkpoint();
  // The size of the change log the next open for writing makes (tests
  // make it small).
  void SetChangeLogSize(uint64_t bytes) { change_log_size_ = bytes; }
  size_t key_count() const;
  KeyFile& key(size_t index);  // 0-based, in declaration order
  // The key a statement names: a key outside the declaration fails with 47,
  // one whose key file is closed (BUILD closes them) with 37; with
  // open_if_closed (SET) the closed key files are opened first, failing with
  // the first failure. Every failure halts, naming the operation unless it
  // names its own place.
  [[nodiscard]] Result<KeyFile*> StatementKey(size_t index, std::string_view operation, bool open_if_closed = false);

  // The current record: the one the last statement stood on, 0 = none.
  // PUT and DELETE act on it while it is valid.
  uint32_t current() const { return current_; }
  bool current_valid() const { return current_valid_; }
  // Record n becomes the current record, valid.
  void StandOn(uint32_t n) {
    current_ = n;
    current_valid_ = true;
  }
  // Record n becomes the current record's number; whether it is valid stays
  // as it was (ADD names its record before its keys are written).
  void MoveCurrentTo(uint32_t n) { current_ = n; }
  // The number stays, but PUT and DELETE no longer act on it.
  void LoseCurrent() { current_valid_ = false; }
  // No current record at all.
  void ForgetCurrent() {
    current_ = 0;
    current_valid_ = false;
  }
  // The code of the statement that last touched the file.
  LastOp last_op() const { return last_op_; }
  void set_last_op(LastOp op) { last_op_ = op; }

  // The memory aids (engine/ops/memory_aids.h); null when not made. A new
  // one replaces the old; nullptr releases it.
  RecordBlock* read_ahead() const { return read_ahead_.get(); }
  RecordBlock* record_cache() const { return record_cache_.get(); }
  void SetReadAhead(std::unique_ptr<RecordBlock> block) { read_ahead_ = std::move(block); }
  void SetRecordCache(std::unique_ptr<RecordBlock> block) { record_cache_ = std::move(block); }
  // Off, record reads leave the memo buffer as it was (NotesUnread).
  bool reads_memos() const { return reads_memos_; }
  void SetReadsMemos(bool on) { reads_memos_ = on; }

  // Run-time state of the record and sequence statements.
  std::array<uint8_t, kRecordPrefixSize> prefix{};  // the current record's prefix
  // Per key: the value of the current record as read or written.
  SavedKeyValues saved_values;
  SequenceState sequence;

  // Record n's position in the file.
  uint64_t RecordPosition(uint32_t n) const;

  // The calls below that read or write the open file return a failed read
  // or write, and a short read (36 naming the file), as a failure that halts
  // the statement meeting it (Status::halts()).
  //
  // Stamps and writes the header.
  [[nodiscard]] Status WriteHeader();
  // Reads record n's prefix into `prefix`; unless it is deleted, reads its
  // data into the record buffer (unscrambled) and refreshes the saved key
  // values. Returns false for a deleted record.
  [[nodiscard]] Result<bool> ReadRecord(uint32_t n);
  // Record n as it is stored: its prefix and, when it is live, its data as
  // on disk (scrambled when the file scrambles records), from a memory aid
  // that holds it or from a copy valid until the next read of the file.
  // Touches neither the buffers nor the prefix. A short read fails as
  // ReadRecord's does (a deleted record needs only its prefix).
  struct StoredRecord {
    const uint8_t* bytes;  // kRecordPrefixSize + the declared record length when live
    bool live;
  };
  [[nodiscard]] Result<StoredRecord> ReadStored(uint32_t n);
  // The records from n on that a memory aid holds, whole and as stored:
  // record n's bytes and the number of records that follow on from it
  // there, n included; {nullptr, 0} when no aid holds n.
  struct HeldRecords {
    const uint8_t* bytes;
    uint32_t count;
  };
  HeldRecords Held(uint32_t n) const;
  // Record n's prefix alone, without touching the buffers.
  [[nodiscard]] Result<std::array<uint8_t, kRecordPrefixSize>> ReadPrefix(uint32_t n);
  // Writes the prefix and the record buffer as record n (scrambled on disk;
  // the buffer keeps its text).
  [[nodiscard]] Status WriteRecordAt(uint32_t n);
  // Writes the prefix alone as record n's.
  [[nodiscard]] Status WritePrefixAt(uint32_t n);
  // Before a file-order read of record n: when the read-ahead buffer does not
  // hold it, fills it with the records from n on (forward) or up to n.
  [[nodiscard]] Status ReadAhead(uint32_t n, bool forward);
  // A hint that record n is read soon (File::WillRead); nothing for a
  // number outside the file.
  void WillReadRecord(uint32_t n);
  // Commits the data file (the key and memo files commit their own writes).
  [[nodiscard]] Status Commit();
  // A failure that halts naming this file (its path, or `operation` before
  // it has one), and a failed files-layer call on it.
  Status Damaged(std::string_view operation, ErrorCode code) const;
  Status FailedIo(const Status& failure) const;

  // Closes the data, memo and key files and leaves the open-files list;
  // the change journal is closed first (its checkpoint; a failed one leaves
  // the log for the next open).
  void Close();

  // BUILD writes the key files afresh while they are closed. CloseKeys()
  // closes every key file; OpenKeys() opens those that are closed, in the
  // data file's mode, and returns the failure of the first that cannot be
  // opened (46 for a missing one), after closing them all again; a key file
  // whose header cannot be read or does not match its declaration fails with
  // a failure that halts. The failure is also the last error. CloseKeys
  // runs the journal's checkpoint first and returns its failure, which halts.
  // REQUIRES: is_open().
  [[nodiscard]] Status CloseKeys();
  [[nodiscard]] Status OpenKeys();

 private:
  // What an open data file holds open.
  struct OpenParts {
    std::unique_ptr<ChangeJournal> journal;  // first: it outlives the files it wraps
    std::unique_ptr<File> file;
    ListedFile entry;
    bool read_only = false;
    std::unique_ptr<MemoFile> memo;
    ListedFile memo_entry;
    std::vector<std::unique_ptr<KeyFile>> keys;
    std::vector<ListedFile> key_entries;
  };
  Status OpenKeyFiles(OpenParts& parts, const std::string& path) const;
  Status OpenMemoFile(OpenParts& parts, const std::string& path, const DataHeader& header,
                         uint16_t owner_key) const;
  friend Result<ErrorCode> OpenFile(DataFile& file, bool with_keys, std::unique_ptr<OpenParts>& parts);
  friend ErrorCode OpenStatement(DataFile& file, bool with_keys);
  // Reads size bytes at offset within record n, from a memory aid that holds
  // it or from the file; returns how many were read.
  [[nodiscard]] Result<size_t> ReadRecordBytes(uint32_t n, size_t offset, uint8_t* out, size_t size);
  [[nodiscard]] Status WriteRecordBytes(uint32_t n, const uint8_t* bytes, size_t size);
  friend Result<ErrorCode> MakeFiles(DataFile& file);

  uint32_t current_ = 0;
  bool current_valid_ = false;
  LastOp last_op_ = LastOp::kNone;
  std::unique_ptr<RecordBlock> read_ahead_;
  std::unique_ptr<RecordBlock> record_cache_;
  bool reads_memos_ = true;
  uint64_t change_log_size_ = kChangeLogSize;
  const FileDecl& decl_;
  FileSystem& files_;
  Clock& clock_;
  std::string path_;
  uint16_t owner_key_ = 0;
  DataHeader header_;
  std::unique_ptr<OpenParts> open_;
  std::vector<uint8_t> record_bytes_;  // ReadRecord's prefix and data as read
};

// The owner key the declaration's owner identifier gives (0 without the
// owner attribute).
uint16_t OwnerKeyOf(const FileDecl& decl);

// The parts of a data file, for those who make and open one (engine/ops/open.h).
bool HasMemo(const FileDecl& decl);
MemoOptions MemoOptionsOf(const FileDecl& decl, uint16_t owner_key);
// Stamps the header with the time and writes it at the start of the file.
// A failed write comes back as a failure that halts naming the file.
[[nodiscard]] Status StampAndWrite(File& file, DataHeader& header, uint16_t owner_key, Clock& clock);
// Enters a file of the data file in the open-files list.
Result<ListedFile> ListDataFilePart(const std::string& path, FileKind kind, bool read_only);

}  // namespace lenslog
