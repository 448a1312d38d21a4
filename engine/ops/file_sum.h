// The sum of one packed decimal field over every live record of a file
// (the Present Value of the browses, at a million records), read from a
// mapping of the data file (platform/file_mapping.h): only the record's
// status and the field are touched, fetched ahead of the sum, never a copy
// of every record. The records of a large file are summed on several
// threads at once. When SumAtOnce(file, field, stop) returns a sum, that
// sum and the state the file is left in are those of
//
//   int64_t cents = 0;
//   NextToEnd(file, [&](const ScannedRecord& r) { cents += r.Unpack(field).ToCents(); },
//             Notes::kUnread);
//
// It returns nullopt, having changed nothing, when the walk is not one it
// makes (not in file order, nothing left to walk, a file that cannot be
// mapped: the in-memory files), when the file ends before its last record
// does, and when `stop` says so (it is asked on the calling thread every
// so many records, and once after `meanwhile`: a break pending). The
// caller then walks by NextToEnd, which meets the break where its visit
// checks for one and halts where NEXT halts; no other thread reads the
// file by then.
//
// `meanwhile`, when given, runs once on the calling thread while the
// helpers sum, before it sums with them (or before nullopt comes back):
// work of the caller's own that need not wait for the sum and that the sum
// need not wait for (the browse reads its key's node cache). It must not
// touch the data file's records, sequence or buffers; it may halt.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>

#include "engine/format/datafile.h"
#include "engine/format/scanned_record.h"

namespace lenslog {

// The sum in cents. REQUIRES: the field lies within the record data.
std::optional<int64_t> SumAtOnce(DataFile& file, DecimalField field, bool (*stop)(),
                                 const std::function<void()>& meanwhile = {});

// The records a thread of SumAtOnce takes at a time; a thread helps the
// calling one for every 8 such blocks, up to 3. Tests set a small one; 0
// restores the default.
void SetSumBlockRecords(uint32_t records);

}  // namespace lenslog
