// A File that gathers writes at its end in memory and hands them to the
// file beneath in large writes: for a file written front to back, such as
// a work file that is synced before it is used.
//
// Reads and writes that touch the gathered bytes write them out first, so
// the file reads as if every write had gone straight through. Sync writes
// them out before it commits; bytes still gathered when the object is
// destroyed are written out then, their failure unreported: REQUIRES a
// Sync before the file's contents matter.
#ifndef LENSLOG_PLATFORM_APPEND_BUFFER_H_
#define LENSLOG_PLATFORM_APPEND_BUFFER_H_

#include <memory>
#include <vector>

#include "platform/files.h"

namespace lenslog {

// REQUIRES: base is not null and empty (just created).
std::unique_ptr<File> NewAppendBufferedFile(std::unique_ptr<File> base, size_t buffer_bytes = size_t(1) << 20);

}  // namespace lenslog

#endif  // LENSLOG_PLATFORM_APPEND_BUFFER_H_
