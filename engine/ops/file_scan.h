// The walk over every record of a file to its end, in the form a pass that
// wants a few fields of each record can afford at a million records (the
// Present Value of the browses): NextToEnd(file, visit) is the loop
//
//   while (Next(file) == 0) visit(the record just read);
//
// without filling the record and memo buffers for each record. In file
// order the live records are handed over a run at a time straight from the
// read-ahead buffer, as stored (ScannedRecord unscrambles the bytes a visit
// asks for), and each memo chain is only checked. The last record read then
// goes through NEXT itself, so that after the walk the record and memo
// buffers, the saved key values, the current record, the walk's position
// and flags, the memo file's remembered memo and the last error are what the
// loop leaves. A short record or a damaged memo chain halts as NEXT halts,
// after the records before it were visited. In key order, or with no order
// set, NextToEnd is that loop. A visit must neither read nor write the file,
// and a record it is handed is valid only while it lasts.
//
// A walk that never looks at the notes (a sum of costs) passes
// Notes::kUnread: in file order the memo file is then not read at all, and
// a damaged chain halts only where a record's notes are read (the form, a
// report, an export), as it does there anyway.
#pragma once

#include <cstdint>
#include <span>
#include <vector>

#include "engine/format/datafile.h"
#include "engine/format/scanned_record.h"
#include "engine/ops/sequence.h"

namespace lenslog {

// The file-order walk of NextToEnd, for its template.
// REQUIRES: the file open, with slots, in file order (UsesFileScan).
class FileScan {
 public:
  // Unless memos_unchecked, each run's memo chains are checked as NEXT
  // reads them; a walk that reads every memo itself checks them so, and one
  // that reads none leaves them to where the notes are read.
  explicit FileScan(DataFile& file, bool memos_unchecked = false);

  // Whether NextToEnd walks the file this way rather than by NEXT.
  static bool UsesFileScan(const DataFile& file);

  // Live records in file order: their numbers, their data as stored and
  // the first block of each one's memo (0: none).
  struct Run {
    std::span<const uint32_t> numbers;
    std::span<const uint8_t* const> data;
    std::span<const uint32_t> memos;
  };
  // The next live records, each checked as NEXT checks it; empty at the
  // end. A check that fails ends the run before its record, and the call
  // after it halts. Valid until the next call.
  Run NextRun();
  // How the data of the file's records is stored.
  struct Format {
    uint16_t length;
    bool scrambled;
    uint16_t key;
  };
  Format format() const { return {length_, scrambled_, key_}; }
  // Reads the last record handed over through NEXT, then NEXT once more;
  // returns what that NEXT returns (33).
  ErrorCode Finish() { return FinishAfter(file_, last_); }
  // The same for a walk whose last live record was `last` (0: none).
  static ErrorCode FinishAfter(DataFile& file, uint32_t last);

 private:
  // Makes the run of the live ones among `count` records stored one after
  // another from record n on.
  void TakeLive(uint32_t n, const uint8_t* stored, uint32_t count);
  // Ends the run before the first record whose memo chain is damaged;
  // 60 (an invalid memo file) when there is one.
  Status CheckMemos();

  DataFile& file_;
  MemoFile* const memo_;  // nullptr: none to check
  const uint16_t length_;
  const bool scrambled_;
  const uint16_t key_;
  int64_t next_;  // the record number to look at next
  uint32_t last_ = 0;  // the last record handed over
  // The run: taken_ records' numbers, data and first memo blocks, and the
  // memo_count_ memos among them with the place in the run of the record of
  // each.
  std::vector<uint32_t> numbers_;
  std::vector<const uint8_t*> data_;
  std::vector<uint32_t> first_blocks_;
  size_t taken_ = 0;
  std::vector<uint32_t> memos_;
  std::vector<uint32_t> memo_records_;
  size_t memo_count_ = 0;
};

// Whether the walk's visits stand for reading the notes too.
enum class Notes : bool { kChecked, kUnread };

template <typename Visit>
ErrorCode NextToEnd(DataFile& file, Visit visit, Notes notes = Notes::kChecked) {
  if (!FileScan::UsesFileScan(file)) {
    ErrorCode code;
    while ((code = Next(file)) == ErrorCode::kNone) {
      visit(ScannedRecord(file.current(), file.record(), file.decl().record_length, false, 0));
    }
    return code;
  }
  FileScan scan(file, notes == Notes::kUnread);
  // A copy the visits cannot reach, so that what a record view works out
  // from the format is worked out once.
  const FileScan::Format format = scan.format();
  for (FileScan::Run run = scan.NextRun(); !run.numbers.empty(); run = scan.NextRun()) {
    for (size_t i = 0; i < run.numbers.size(); ++i) {
      visit(ScannedRecord(run.numbers[i], run.data[i], format.length, format.scrambled, format.key));
    }
  }
  return scan.Finish();
}

}  // namespace lenslog
