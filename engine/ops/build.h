// BUILD: writes key files afresh from the records of their data file.
//
// Every live record is read once; its (key value, record number) entry goes
// into each key's sort area. When a sort area is full it is sorted and
// written to the run file (the key file's name with ".KTP") as one run; at
// the end the runs are merged. Keys whose sort areas cannot fill are built
// from one pass over the records; otherwise key by key, one pass each, so
// that only one sort area is in use. Where the file system allows threads
// (the machine's own files) and the sort areas cannot fill, the pass reads
// the records in parts of consecutive slots, each on a thread of its own,
// and afterwards each key is sorted and written on a thread of its own, its
// duplicates listed in the report in key order, so that the files are those
// of one key after another read by one reader.
// A key file is written after the pass,
// as a new file beside it (platform/files.h, Replacement) that is renamed
// over it when complete, with the old file's mode, owner and group (the data
// file's when there was none); a key file that is a link keeps naming the
// new one. The run file and the duplicate report are made new (CreateNew),
// never written through a link. The sorted entries are written as a packed
// tree:
//
//   - leaves hold max entries each, the last leaf the rest; every level above
//     holds, for up to max consecutive children, (child, child's greatest
//     value); each level's nodes are chained through next and previous;
//   - nodes are numbered from the root down, level by level: the root is
//     node 1 and the leaves take the last numbers;
//   - no entries: node 1 is an empty root, one node, depth 1;
//   - the header block (512 bytes) is written last, so that a key file left
//     by an interrupted build has no valid header and OPEN refuses it.
//
// Keys without duplicates (no 0x10) are checked on the way: equal values stay
// in the key and are listed in the duplicate report (the key file's name with
// ".BLD"), lines ending in CR LF:
//
//   The Following record numbers are duplicates for:
//   <the key file's path>
//   <empty line>
//   RECORD NUMBER: 4
//   RECORD NUMBER: 9
//
// A heading (after an empty line unless it is the report's first) comes
// before the first duplicate of each key; each run of equal values starts
// with an empty line and the number of its first record.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <vector>

#include "base/status.h"
#include "engine/format/declaration.h"
#include "platform/files.h"

namespace lenslog {

class DataFile;

// The number of entries a key's sort area holds before it spills a run; the
// key files written do not depend on it.
size_t SortAreaEntries();
void SetSortAreaEntries(size_t entries);  // 0 restores the default

// The most threads that read the records of one BUILD at once, where its
// sort areas hold every entry and the source has twins; 0 restores the
// default, the machine's cores up to 8. The key files written do not
// depend on it.
void SetBuildReaders(unsigned readers);

// The records BUILD reads, slot by slot from 1 to slots().
class BuildSource {
 public:
  virtual ~BuildSource() = default;
  virtual uint32_t slots() = 0;
  // Reads slot r's record data, unscrambled, into record (the declared
  // record length); false for a deleted record. A failed or short read comes
  // back as its Status (36 for a short read), on which BUILD halts.
  virtual Result<bool> Read(uint32_t r, uint8_t* record) = 0;
  // Another reader of the same records with a position of its own, so that
  // parts of them may be read on threads of their own; none when the source
  // cannot be read from threads at once.
  virtual std::unique_ptr<BuildSource> Twin() { return nullptr; }
};

// The duplicate report of one BUILD statement: created (emptied) at the first
// duplicate found, closed when the statement ends.
class DuplicateReport {
 public:
  DuplicateReport(FileSystem& fs, std::string path);
  ~DuplicateReport();

  // Lists record as equal to previous in the key file at key_path;
  // first_of_run is true for the first duplicate of a run of equal values.
  Status Add(const std::string& key_path, uint32_t previous, uint32_t record, bool first_of_run);
  // Ends the statement: the report is closed (a later Add starts afresh).
  void Close();

 private:
  Status Line(const std::string& text);

  FileSystem& fs_;
  std::string path_;
  std::unique_ptr<File> file_;
  uint64_t size_ = 0;
  std::string heading_for_;  // the key whose heading was written last
};

struct KeyToBuild {
  std::string path;
  const KeyDecl& key;
  // The file whose mode, owner and group the key file takes when there is
  // none yet: the data file.
  std::string like;
};

// Writes the key files at the paths afresh (none may be open) from every
// live record of source, for the declared keys, in the order given. Returns
// true when a key without duplicates received equal values (listed in
// report). A failure of the files layer comes back, after the key files are
// closed and the run file is deleted, as a failure that halts with "ERROR IN
// BUILD".
// REQUIRES: record_length covers every component of every key.
Result<bool> BuildKeyFiles(FileSystem& fs, std::span<const KeyToBuild> keys, size_t record_length,
                           BuildSource& source, DuplicateReport& report);

// The same for one key file.
Result<bool> BuildKeyFile(FileSystem& fs, const std::string& key_path, const KeyDecl& key, size_t record_length,
                          BuildSource& source, DuplicateReport& report);

// The key files of a data file's keys first to end - 1: the file's name with
// ".K01" for its first key, and so on.
std::vector<KeyToBuild> KeyFilesOf(const FileDecl& decl, const std::string& data_path, size_t first, size_t end);

// Key entries gathered from records handed over one by one, before BUILD:
// PACK gathers them as it copies the records, so that its BUILD need not
// read the packed file again. Nothing is written until Write.
class GatheredKeys {
 public:
  // For the keys given, from up to `slots` records. When a sort area could
  // fill with that many, nothing is gathered and the result is incomplete.
  GatheredKeys(FileSystem& fs, std::span<const KeyToBuild> keys, uint32_t slots);
  ~GatheredKeys();

  // Hands over record r's data, unscrambled.
  // REQUIRES: r is greater than every r handed over before.
  void Add(uint32_t r, const uint8_t* record);

  // True when every record handed over is gathered for exactly these keys,
  // and the last was numbered `slots`.
  bool Covers(std::span<const KeyToBuild> keys, uint32_t slots) const;

  // Writes the key files as BuildKeyFiles does, with its result and failures.
  // REQUIRES: Covers the keys of a file whose records were handed over.
  Result<bool> Write(DuplicateReport& report);

 private:
  struct Keys;
  std::unique_ptr<Keys> keys_;
  bool complete_;
  uint32_t last_record_ = 0;
};

// BUILD(file): rebuilds every key of the file in declaration order.
// BUILD(key): rebuilds the key of that index (from 0) only. A closed file is
// opened first without its key files (a failure halts with "ERROR IN
// BUILD"); a ".LOG" file of the same name halts with 59. The record buffer
// is left as it was and no record is current afterwards; the file and all
// its key files are open when BUILD returns. Returns the last error: 0, or
// 40 when a key without duplicates received equal values.
ErrorCode Build(DataFile& file);
ErrorCode Build(DataFile& file, size_t key_index);
// BUILD(file) from the entries gathered from its records when they cover
// every key and every record (see GatheredKeys); otherwise as above.
ErrorCode Build(DataFile& file, GatheredKeys& gathered);

}  // namespace lenslog
