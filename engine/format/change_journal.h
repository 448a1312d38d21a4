// One commit per change: the writes of an ADD, PUT or DELETE are held in
// memory while it runs, then written to the change log (engine/format/
// change_log.h) as one record and committed there: the change's only write
// and its only wait. The data, memo and key files do not take them yet:
// they stay held, laid over the files, until a checkpoint makes them all.
// The change is durable when the log's commit returns; a crash after it
// loses nothing, since the next OPEN writes the log's records again, in
// order, before anything reads the files (ReplayChangeLog), and a crash
// before it leaves the files as they were, since none of the change's
// writes had reached them.
//
// Why the files wait: a change writes up to five files, a header and a
// node or a block in each, and the first write to each file in a while
// costs far more than its bytes (0.05 to 0.15 ms as measured, where the
// next ones take about 0.01: its time stamps and the file system's own
// journal are written with it); made after each change's commit, those
// writes took longer than the log's write and commit together. Held until
// the checkpoint, the writes of hundreds of changes are merged by offset
// (the headers, the leaves and the memo links changed over and over are
// written once), and each file is written in the order of its offsets
// just before it is committed.
//
// Reads see every write: a wrapped file serves a read from the file with
// the logged writes laid over it, and the open change's over those; its
// size is as far as any of them goes. Whatever reads a file by other means
// than Read (a mapping of it, platform/file_mapping.h) has the logged
// writes made to it first (File::Flush), uncommitted, as does every write,
// truncation or commit made outside a change (BUILD's, PACK's and a bulk
// add's, which take a checkpoint first anyway): the files then hold every
// logged change, and the log still makes them whole after a crash. The
// held writes take at most the room of the log (kChangeLogSize), since the
// log holds every one of their bytes.
//
// Checkpoint: the held writes are made to the files, the data, memo and
// key files are committed together, and the log starts a new generation,
// its room free again. It runs when the log has no room for a change's
// record (inside that change, before its record is written), before BUILD,
// PACK and a bulk add (which keep the data file's marker, engine/ops/
// recovery.h), and at close, after which the log is deleted: a directory
// closed cleanly holds the data, memo and key files only, as they would be
// without a log. The log is made at a change's first commit, so an open
// that changes nothing writes none. A change that did not finish (a
// statement that halted in it), or any failure of the log's or the files'
// writes and commits, leaves the log as it is for the next OPEN: a commit
// that failed is never tried again as if it could still succeed.
//
// A reader cannot meet a live log: a writer holds the data file locked
// from before it makes the log until after it deletes it, and a reader's
// open of the data file waits for no one, it is refused. A log a reader
// finds with changes in it was left by a writer that was stopped; the
// readers treat it as they treat an interrupted operation's marker.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "base/status.h"
#include "engine/format/change_log.h"
#include "platform/files.h"

namespace lenslog {

// The change log's path: the data file's with the extension ".JNL".
std::string ChangeLogPath(const std::string& data_path);

class ChangeJournal {
 public:
  // The log is made at an eighth of log_size (at least 4 KB of room, at
  // most log_size) and doubles, up to log_size, whenever a change finds it
  // full. REQUIRES: fs outlives the journal; log_size > kChangeLogHeaderSize.
  ChangeJournal(FileSystem& fs, std::string data_path, uint64_t log_size = kChangeLogSize);
  ~ChangeJournal();
  ChangeJournal(const ChangeJournal&) = delete;
  ChangeJournal& operator=(const ChangeJournal&) = delete;

  // Wraps a writable file of the data file, `which` naming it in the log
  // (kLoggedDataFile, ...). REQUIRES: the wrapper is destroyed before the
  // journal, and no two live wrappers share `which`.
  std::unique_ptr<File> Wrap(std::unique_ptr<File> file, uint8_t which);

  // From Begin to Commit every write to a wrapped file is held; Commit logs
  // them (making the log when there is none, checkpointing first when it is
  // full), and they stay held over the files until the next checkpoint. A
  // failure halts: the log's naming the log, a write's naming its file.
  // Abandon drops the held writes of a change that will not be committed.
  // REQUIRES for Begin: no change is open.
  void Begin();
  [[nodiscard]] Status Commit();
  void Abandon();
  bool in_change() const { return in_change_; }

  // The checkpoint (the held writes made to the files, the files committed,
  // the log started again); nothing when nothing was logged since the last.
  // A failure halts naming its file. REQUIRES: no change is open.
  [[nodiscard]] Status Checkpoint();
  // The checkpoint, then the log deleted. While a change is open, and after
  // any failure, the log stays for the next OPEN; the failure is returned
  // for whoever cares.
  Status Close();

  const std::string& log_path() const { return log_path_; }

 private:
  class HeldFile;
  HeldFile* FileOf(uint8_t which) const;
  // Makes the held writes to the files and commits those written.
  Status SyncFiles();
  // The checkpoint, the log growing to grow_to when that is larger.
  Status StartAgain(uint64_t grow_to);
  Status Failed(Status failure);  // notes the failure and returns it

  FileSystem& fs_;
  std::string data_path_;
  std::string log_path_;
  uint64_t log_size_;
  std::unique_ptr<ChangeLog> log_;
  std::vector<HeldFile*> files_;
  bool in_change_ = false;
  bool failed_ = false;  // a write or commit of the log or the files failed
};

// OPEN on a data file it may write: the records of the log beside it are
// written again to the data file (the opened `data`), the memo file and
// the key files, which are then committed, and the log is deleted. A file
// the log names that is missing is passed over (a missing key file is
// built again). Returns a failure that halts naming its file.
Status ReplayChangeLog(FileSystem& fs, File& data, const std::string& data_path, size_t key_count, bool has_memo);

// What the log beside the data file holds for the next OPEN to write again:
// the number of changes (0 without a log), and whether the files hold them
// already (the writer was stopped, or the files copied, after its writes
// reached the files: in a checkpoint, or before a mapping of them). Fails when the log or the files
// cannot be read (a writer holds them).
struct WaitingChanges {
  size_t logged = 0;
  bool in_files = true;
  bool to_write() const { return logged > 0 && !in_files; }
};
Result<WaitingChanges> ChangesWaiting(FileSystem& fs, const std::string& data_path, size_t key_count, bool has_memo);

}  // namespace lenslog
