/*
 * Runs the single-record statements on one DataFile, sharing its record buffer, prefix, header and
 * saved key values. The GET forms drop the current record, find a record number and end in
 * GetNumber. ADD, PUT and DELETE make every check that can refuse them first, then change memo,
 * record, header and keys inside a LoggedChangeScope and commit last. Each key change also adjusts
 * the walk in f.sequence, so that reading on finds its place.
 */
#include "engine/ops/records.h"

#include <algorithm>
#include <cstring>
#include <span>
#include <string_view>

#include "base/decimal.h"
#include "base/endian.h"
#include "base/errors.h"
#include "engine/ops/current_memo.h"
#include "engine/ops/must.h"
#include "engine/ops/recovery.h"
#include "platform/halt.h"

namespace lenslog {
namespace {

// Bytes 1 to 4 of the prefix, after the status byte, have two uses: the first memo block while the
// record is live, the next deleted record once it is deleted.
uint32_t MemoLink(const DataFile& f) { return GetU32(f.prefix.data() + 1); }
void SetMemoLink(DataFile& f, uint32_t link) { PutU32(f.prefix.data() + 1, link); }

std::span<uint8_t> MemoBuffer(DataFile& f) { return {f.memo_buffer(), f.decl().memo_length}; }

// GET's memo read halts naming the memo file.
void ReadMemo(DataFile& f) {
  if (Status s = ReadCurrentMemo(f); !s.ok()) HaltOn(s, f.memo()->path());
}

// Reads record n as GET does; 35 for a number outside the file or deleted.
ErrorCode GetNumber(DataFile& f, uint32_t n) {
  // The slot count includes deleted slots: with 10 slots, 3 of them deleted, 10 is in range and 11
  // is not. A deleted slot is refused by the read that follows.
  if (f.records() == 0 || n < 1 || n > f.header().slots) return FailWith(ErrorCode::kRecordNotFound);
  if (!Must(f.ReadRecord(n))) return FailWith(ErrorCode::kRecordNotFound);
  ReadMemo(f);
  f.StandOn(n);
  return ErrorCode::kNone;
}

// The file's walk runs in the order of key k.
bool WalksOn(const DataFile& f, size_t k) {
  return f.sequence.order == SequenceState::Order::kKey && size_t(f.sequence.key) == k;
}

// After an insertion or removal on key k: when it wrote the leaf the walk
// stands on, the walk finds its entry again.
void NoteChangedLeaf(DataFile& f, size_t k) {
  // Only raises the flag, never lowers it, so PUT can call it after the removal and again after
  // the insertion without losing the first result.
  SequenceState& s = f.sequence;
  if (!WalksOn(f, k)) return;
  const auto& changed = f.key(k).changed_nodes();
  if (std::find(changed.begin(), changed.end(), s.cursor.leaf) != changed.end()) {
    s.key_changed = true;
  }
}

// The sequence on key k after an entry of it changed: the walk finds its
// entry again when its leaf changed, and its end flags follow the entry.
void AfterKeyChange(DataFile& f, size_t k, bool is_put) {
  NoteChangedLeaf(f, k);
  if (!WalksOn(f, k)) return;
  SequenceState& s = f.sequence;
  KeyFile& key = f.key(k);
  // Standing on the key's last entry means the end, on its first the start. After a PUT,
  // here_forward or here_backward keeps its flag down even when the record is now that outermost
  // entry.
  s.at_end = s.position == key.header().last_record && !(is_put && s.here_forward);
  s.at_start = s.position == key.header().first_record && !(is_put && s.here_backward);
}

// A record this program may change: 33 otherwise.
bool Available(const DataFile& f) {
  return f.is_open() && f.current_valid() && (f.prefix[0] & (kStatusDeleted | kStatusHeld)) == 0;
}

// One ADD, PUT or DELETE through the file's change journal: its writes are
// held until Commit logs them with one commit and makes them; a statement
// that halts before drops them, and the files stay as they were.
class LoggedChangeScope {
 public:
  explicit LoggedChangeScope(DataFile& f) : journal_(f.journal()) {
    if (journal_ != nullptr) journal_->Begin();
  }
  ~LoggedChangeScope() {
    if (journal_ != nullptr && journal_->in_change()) journal_->Abandon();
  }
  LoggedChangeScope(const LoggedChangeScope&) = delete;
  LoggedChangeScope& operator=(const LoggedChangeScope&) = delete;
  void Commit() {
    if (journal_ != nullptr) Must(journal_->Commit());
  }

