/*
 * Compares a data file, its key files and its memo file with the declaration and with one another,
 * and gathers the differences as text. CheckIntegrity lets a Checker look at the header and the
 * side files before Open, which would halt on some of the damage, and only then opens the file for
 * the full check. That check scans the records once and keeps what the passes over the deleted
 * chain, the keys and the memo chains need. Failures that would halt a statement are held apart
 * and listed last. FindWorkFiles works on its own and needs no Checker.
 */
#include "engine/ops/integrity.h"

#include <algorithm>
#include <set>

#include "base/endian.h"
#include "base/errors.h"
#include "engine/format/file_names.h"
#include "engine/format/key_value.h"
#include "engine/format/owner_key.h"
#include "engine/ops/keycheck.h"
#include "engine/ops/memo_check.h"
#include "engine/ops/open.h"
#include "engine/ops/pack.h"
#include "engine/ops/recovery.h"

namespace lenslog {
namespace {

std::string ChangesText(size_t n) { return std::to_string(n) + (n == 1 ? " change" : " changes"); }

// One Checker serves one run. CheckBeforeOpen sets the path that later messages name, so it comes
// first; CheckOpenFile may follow only when that returned true and the file has been opened. The
// DataFile and the problem list belong to the caller and must outlive the checker.
class Checker {
 public:
  Checker(DataFile& df, std::vector<IntegrityProblem>& problems) : df_(df), problems_(problems) {}

  // The failures a statement would halt on, one problem each, after the others.
  void MoveHaltsTo(std::vector<IntegrityProblem>& problems) {
    for (auto& halt : halts_) problems.push_back(std::move(halt));
    halts_.clear();
  }

  // Checks what can be checked before OPEN, which would halt on it.
  bool CheckBeforeOpen(const std::string& path) {
    path_ = path;
    auto file = df_.files().Open(path, OpenMode::kReadOnly);
    if (!file.ok()) return Problem(path, "cannot be opened: " + ErrorTextAndNumber(file.status().code()));
    std::array<uint8_t, kHeaderSize> raw{};
    auto got = (*file)->Read(0, raw.data(), raw.size());
    if (!got.ok()) return Problem(path, "cannot be read: " + ErrorTextAndNumber(got.status().code()));
    // The length is tested first, so that the signature test and the decoding below see only bytes
    // that were really read.
    if (*got < kHeaderSize || raw[0] != 'V' || raw[1] != '3') {
      return Problem(path, "is not a data file: the header is short or lacks its signature");
    }
    const FileDecl& decl = df_.decl();
    DataHeader h;
    if (!DataHeader::Decode(raw, OwnerKeyOf(decl), h)) {
      return Problem(path, "the header checksum is wrong (damage, or another owner identifier)");
    }
    // The header's record length includes the prefix in front of the data, so the declared length
    // is raised by it. Of the attributes only these four bits are compared; a difference in
    // another bit passes.
    if (h.record_length != decl.record_length + kRecordPrefixSize || h.keys != decl.keys.size() ||
        ((h.attributes ^ decl.attributes) & (kAttrMemo | kAttrOwner | kAttrEncrypt | kAttrReclaim)) != 0) {
      return Problem(path, "the header does not match the program's declaration");
    }
    if (BulkAddPending(h)) {
      auto size = (*file)->Size();
      // Whole records past the slot count are those the bulk add wrote: room for 130 records and a
      // slot count of 100 give 30. When the size cannot be read, or does not reach past the first
      // record's offset, the number given is 0.
      const uint64_t whole = size.ok() && *size > h.record1_offset ? (*size - h.record1_offset) / h.record_length : 0;
      const uint64_t appended = whole > h.slots ? whole - h.slots : 0;
      return Problem(path, "an operation was interrupted (a bulk add: import or sample); a repair removes the " +
                               std::to_string(appended) + " records it appended and keeps the files as they were");
    }
    if (ChangePending(h)) {
      return Problem(path, "an operation was interrupted; a repair checks the record counts and the notes' free "
                           "chain and rebuilds the key files");
    }
    auto waiting = ChangesWaiting(df_.files(), path, decl.keys.size(), (decl.attributes & kAttrMemo) != 0);
    if (!waiting.ok()) {
      return Problem(ChangeLogPath(path), "cannot be read: " + ErrorTextAndNumber(waiting.status().code()));
    }
    // A log that exists but has nothing left to write does not stop the check.
    if (waiting->to_write()) {
      return Problem(path, "an operation was interrupted; a repair writes the " + ChangesText(waiting->logged) +
                               " waiting in " + ChangeLogPath(path) + " to the files");
    }
    bool ok = true;
    // The &= calls Exists for each file whatever came before, so every missing one gets its own
    // problem. Key headers are read only when no file is missing, and that loop stops at the first
    // one that fails.
    if ((decl.attributes & kAttrMemo) != 0) ok &= Exists(CompanionPath(path, ".MEM"));
    for (size_t i = 0; i < decl.keys.size(); ++i) ok &= Exists(KeyFilePath(path, int(i + 1)));
    for (size_t i = 0; ok && i < decl.keys.size(); ++i) ok = KeyFileOpens(KeyFilePath(path, int(i + 1)), decl.keys[i]);
    return ok;
  }

