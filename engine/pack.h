// PACK: rewrites a data file with only its live records, numbered again from
// 1 in their old order, compacts its memo file when it holds free blocks, and
// rebuilds every key, since record numbers change. The key entries are
// gathered as the records are copied, so that the BUILD that ends PACK reads
// the packed file again only when its sort areas could fill.
//
// Work files, named after the data file:
//
//   FILE   EXTENSION  HOLDS
//   packed ".T00"     the header, the descriptor area and the live records;
//                     prefixes and record data as they were (the held bit
//                     0x40 cleared), memo pointers renumbered
//   memo   ".M00"     the memos of the live records, re-chained into
//                     consecutive blocks in record order, no free blocks;
//                     made only when the memo file's free chain is not empty
//
// The swap never loses data. Both work files are written completely and
// committed, the packed file's 85-byte header last: a ".T00" whose header is
// there is a finished pack waiting for its swap. The swap deletes the key
// files (they name the old record numbers; a missing key file is rebuilt),
// then renames ".M00" over the memo file and ".T00" over the data file: each
// rename replaces the old file atomically, and nothing in use is deleted
// first. A swap that is interrupted is completed by the next OPEN or PACK,
// which then finds the key files missing (46) and has them rebuilt. A
// ".T00" without its header is an unfinished pack whose files in use are
// intact; the next PACK writes it afresh.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

#include "platform/status.h"

namespace lenslog {

class DataFile;

// PACK(file). Returns the last error: 0, or BUILD's result (40 when a key
// without duplicates holds equal values). The file must not be open
// read-only (halt 63); a ".LOG" file of its name halts with 59. Afterwards the
// file is open with its key files, its records are numbered 1 to N and no
// record is current; the memo buffer holds the memo of the last live record
// with a memo when the memo file was compacted. A failure of the files layer
// halts naming the file.
uint16_t Pack(DataFile& file);

// Completes the swap of a pack that finished its work files but not its
// renames (see above), deleting the file's key_count key files first;
// nothing to do otherwise. OPEN calls it before it opens the data file.
// Returns the files layer's failure (5 while another program holds the data
// file).
Status CompleteInterruptedPack(const std::string& data_path, size_t key_count);

}  // namespace lenslog
