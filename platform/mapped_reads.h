// Reads of a file served from a read-only mapping of it, so that a walk
// that reads records here and there (a listing in key order) costs a copy
// from memory instead of a system call per record: the kernel's page cache
// is the block cache, and no memory of the program's own is taken for it.
// A file is mapped at its first read: one a walk never reads costs nothing.
//
// Everything but reads passes to the file itself. Reads beyond the length
// mapped (the file grew) and every read of a file that cannot be mapped
// (one of the in-memory file systems, an empty file) pass too. The file
// beneath may keep writes in memory for a while (a change journal): they
// are written to it before it is mapped (File::Flush), and a write or a
// truncation drops the mapping first, every later read passing to the
// file. The mapping assumes no other program shortens the file while it
// lives: the files it is used on are locked.
#pragma once

#include <memory>

#include "platform/files.h"

namespace lenslog {

// Wraps base; Unwrap gives it back.
std::unique_ptr<File> WithMappedReads(std::unique_ptr<File> base);
// The file a WithMappedReads wrapper holds, or the file itself if it is
// none.
std::unique_ptr<File> WithoutMappedReads(std::unique_ptr<File> file);

}  // namespace lenslog