  // A key file whose header OPEN would halt on (flags that differ from the
  // declaration, a failed read) is reported as OPEN's failure and its halt.
  bool KeyFileOpens(const std::string& key_path, const KeyDecl& key) {
    auto opened = KeyFile::Open(df_.files(), key_path, key, OpenMode::kReadOnly);
    // A failure that does not halt also returns true; it is left to the Open that CheckIntegrity
    // makes next.
    if (opened.ok() || !opened.status().halts()) return true;
    Problem(path_, "cannot be opened: " + ErrorTextAndNumber(opened.status().code()));
    Halted(opened.status());
    // CheckIntegrity returns at once when the checks before OPEN fail, without reaching its own
    // MoveHaltsTo, so the halt has to be moved here or it would be lost.
    MoveHaltsTo(problems_);
    return false;
  }

  // ScanRecords has to run first: it fills slots_ for the deleted chain, kept_ for the keys and
  // memos_ for the memo chains. CheckKey uses up its key's marks, so a second round would need a
  // new scan.
  void CheckOpenFile() {
    ScanRecords();
    CheckDeletedChain();
    for (size_t i = 0; i < df_.key_count(); ++i) CheckKey(df_.key(i), kept_[i]);
    if (df_.memo() != nullptr) {
      for (MemoProblem& p : CheckMemoChains(*df_.memo(), memos_)) {
        std::string who = p.record == 0 ? "free chain: " : "record " + std::to_string(p.record) + ": ";
        Problem(df_.memo()->path(), who + p.text);
      }
    }
  }

 private:
  // The part of a record's prefix that the checks use. The link has two meanings: in a deleted
  // record it is the next record of the chain, in a live one the first memo block, and 0 ends or
  // means none.
  struct Slot {
    uint8_t status = 0;
    uint32_t link = 0;
  };

  // A key's values of the live records, so that the records are read once
  // and only their values are kept: record n's at n * length, and whether
  // it has one the key keeps (a live record, a value not left out).
  struct KeptValues {
    unsigned length = 0;
    std::vector<uint8_t> values;
    std::vector<bool> kept;
    const uint8_t* of(uint32_t n) const { return values.data() + size_t(n) * length; }
  };

  // Always returns false, so that a check can report and fail in one return statement.
  bool Problem(const std::string& file, std::string text) {
    problems_.push_back({file, std::move(text)});
    return false;
  }

  bool Exists(const std::string& path) {
    return df_.files().Exists(path) || Problem(path, "is missing");
  }

