// BULK ADD: many records added as one operation, all of them or none.
//
// The records come one at a time through the record and memo buffers and go
// past the end of the data and memo files in large writes; the header on the
// disk keeps naming the old ends until every record and memo block is
// committed. The order of the writes, each step committed before the next:
//
//   marker (kBulkAddState, the memo file's block count before)
//   records and memo blocks appended, in pieces of about 1 MB
//   the header: the new slot count and live ends, BUILD's marker
//   BUILD of every key file (from the entries gathered on the way when the
//   file held no records before, else from the records); marker cleared
//
// Interrupted before the header is written, the next open cuts the files
// back (engine/ops/recovery.h): the records are those of before. Interrupted
// after, the next open repairs as after BUILD: every record is there. A
// failed write before that point is rolled back at once and handed back.
//
// Deleted records are not reused (ADD reuses them): the records added are
// the file's last ones, so that cutting the file back is the rollback. PACK
// reclaims deleted records.
#pragma once

#include <cstdint>
#include <functional>
#include <string>

#include "base/status.h"
#include "engine/format/datafile.h"

namespace lenslog {

// Fills the file's record and memo buffers with the next record to add
// (kRecord), or says there is none (kDone), or that the source failed and
// nothing is to be added (kStop).
enum class NextStep { kRecord, kDone, kStop };
using NextRecord = std::function<NextStep()>;

struct BulkAddOutcome {
  uint32_t added = 0;
  // The files layer's failure of a write before the records were committed;
  // the files then hold what they held before (or, when the rollback failed
  // too, carry the marker that has the next open roll back).
  Status failure;
  std::string failed_path;  // the file of the failure
  bool stopped = false;     // the source said kStop; nothing was added
  bool ok() const { return failure.ok() && !stopped; }
};

// Adds every record `next` gives. `expected` (the number of records it will
// give, 0 when unknown) lets the key entries be gathered on the way. The
// last error is BUILD's (40 for duplicates in a key that allows none). A
// failure after the records are committed halts, as BUILD's does.
// REQUIRES: the file is open for writing. The record buffer is left as the
// last record given; no record is current afterwards.
BulkAddOutcome BulkAdd(DataFile& file, const NextRecord& next, uint32_t expected = 0);

}  // namespace lenslog
