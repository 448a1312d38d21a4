// The memo of the record a statement has just read.
#pragma once

#include "base/status.h"
#include "engine/format/datafile.h"

namespace lenslog {

// Reads the memo the record in the file's buffer links to into the memo
// buffer, when the file has a memo file and reads memos. A chain that cannot
// be followed is 60 (an invalid memo file), which the statement halts on.
Status ReadCurrentMemo(DataFile& f);

}  // namespace lenslog