  void ScanRecords() {
    const DataHeader& h = df_.header();
    auto size = df_.file().Size();
    if (!size.ok()) {
      Problem(path_, "cannot be read: " + ErrorTextAndNumber(size.status().code()));
      return;
    }
    // The division drops a partial record at the end. A file shorter than the first record's
    // offset counts as 0 records, since the unsigned subtraction would wrap round.
    uint64_t whole = *size < h.record1_offset ? 0 : (*size - h.record1_offset) / h.record_length;
    if (whole < h.slots) {
      Problem(path_, "holds " + std::to_string(whole) + " whole records, the header counts " +
                         std::to_string(h.slots));
    }
    // Only records that lie in the file and are counted by the header are read: 90 whole records
    // against 100 slots give 90, 130 against 100 give 100. The arrays get one place more, so that
    // a record number is its own index.
    uint32_t readable = uint32_t(std::min<uint64_t>(whole, h.slots));
    slots_.resize(readable + 1);
    kept_.resize(df_.key_count());
    for (size_t i = 0; i < kept_.size(); ++i) {
      kept_[i].length = df_.key(i).key().length();
      kept_[i].values.resize(size_t(readable + 1) * kept_[i].length);
      kept_[i].kept.assign(readable + 1, false);
    }
    std::vector<uint8_t> bytes(h.record_length);
    uint8_t* const data = bytes.data() + kRecordPrefixSize;
    uint32_t first = 0, last = 0;
    for (uint32_t n = 1; n <= readable; ++n) {
      Slot& slot = slots_[n];
      auto got = df_.file().Read(df_.RecordPosition(n), bytes.data(), bytes.size());
      if (!got.ok() || *got < bytes.size()) {
        Problem(path_, "record " + std::to_string(n) + " cannot be read");
        // The slot stays zero and no value is marked as kept, so CheckKey also reports a key entry
        // that names this record.
        continue;
      }
      slot.status = bytes[0];
      slot.link = GetU32(bytes.data() + 1);
      // Status and link are taken from the prefix as it stands in the file. A deleted record ends
      // here: it gives no key value, no memo and no bound of the live records.
      if ((slot.status & kStatusDeleted) != 0) continue;
      // Must come before KeepValue, which would otherwise build key values from scrambled bytes.
      if (df_.scrambles_records()) Scramble(data, bytes.size() - kRecordPrefixSize, df_.owner_key());
      for (size_t i = 0; i < kept_.size(); ++i) KeepValue(df_.key(i).key(), n, data, kept_[i]);
      if (first == 0) first = n;
      last = n;
      if (slot.link != 0) memos_.push_back({n, slot.link});
    }
    // A file cut short cannot show where its last live record was, so the bounds are compared only
    // when all slots lie within the file. Without live records both are expected to be 0.
    if (readable == h.slots) {
      if (h.first_live != first) Counter("first live record", h.first_live, first);
      if (h.last_live != last) Counter("last live record", h.last_live, last);
    }
  }

  static void KeepValue(const KeyDecl& key, uint32_t n, const uint8_t* record, KeptValues& kept) {
    uint8_t* value = kept.values.data() + size_t(n) * kept.length;
    BuildKeyValue(key, record, value);
    // The value is stored in either case; this mark alone decides whether CheckKey expects an
    // entry. An empty value is expected only under kKeyKeepEmpty.
    kept.kept[n] = (key.flags & kKeyKeepEmpty) != 0 || !KeyValueEmpty(key, value);
  }

  void Counter(const std::string& name, uint32_t stored, uint32_t found) {
    Problem(path_, "the header's " + name + " is " + std::to_string(stored) + ", the records give " +
                       std::to_string(found));
  }

