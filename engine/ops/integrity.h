// The integrity check of a data file and its companions, for the
// command-line tool: reads everything, changes nothing, and lists every
// problem with the file it is in.
//
// - The data file: its header (signature, checksum, the declaration's record
//   length, keys and attributes), its length against the slot count, the
//   deleted chain (it ends, passes only deleted records and holds exactly the
//   deleted count), the first and last live record.
// - Each key file: its tree (engine/ops/keycheck.h), and its entries against the
//   live records: one entry per record whose key value is kept, with that
//   value, and none for anything else.
// - The memo file: the memo chains and the free chain (engine/ops/memo_check.h).
#pragma once

#include <string>
#include <vector>

#include "engine/format/datafile.h"

namespace lenslog {

struct IntegrityProblem {
  std::string file;  // the full path of the file the problem is in
  std::string text;
  friend bool operator==(const IntegrityProblem&, const IntegrityProblem&) = default;
};

// Checks the file of the declaration. A file that cannot be opened is one
// problem; the checks that need it open are then skipped. Damage the engine
// would halt on is reported instead while the check runs.
// REQUIRES: file is closed. It is open afterwards when it could be opened.
std::vector<IntegrityProblem> CheckIntegrity(DataFile& file);

// The work files of the declaration's data file that lie in the directory,
// each with its size and what becomes of it: a finished pack waiting for
// its swap, or a stray (left by an operation that did not finish, or put
// there by hand) that nothing uses and that only the operation needing its
// name replaces. Opens the data file read-only, if at all; writes nothing.
std::vector<IntegrityProblem> FindWorkFiles(FileSystem& fs, const FileDecl& decl);

}  // namespace lenslog
