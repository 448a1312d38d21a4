// The names of a data file and its companions.
//
// The declared DOS name ("LENSLG.DAT") is the base. It must be a valid DOS
// path: components separated by "\" or "/", each non-empty and made of
// characters valid in DOS names, with at most one "." ("." and ".." are
// allowed as components). A drive letter names no drive on Linux and is
// refused. ".DAT" is added when the name has no extension. The full path is
// the data directory followed by the declared name in upper case; the
// directory keeps its own letter case (upper-casing a Linux directory would
// name another one).
//
// Companions replace the extension: ".K01" ... for the keys (the key number as
// two base-36 digits: key 10 is ".K0A", key 36 ".K10"), ".MEM" for the memo,
// ".LOG" for a transaction log, ".T00" / ".M00" for packing, ".JNL" for the
// change log (engine/format/change_log.h).
#pragma once

#include <string>
#include <string_view>

#include "base/status.h"

namespace lenslog {

// The full path of a declared data file name: 45 for a name that is not a
// valid DOS path, 66 for an extension reserved for companion files (".MEM",
// ".M00", ".LOG", ".T00", ".JNL", ".K" or ".I" with a digit and a digit 1 to 9).
Result<std::string> DataFilePath(std::string_view declared);

// The path with its extension replaced by ext (".MEM").
std::string CompanionPath(const std::string& data_path, std::string_view ext);
// ".K" and the key number (from 1) as two base-36 digits.
std::string KeyFilePath(const std::string& data_path, int key_number);

// The directory data files are named in: the one set, else the current
// directory of the process.
std::string DataDirectory();
void SetDataDirectory(std::string dir);  // "" restores the current directory

}  // namespace lenslog