  void CheckDeletedChain() {
    const DataHeader& h = df_.header();
    std::set<uint32_t> passed;
    // The step to the next link reads slots_[n] only after the body has found n in range, and the
    // set of passed records ends a chain that loops. The early returns also skip the counts below,
    // which a broken chain would make meaningless.
    for (uint32_t n = h.chain_head; n != 0; n = slots_[n].link) {
      std::string at = "the deleted chain reaches record " + std::to_string(n);
      if (n >= slots_.size()) {
        Problem(path_, at + ", which is not in the file");
        return;
      }
      if ((slots_[n].status & kStatusDeleted) == 0) {
        Problem(path_, at + ", which is not deleted");
        return;
      }
      if (!passed.insert(n).second) {
        Problem(path_, at + " a second time");
        return;
      }
    }
    if (passed.size() != h.deleted) {
      Problem(path_, "the header's deleted count is " + std::to_string(h.deleted) + ", the deleted chain holds " +
                         std::to_string(passed.size()));
    }
    size_t deleted = size_t(std::count_if(slots_.begin() + 1, slots_.end(),
                                          [](const Slot& s) { return (s.status & kStatusDeleted) != 0; }));
    // Each record in passed was found deleted and entered once, so the difference is what the
    // chain leaves out: 5 deleted records in the scan and 3 on the chain give 2.
    if (deleted > passed.size()) {
      Problem(path_, std::to_string(deleted - passed.size()) + " deleted records are not on the deleted chain");
    }
  }

  // Each entry must be that of a record the key keeps, with its value;
  // each record the key keeps must have one. `expected` is used up.
  void CheckKey(KeyFile& key, KeptValues& expected) {
    Status read_failure;
    // The tree comes first because the walk below follows its links. A fault ends the check of
    // this key, as comparing entries would only add problems that follow from it.
    std::string fault = CheckKeyFile(key, &read_failure);
    Halted(read_failure);
    if (!fault.empty()) {
      Problem(key.path(), fault);
      return;
    }
    auto at = key.First();
    if (!at.ok()) return Halted(at.status());
    for (bool more = at->has_value(); more;) {
      KeyCursor& cursor = **at;
      uint32_t record = cursor.record(key.entry_size());
      const uint8_t* value = cursor.value(key.entry_size());
      // The range test must come first: a damaged entry can hold any number, and the number is
      // used as an index.
      const bool kept = record < expected.kept.size() && expected.kept[record];
      std::string entry = "the entry of record " + std::to_string(record);
      if (!kept) {
        Problem(key.path(), entry + " belongs to no live record with a kept value");
      } else if (!std::equal(expected.of(record), expected.of(record) + expected.length, value)) {
        Problem(key.path(), entry + " does not hold the record's value");
      }
      // Clearing the mark makes a second entry for the same record fail the test above, so it is
      // reported as belonging to no live record. Marks still set after the walk are records
      // without an entry.
      if (kept) expected.kept[record] = false;
      auto next = key.Next(cursor);
      // Leaves before the loop for missing entries, which would otherwise name every record the
      // broken walk had not reached. Next moves the same cursor on, so record and value have to be
      // used before it.
      if (!next.ok()) return Halted(next.status());
      more = *next;
    }
    for (uint32_t record = 1; record < expected.kept.size(); ++record) {
      if (expected.kept[record]) Problem(key.path(), "record " + std::to_string(record) + " has no entry");
    }
  }

  // A failure the statement meeting it would halt on becomes a problem, named
  // as the halt would name it.
  void Halted(const Status& failure) {
    if (!failure.halts()) return;
    const std::string where =
        failure.on_io() ? failure.where() + " :" + std::to_string(Number(failure.code())) : failure.where();
    halts_.push_back({where, "the engine halts here: " + ErrorTextAndNumber(failure.code())});
  }