 private:
  ChangeJournal* journal_;
};

bool PrefixDeleted(DataFile& f, uint32_t n) { return (Must(f.ReadPrefix(n))[0] & kStatusDeleted) != 0; }

// The nearest live record from `from` stepping by `step`, 0 when none; sets
// the sequence's end flag when the search passes the record it stands on.
uint32_t NearestLive(DataFile& f, uint32_t from, int step, bool& passed_position) {
  uint32_t n = from;
  const uint32_t slots = f.header().slots;
  while (true) {
    // The position is tested before the bound, so a walk standing on the outermost slot is noticed
    // too, and the bound before the step, so n stays within 1 to slots. From 5 stepping by -1 with
    // 4 and 3 deleted, the position is compared with 5, 4 and 3, and 2 is returned.
    if (n == f.sequence.position) passed_position = true;
    if ((step < 0 && n <= 1) || (step > 0 && n >= slots)) return 0;
    n = uint32_t(int64_t(n) + step);
    if (!PrefixDeleted(f, n)) return n;
  }
}

template <typename T>
void FillField(uint8_t* at, T lowest, T highest, int v) {
  T value = v < 0 ? lowest : v > 0 ? highest : T(0);
  std::memcpy(at, &value, sizeof value);  // record buffers hold native numbers
}

void ClearField(const FieldDecl& field, uint8_t* at, int v) {
  switch (field.type) {
    case kTypeDecimal:
      ClearDecimal({at, field.length}, v);
      return;
    case kTypeByte:
      *at = v > 0 ? 255 : 0;
      return;
    case kTypeShort:
      FillField<int16_t>(at, -32767, 32767, v);
      return;
    case kTypeLong:
      FillField<int32_t>(at, -2147483647, 2147483647, v);
      return;
    case kTypeReal:
      FillField<double>(at, -1.7976931348623e+308, 1.7976931348623e+308, v);
      return;
    default:  // text
      std::memset(at, v < 0 ? 0x00 : v > 0 ? 0xFF : ' ', field.length);
  }
}

}  // namespace

ErrorCode Get(DataFile& f, uint32_t n) {
  ClearError();
  Must(OpenIfClosed(f), "ERROR FROM GET");
  // Dropped before the search, so that a GET that fails leaves no current record for a later PUT
  // or DELETE to change.
  f.LoseCurrent();
  f.set_last_op(LastOp::kGet);
  return GetNumber(f, n);
}

ErrorCode GetByKey(DataFile& f, size_t key) {
  ClearError();
  Must(OpenIfClosed(f), "ERROR FROM GET");
  f.LoseCurrent();
  f.set_last_op(LastOp::kGet);
  KeyFile& k = *Must(f.StatementKey(key, "ERROR FROM GET"));
  // The value must be built before GetNumber runs, because reading the found record overwrites the
  // fields it is built from.
  std::vector<uint8_t> value = k.BuildValue(f.record());
  KeySearch found = Must(k.Search(value), "ERROR FROM GET");
  if (found.result != SearchResult::kExact) return FailWith(ErrorCode::kRecordNotFound);
  return GetNumber(f, found.at.record(k.entry_size()));
}

ErrorCode GetByPosition(DataFile& f, size_t key, uint32_t n) {
  ClearError();
  Must(OpenIfClosed(f), "ERROR FROM GET");
  f.LoseCurrent();
  f.set_last_op(LastOp::kGet);
  KeyFile& k = *Must(f.StatementKey(key, "ERROR FROM GET"));
  std::optional<KeyCursor> at = Must(k.EntryAt(n), "ERROR FROM GET");
  if (!at) return FailWith(ErrorCode::kRecordNotFound);
  return GetNumber(f, at->record(k.entry_size()));
}

ErrorCode Add(DataFile& f) {
  ClearError();
  Must(OpenIfClosed(f), "ERROR IN ADD");
  f.set_last_op(LastOp::kAdd);
  // All keys are checked before the first write, so a duplicate on the last key returns 40 with
  // the files unchanged.
  std::vector<std::vector<uint8_t>> values;
  for (size_t i = 0; i < f.key_count(); ++i) {
    KeyFile& k = f.key(i);
    values.push_back(k.BuildValue(f.record()));
    if ((k.key().flags & kKeyDuplicates) == 0 && Must(k.Exists(values.back()), "ERROR IN ADD")) {
      return FailWith(ErrorCode::kCreatesDuplicateKey);
    }
  }
  LoggedChangeScope change(f);
  uint32_t memo_link = 0;
  if (MemoFile* memo = f.memo()) memo_link = Must(memo->WriteNew(MemoBuffer(f)), memo->path());

  DataHeader& h = f.header();
  uint32_t n = 0;
  // Reuses the head of the deleted chain. With head 7 linking to 3 and two slots deleted, the
  // record goes to 7, the head becomes 3 and the count 1. The link is read before the new record
  // overwrites it. A head that is not marked deleted is left alone, and the record gets a new
  // slot.
  if ((h.attributes & kAttrReclaim) != 0 && h.chain_head != 0 && h.deleted != 0) {
    auto head = Must(f.ReadPrefix(h.chain_head));
    if ((head[0] & kStatusDeleted) != 0) {
      n = h.chain_head;
      h.chain_head = GetU32(head.data() + 1);
      h.deleted--;
    }
  }
  if (n == 0) n = ++h.slots;
  f.prefix = {kStatusAdded, 0, 0, 0, 0};
  SetMemoLink(f, memo_link);
  Must(f.WriteRecordAt(n));
  // A reused slot can lie outside the live range: with 4 to 9 live, reusing 2 moves the first to 2
  // and leaves the last at 9. A first_live of 0 means no live record.
  h.last_live = std::max(h.last_live, n);
  if (h.first_live == 0 || h.first_live > n) h.first_live = n;
  f.MoveCurrentTo(n);
  Must(f.WriteHeader());

  for (size_t i = 0; i < f.key_count(); ++i) {
    Must(f.key(i).Insert(n, values[i]), "ERROR IN ADDKEY ");
    f.saved_values[i] = std::move(values[i]);
    AfterKeyChange(f, i, false);
  }
  f.StandOn(n);
  change.Commit();
  return ErrorCode::kNone;
}

ErrorCode Put(DataFile& f) {
  ClearError();
  if (!Available(f)) return FailWith(ErrorCode::kRecordNotAvailable);
  f.set_last_op(LastOp::kPut);
  std::vector<std::vector<uint8_t>> values;
  std::vector<size_t> changed;
  for (size_t i = 0; i < f.key_count(); ++i) {
    KeyFile& k = f.key(i);
    values.push_back(k.BuildValue(f.record()));
    // An unchanged value must be skipped before the duplicate test, where Exists would find the
    // record's own entry and refuse the PUT with 40.
    if (values.back() == f.saved_values[i]) continue;
    if ((k.key().flags & kKeyDuplicates) == 0 && Must(k.Exists(values.back()), "ERROR IN PUT")) {
      return FailWith(ErrorCode::kCreatesDuplicateKey);
    }
    changed.push_back(i);
  }
  LoggedChangeScope change(f);
  f.prefix[0] &= uint8_t(~kStatusHeld);
  // A changed memo goes to new blocks and the old ones are freed.
  const uint32_t old_memo = MemoLink(f);
  // The new memo is written while the old blocks are still in use, so it cannot land on them; they
  // are freed after the keys are done.
  MemoFile* memo = f.memo();
  if (memo != nullptr && !memo->Unchanged(MemoBuffer(f))) {
    SetMemoLink(f, Must(memo->WriteNew(MemoBuffer(f)), memo->path()));
  }
  f.prefix[0] |= kStatusPut;
  Must(f.WriteRecordAt(f.current()));
  if (!changed.empty()) Must(f.WriteHeader());
  for (size_t i : changed) {
    KeyFile& k = f.key(i);
    Must(k.Remove(f.current(), f.saved_values[i]), "ERROR IN PUT");
    NoteChangedLeaf(f, i);  // the insertion may write other nodes
    Must(k.Insert(f.current(), values[i]), "ERROR IN ADDKEY ");
    f.saved_values[i] = std::move(values[i]);
    AfterKeyChange(f, i, true);
  }
  if (old_memo != MemoLink(f)) Must(memo->Free(old_memo), memo->path());
  change.Commit();
  return ErrorCode::kNone;
}

ErrorCode Delete(DataFile& f) {
  ClearError();
  if (!Available(f)) return FailWith(ErrorCode::kRecordNotAvailable);
  f.set_last_op(LastOp::kDelete);
  DataHeader& h = f.header();
  LoggedChangeScope change(f);
  const uint32_t n = f.current();
  // Saved now, because the deleted chain's link takes over these bytes. Deleting 7 with the chain
  // head at 3 makes 7 link to 3 and become the head, so 7 is the first slot offered for reuse.
  const uint32_t memo_link = MemoLink(f);
  f.prefix[0] = uint8_t((f.prefix[0] | kStatusDeleted) & ~kStatusHeld);
  SetMemoLink(f, h.chain_head);
  Must(f.WritePrefixAt(n));
  h.chain_head = n;
  h.deleted++;
  const bool walking = f.sequence.order != SequenceState::Order::kNone;
  // The ends move only when n was one of them; if n was the only live record, both become 0. A
  // walk standing on n or on a deleted slot passed by the search has no live record left in that
  // direction, so its flag is set.
  if (n == h.last_live) {
    bool passed = false;
    h.last_live = NearestLive(f, n, -1, passed);
    if (passed && walking) f.sequence.at_end = true;
  }
  if (n == h.first_live) {
    bool passed = false;
    h.first_live = NearestLive(f, n, +1, passed);
    if (passed && walking) f.sequence.at_start = true;
  }
  Must(f.WriteHeader());
  for (size_t i = 0; i < f.key_count(); ++i) {
    Must(f.key(i).Remove(n, f.saved_values[i]), "ERROR IN DELETE");
    AfterKeyChange(f, i, false);
  }
  if (MemoFile* memo = f.memo(); memo != nullptr && memo_link != 0) {
    Must(memo->Free(memo_link), memo->path());
  }
  f.LoseCurrent();
  change.Commit();
  return ErrorCode::kNone;
}

uint32_t Pointer(const DataFile& f) { return f.is_open() && f.current_valid() ? f.current() : 0; }

uint32_t KeyPointer(DataFile& f, size_t key) {
  // Without a current record the key index is not looked at, so a wrong index halts only when
  // there is one.
  if (Pointer(f) == 0) return 0;
  return Must(Must(f.StatementKey(key, "ERROR IN POINTER"))->PositionOf(f.current()), "ERROR IN POINTER");
}

uint32_t Records(DataFile& f) {
  Must(OpenIfClosed(f), "ERROR IN OPEN");
  return f.records();
}

void Clear(DataFile& f, int v) {
  for (const FieldDecl& field : f.decl().fields) ClearField(field, f.record() + field.offset, v);
  if (f.memo_buffer() != nullptr) {
    std::memset(f.memo_buffer(), v < 0 ? 0x00 : v > 0 ? 0xFF : ' ', f.decl().memo_length);
  }
}

}  // namespace lenslog
