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
// The swap never loses data. Both work files are made new (never through a
// link, with the mode, owner and group of the files they replace), written
// completely and committed, the packed file's 85-byte header last, while the
// data file in use carries PACK's marker: the marker and a complete ".T00"
// are a finished pack waiting for its swap. The swap deletes the key
// files (they name the old record numbers; a missing key file is rebuilt),
// then renames ".M00" over the memo file and ".T00" over the data file: each
// rename replaces the old file atomically, and nothing in use is deleted
// first. A swap that is interrupted is completed by the next OPEN or PACK,
// which then finds the key files missing (46) and has them rebuilt. A
// ".T00" without its header is an unfinished pack whose files in use are
// intact; the next PACK writes it afresh, as it does any stray of the name.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

#include "base/status.h"
#include "platform/files.h"

namespace lenslog {

class DataFile;

// PACK(file). Returns the last error: 0, or BUILD's result (40 when a key
// without duplicates holds equal values). The file must not be open
// read-only (halt 63); a ".LOG" file of its name halts with 59. Afterwards the
// file is open with its key files, its records are numbered 1 to N and no
// record is current; the memo buffer holds the memo of the last live record
// with a memo when the memo file was compacted. A failure of the files layer
// halts naming the file.
ErrorCode Pack(DataFile& file);

// The files of a pack of the data file at data_path. A data or memo file
// that is a link is packed beside the file it names, which the swap then
// replaces, so that the link names the packed file.
struct PackWorkFiles {
  std::string data, memo;             // the files in use, through any links
  std::string packed, packed_memo;    // ".T00" beside data, ".M00" beside memo
};
PackWorkFiles PackWorkFilesOf(FileSystem& fs, const std::string& data_path);

// True when the files prove a finished pack waiting for its swap (below).
bool PackSwapPending(FileSystem& fs, const std::string& data_path, uint16_t owner_key);

// Completes the swap of a pack that finished its work files but not its
// renames (see above), deleting the file's key_count key files first, when
// the files prove it: the data file's header carries PACK's marker and the
// work files are complete and valid (see pack.cc). Anything else named like
// a work file is a stray and is left alone. OPEN calls it before it opens
// the data file. Returns the files layer's failure (5 while another program
// holds the data file); files it may not write are left for a read-only
// open, the swap still to be made.
Status CompleteInterruptedPack(FileSystem& fs, const std::string& data_path, size_t key_count, uint16_t owner_key);

}  // namespace lenslog
