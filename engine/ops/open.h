// The statements that make and open a data file, and the repair at open: a
// file whose PACK finished its work files but not its swap is completed
// (engine/ops/pack.h), and one whose header shows an interrupted change is
// repaired (engine/ops/recovery.h), before it is used.
#pragma once

#include "base/error_code.h"
#include "base/status.h"
#include "engine/format/datafile.h"

namespace lenslog {

// CREATE: makes an empty data file and its key and memo files, then opens it.
// Returns the last error: 45 or 66 for the name, 54 without the create
// attribute, the DOS error when the data file cannot be created, else OPEN's.
// A ".LOG" file of the same name halts with 59; a key or memo file that
// cannot be created, or a failed write, halts.
ErrorCode Create(DataFile& file);

// OPEN in its statement form. Returns the last error: 51 already open or
// listed, 45 for the name, the DOS error (2, 3, 5, ...) when the data file
// cannot be opened, 27 for a header with the attribute 0x10, 73 for a missing
// memo file, 60 for a damaged memo header, 46 for a missing key file (and the
// other failures of the key files), 67 when it opened read-only (usable).
// Halts: 66 for the name, 36 for a short or damaged header or a wrong owner
// identifier, 47 when header and declaration differ, 38 and 42 for the key
// descriptors, the files layer's failure while it repairs.
// A file whose header shows an interrupted operation is repaired first
// (engine/ops/recovery.h); its key files are then missing and OPEN returns 46.
ErrorCode Open(DataFile& file);

// OPEN without the key files, for BUILD of a closed file: the failures of
// OPEN before its key files.
ErrorCode OpenWithoutKeys(DataFile& file);

// The implicit open of a record statement: a closed file is opened, and a
// failure other than 67 (opened read-only) is returned for the statement to
// halt on with its own text ("ERROR IN ADD").
Status OpenIfClosed(DataFile& file);

}  // namespace lenslog