  DataFile& df_;
  std::vector<IntegrityProblem>& problems_;
  std::vector<IntegrityProblem> halts_;
  std::string path_;
  std::vector<Slot> slots_;  // [0] unused
  std::vector<KeptValues> kept_;  // by key
  std::vector<MemoRef> memos_;
};

}  // namespace

std::vector<IntegrityProblem> CheckIntegrity(DataFile& file) {
  std::vector<IntegrityProblem> problems;
  auto path = DataFilePath(file.decl().dos_name);
  if (!path.ok()) return {{std::string(file.decl().dos_name), "is not a valid name: " + ErrorTextAndNumber(path.status().code())}};
  Checker checker(file, problems);
  if (!checker.CheckBeforeOpen(*path)) return problems;
  ErrorCode code = Open(file);
  // A file opened read-only is open all the same, and reading is all that the check needs.
  if (code != ErrorCode::kNone && code != ErrorCode::kFileOpenedReadOnly) {
    const bool memo = code == ErrorCode::kInvalidMemoFile || code == ErrorCode::kMemoFileNotFound;
    problems.push_back({memo ? CompanionPath(*path, ".MEM") : *path, "cannot be opened: " + ErrorTextAndNumber(code)});
  } else {
    checker.CheckOpenFile();
  }
  checker.MoveHaltsTo(problems);
  return problems;
}

// Pairs each possible name with what becomes of the file, then reports the names that exist. An
// invalid file name gives an empty list here, while CheckIntegrity reports it as a problem.
std::vector<IntegrityProblem> FindWorkFiles(FileSystem& fs, const FileDecl& decl) {
  auto path = DataFilePath(decl.dos_name);
  if (!path.ok()) return {};
  const PackWorkFiles pack = PackWorkFilesOf(fs, *path);
  const bool swap = PackSwapPending(fs, *path, OwnerKeyOf(decl));
  const std::string stray_of_pack = "not in use, left alone; the next pack replaces it";
  const std::string stray_of_build = "not in use, left alone; the next build that needs the name replaces it";
  std::vector<std::pair<std::string, std::string>> names = {
      {pack.packed, swap ? "a finished pack waiting to replace " + pack.data + "; the next open for writing completes it"
                         : stray_of_pack},
      {pack.packed_memo, swap ? "a finished pack waiting to replace " + pack.memo : stray_of_pack},
      {CompanionPath(*path, ".KTP"), stray_of_build},
      {CompanionPath(*path, ".BLD"), "a duplicate report of a build, left alone; the next build with duplicates replaces it"},
  };
  for (size_t k = 1; k <= decl.keys.size(); ++k) {
    // The key's path is resolved before the replacement's name is made from it, so for a key file
    // that is a link the name derives from the link's target.
    names.emplace_back(ReplacementPath(fs.Resolve(KeyFilePath(*path, int(k)))), stray_of_build);
  }
  if (fs.Exists(ChangeLogPath(*path))) {
    auto waiting = ChangesWaiting(fs, *path, decl.keys.size(), (decl.attributes & kAttrMemo) != 0);
    // The order of the cases matters: to_write is asked before logged, or a log with changes still
    // to write would be described as one whose changes the files hold already.
    names.emplace_back(ChangeLogPath(*path), !waiting.ok()         ? "the change log, in use or unreadable"
                                             : waiting->to_write() ? "the change log, " + ChangesText(waiting->logged) +
                                                                         " waiting to be written to the files; the next "
                                                                         "open for writing writes them and removes it"
                                             : waiting->logged > 0 ? "the change log, " + ChangesText(waiting->logged) +
                                                                         " that the files hold already; the next open "
                                                                         "for writing removes it"
                                                                   : "the change log, no changes waiting; the next open "
                                                                     "for writing removes it");
  }
  std::vector<IntegrityProblem> found;
  for (const auto& [name, fate] : names) {
    if (!fs.Exists(name)) continue;
    auto file = fs.Open(name, OpenMode::kReadOnly);
    // A file that cannot be opened is still listed, with its size unknown.
    auto size = file.ok() ? (*file)->Size() : Result<uint64_t>(file.status());
    const std::string bytes = size.ok() ? std::to_string(*size) + " bytes" : "size unknown";
    const std::string link = fs.Resolve(name) != name ? ", a link" : "";
    found.push_back({name, "work file (" + bytes + link + "): " + fate});
  }
  return found;
}

}  // namespace lenslog
