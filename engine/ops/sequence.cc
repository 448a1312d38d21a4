#include "engine/ops/sequence.h"

#include <cstdlib>
#include <optional>
#include <span>
#include <string_view>

#include "base/errors.h"
#include "engine/ops/current_memo.h"
#include "engine/ops/must.h"

namespace lenslog {
namespace {

using Order = SequenceState::Order;

void ClearFlags(SequenceState& s) {
  s.at_start = s.at_end = s.from_edge = false;
  s.here_forward = s.here_backward = s.key_changed = false;
}

void BeginSet(DataFile& f) {
  ClearError();
  Must(OpenIfClosed(f), "ERROR IN SET");
  ClearFlags(f.sequence);
  f.set_last_op(LastOp::kSet);
}

// The key the walk runs on (37 when its key file is closed).
// REQUIRES: key order.
KeyFile& WalkKey(DataFile& f, std::string_view operation) {
  return *Must(f.StatementKey(size_t(f.sequence.key), operation));
}

bool AtEntry(const KeyCursor& c) { return c.index < c.node.count(); }

// Makes the walk stand on the cursor's entry, which becomes the saved entry.
void StandOn(DataFile& f, const KeyFile& k, const KeyCursor& c) {
  SequenceState& s = f.sequence;
  if (&c != &s.cursor) s.cursor = c;
  s.position = c.record(k.entry_size());
  s.saved_value.assign(c.value(k.entry_size()), c.value(k.entry_size()) + k.key_length());
  s.saved_record = s.position;
}

// After a write changed the leaf under the walk: finds the saved entry again.
// When it is gone the walk stands on the entry that followed it, which the
// next NEXT reads.
void FindSavedEntry(DataFile& f, std::string_view operation) {
  SequenceState& s = f.sequence;
  if (!s.key_changed) return;
  s.key_changed = false;
  KeyFile& k = WalkKey(f, operation);
  if (s.saved_value.size() != k.key_length()) return;  // the walk stood on no entry
  KeySearch found = Must(k.Search(s.saved_value, s.saved_record), operation);
  s.cursor = found.at;
  if (found.result == SearchResult::kExact) return;
  s.here_forward = AtEntry(found.at);
  s.here_backward = false;
  if (AtEntry(found.at)) s.position = found.at.record(k.entry_size());
}

// Starts key order on key k; false when the key has no entries (the walk is
// then at both ends).
bool BeginKeyOrder(DataFile& f, size_t key) {
  SequenceState& s = f.sequence;
  KeyFile& k = *Must(f.StatementKey(key, "ERROR IN SET", true));
  s.order = Order::kKey;
  s.key = int(key);
  s.cursor = KeyCursor();
  s.saved_value.clear();
  s.saved_record = 0;
  if (k.header().entries != 0) return true;
  s.position = 0;
  s.at_start = s.at_end = true;
  return false;
}

// The leaf the walk on key stands on, while no write changed it since it
// was copied.
std::optional<KeyCursor> CurrentLeaf(const DataFile& f, size_t key) {
  const SequenceState& s = f.sequence;
  if (s.order != Order::kKey || size_t(s.key) != key || s.key_changed || s.cursor.node.count() == 0) {
    return std::nullopt;
  }
  return s.cursor;
}

// A value with a record number near the walk's place, as the steps of a
// browse page take it, is found from the leaf the walk stands on.
KeySearch SearchKey(KeyFile& k, std::span<const uint8_t> value, std::optional<uint32_t> n,
                    const std::optional<KeyCursor>& near) {
  if (n && near) return Must(k.SearchNear(*near, value, *n), "ERROR IN SET");
  return Must(k.Search(value, n), "ERROR IN SET");
}

ErrorCode SetKeyValueImpl(DataFile& f, size_t key, std::optional<uint32_t> n) {
  const std::optional<KeyCursor> near = CurrentLeaf(f, key);
  BeginSet(f);
  if (!BeginKeyOrder(f, key)) return LastError();
  SequenceState& s = f.sequence;
  KeyFile& k = WalkKey(f, "ERROR IN SET");
  std::vector<uint8_t> value = k.BuildValue(f.record());
  KeySearch found = SearchKey(k, value, n, near);
  if (found.result == SearchResult::kNone) {
    std::optional<KeyCursor> last = Must(k.Last(), "ERROR IN SET");
    if (last) StandOn(f, k, *last);
    s.at_end = true;
    s.here_backward = true;
    return LastError();
  }
  StandOn(f, k, found.at);
  const bool exact = found.result == SearchResult::kExact;
  s.here_forward = true;
  s.here_backward = exact;
  s.at_start = !exact && s.position == k.header().first_record;
  s.saved_value = std::move(value);
  return LastError();
}

ErrorCode FailStep(DataFile& f, bool forward) {
  SequenceState& s = f.sequence;
  (forward ? s.here_backward : s.here_forward) = true;
  (forward ? s.at_end : s.at_start) = true;
  SetError(ErrorCode::kRecordNotAvailable);
  return ErrorCode::kRecordNotAvailable;
}

void BecomeCurrent(DataFile& f, uint32_t n, std::string_view operation) {
  f.StandOn(n);
  Must(ReadCurrentMemo(f), operation);
}

// One step of NEXT (forward) or PREVIOUS in file order.
ErrorCode StepFileOrder(DataFile& f, bool forward, std::string_view operation) {
  SequenceState& s = f.sequence;
  const DataHeader& h = f.header();
  int64_t n = FileOrderStart(f, forward);
  while (n >= 1 && n <= int64_t(h.slots)) {
    Must(f.ReadAhead(uint32_t(n), forward));
    if (Must(f.ReadRecord(uint32_t(n)))) break;
    n += forward ? 1 : -1;
  }
  if (n < 1 || n > int64_t(h.slots)) return FailStep(f, forward);
  s.position = uint32_t(n);
  s.from_edge = s.here_forward = s.here_backward = false;
  if (forward) {
    s.at_end = s.position == h.last_live;
  } else {
    s.at_start = s.position == h.first_live;
  }
  BecomeCurrent(f, s.position, operation);
  return ErrorCode::kNone;
}

// Reads the record a key entry names. An entry naming a record the file
// does not hold, or a deleted one, is damage a walk must not pass over, or
// a listing would silently lack a record: the walk halts naming the key file.
Status ReadEntryRecord(DataFile& f, const KeyFile& k, uint32_t r) {
  const bool in_file = r >= 1 && r <= f.header().slots;
  if (in_file) {
    Result<bool> live = f.ReadRecord(r);
    if (!live.ok()) return live.status();
    if (*live) return Status::Ok();
  }
  const std::string what = in_file ? "deleted record " : "record ";
  return Status::Halting(ErrorCode::kKeyFileMustBeRebuilt,
                         k.path() + " :an entry names " + what + std::to_string(r) +
                             ", which is not in the file; rebuild the key files");
}

// On entering a leaf, the records of all its entries and the leaf after it
// are asked for at once (WillReadRecord, WillReadNode), so that a walk over
// files larger than the processor's caches waits for them together rather
// than for each in turn.
void AskAhead(DataFile& f, KeyFile& k, const KeyCursor& at, bool forward) {
  const unsigned count = at.node.count();
  if (at.index != (forward ? 0 : count - 1)) return;
  for (unsigned i = 0; i < count; ++i) f.WillReadRecord(at.node.number(i, k.entry_size()));
  k.WillReadNode(forward ? at.node.next() : at.node.prev());
}

// Moves the walk's cursor to the entry a step in key order reads, in place
// (a cursor holds a copy of its leaf); false, the cursor unchanged, when
// there is none.
bool StepCursor(DataFile& f, KeyFile& k, bool forward, std::string_view operation) {
  SequenceState& s = f.sequence;
  if (s.from_edge) {
    std::optional<KeyCursor> edge = Must(forward ? k.First() : k.Last(), operation);
    if (edge) s.cursor = *edge;
    return edge.has_value();
  }
  FindSavedEntry(f, operation);
  if (forward ? s.here_forward : s.here_backward) return AtEntry(s.cursor);
  return Must(forward ? k.Next(s.cursor) : k.Previous(s.cursor), operation);
}

// One step of NEXT (forward) or PREVIOUS in key order.
ErrorCode StepKeyOrder(DataFile& f, bool forward, std::string_view operation) {
  SequenceState& s = f.sequence;
  KeyFile& k = WalkKey(f, operation);
  if (!StepCursor(f, k, forward, operation)) return FailStep(f, forward);
  AskAhead(f, k, s.cursor, forward);
  Must(ReadEntryRecord(f, k, s.cursor.record(k.entry_size())), operation);
  StandOn(f, k, s.cursor);
  s.from_edge = s.here_forward = s.here_backward = false;
  if (forward) {
    s.at_end = s.position == k.header().last_record;
  } else {
    s.at_start = s.position == k.header().first_record;
  }
  BecomeCurrent(f, s.position, operation);
  return ErrorCode::kNone;
}

ErrorCode Step(DataFile& f, bool forward) {
  const std::string_view operation = forward ? "ERROR IN NEXT" : "ERROR IN PREVIOUS";
  ClearError();
  SequenceState& s = f.sequence;
  if (!f.is_open() || f.header().slots == 0 || s.order == Order::kNone) {
    (forward ? s.at_end : s.at_start) = true;
    SetError(ErrorCode::kRecordNotAvailable);
    return ErrorCode::kRecordNotAvailable;
  }
  s.at_start = s.at_end = false;
  f.LoseCurrent();
  f.set_last_op(forward ? LastOp::kNext : LastOp::kPrevious);
  return s.order == Order::kFile ? StepFileOrder(f, forward, operation)
                                 : StepKeyOrder(f, forward, operation);
}

bool Live(DataFile& f, uint32_t n) { return (Must(f.ReadPrefix(n))[0] & kStatusDeleted) == 0; }

void SkipFileOrder(DataFile& f, int32_t n) {
  SequenceState& s = f.sequence;
  const DataHeader& h = f.header();
  const bool forward = n > 0;
  const uint32_t edge = forward ? h.last_live : h.first_live;  // where the walk stops
  int64_t remaining = std::abs(int64_t(n));
  uint32_t pos = s.position;
  if (s.from_edge) {
    pos = forward ? h.first_live : h.last_live;
    remaining--;
    s.from_edge = false;
  }
  while (remaining > 0 && (forward ? pos < edge : pos > edge)) {
    pos = forward ? pos + 1 : pos - 1;
    if (Live(f, pos)) remaining--;
  }
  if (remaining > 0 || (forward ? pos > edge : pos < edge)) {
    pos = edge;
    s.from_edge = true;
  }
  s.position = pos;
  (forward ? s.at_end : s.at_start) = pos == edge;
}

void SkipKeyOrder(DataFile& f, int32_t n) {
  SequenceState& s = f.sequence;
  KeyFile& k = WalkKey(f, "ERROR IN SKIP");
  const bool forward = n > 0;
  if (k.header().entries == 0) {  // records, but none in this key
    s.at_start = s.at_end = true;
    return;
  }
  FindSavedEntry(f, "ERROR IN SKIP");
  int64_t remaining = std::abs(int64_t(n));
  std::optional<KeyCursor> at = s.cursor;
  if (s.from_edge) {
    at = Must(forward ? k.First() : k.Last(), "ERROR IN SKIP");
    remaining--;
    s.from_edge = false;
  }
  for (; remaining > 0; --remaining) {
    if (!Must(forward ? k.Next(*at) : k.Previous(*at), "ERROR IN SKIP")) {
      at = Must(forward ? k.Last() : k.First(), "ERROR IN SKIP");
      s.from_edge = true;
      break;
    }
  }
  if (!at) return;  // a key with entries has a first and a last one
  StandOn(f, k, *at);
  if (forward) {
    s.at_end = s.position == k.header().last_record;
  } else {
    s.at_start = s.position == k.header().first_record;
  }
}

}  // namespace

ErrorCode Set(DataFile& f) {
  BeginSet(f);
  SequenceState& s = f.sequence;
  s.order = Order::kFile;
  s.position = 0;
  if (f.records() == 0) {
    s.at_start = s.at_end = true;
  } else {
    s.from_edge = s.here_forward = s.here_backward = true;
  }
  return LastError();
}

ErrorCode SetAt(DataFile& f, uint32_t n) {
  BeginSet(f);
  SequenceState& s = f.sequence;
  s.order = Order::kFile;
  s.position = n;
  if (n > f.header().slots) {
    s.position = f.header().slots;
    s.at_end = true;
  } else if (n == 0) {
    s.position = 1;
    s.at_start = true;
  }
  s.here_forward = s.here_backward = true;
  return LastError();
}

ErrorCode SetThroughKey(DataFile& f, size_t key) {
  BeginSet(f);
  SequenceState& s = f.sequence;
  KeyFile& k = *Must(f.StatementKey(key, "ERROR IN SET", true));
  s.order = Order::kFile;
  KeySearch found = Must(k.Search(k.BuildValue(f.record())), "ERROR IN SET");
  if (found.result == SearchResult::kNone) {
    s.position = k.header().last_record;
    s.at_end = true;
    s.here_backward = true;
    return LastError();
  }
  const bool exact = found.result == SearchResult::kExact;
  s.position = found.at.record(k.entry_size());
  s.here_forward = true;
  s.here_backward = exact;
  s.at_start = !exact && s.position == f.header().first_live;
  return LastError();
}

ErrorCode SetKey(DataFile& f, size_t key) {
  BeginSet(f);
  if (BeginKeyOrder(f, key)) {
    f.sequence.position = 0;
    f.sequence.from_edge = f.sequence.here_forward = f.sequence.here_backward = true;
  }
  return LastError();
}

ErrorCode SetKeyValue(DataFile& f, size_t key) { return SetKeyValueImpl(f, key, std::nullopt); }

ErrorCode SetKeyValue(DataFile& f, size_t key, uint32_t n) { return SetKeyValueImpl(f, key, n); }

ErrorCode SetKeyPosition(DataFile& f, size_t key, uint32_t n) {
  BeginSet(f);
  if (!BeginKeyOrder(f, key)) return LastError();
  SequenceState& s = f.sequence;
  KeyFile& k = WalkKey(f, "ERROR IN SET");
  std::optional<KeyCursor> at;
  if (n == 0) {
    at = Must(k.First(), "ERROR IN SET");
    s.at_start = true;
  } else if (n > k.header().entries) {
    at = Must(k.Last(), "ERROR IN SET");
    s.at_end = true;
  } else {
    at = Must(k.EntryAt(n), "ERROR IN SET");
    s.here_backward = at.has_value();
  }
  if (at) StandOn(f, k, *at);
  s.here_forward = true;
  return LastError();
}

int64_t FileOrderStart(const DataFile& f, bool forward) {
  const SequenceState& s = f.sequence;
  if (s.from_edge) return forward ? 1 : int64_t(f.header().last_live);
  if (forward ? s.here_forward : s.here_backward) return s.position;
  return int64_t(s.position) + (forward ? 1 : -1);
}

ErrorCode Next(DataFile& f) { return Step(f, true); }
ErrorCode Previous(DataFile& f) { return Step(f, false); }

void Skip(DataFile& f, int32_t n) {
  if (n == 0 || !f.is_open()) return;
  ClearError();
  SequenceState& s = f.sequence;
  if (f.records() == 0) {
    s.at_start = s.at_end = true;
    return;
  }
  if (s.order == Order::kNone) return;
  s.at_start = s.at_end = false;
  s.here_forward = s.here_backward = false;
  f.set_last_op(LastOp::kSkip);
  if (s.order == Order::kFile) {
    SkipFileOrder(f, n);
  } else {
    SkipKeyOrder(f, n);
  }
}

bool Eof(const DataFile& f) { return !f.is_open() || f.records() == 0 || f.sequence.at_end; }
bool Bof(const DataFile& f) { return !f.is_open() || f.records() == 0 || f.sequence.at_start; }

}  // namespace lenslog
