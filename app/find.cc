#include "app/find.h"

#include <algorithm>
#include <bit>
#include <charconv>
#include <cstring>
#include <limits>

#include "app/find_blocks.h"
#include "base/collate.h"
#include "base/decimal.h"
#include "engine/format/datafile.h"
#include "engine/format/key_value.h"
#include "engine/format/memofile.h"
#include "engine/format/scanned_record.h"
#include "engine/ops/file_scan.h"
#include "engine/ops/memory_aids.h"
#include "engine/ops/sequence.h"
#include "picture/picture.h"
#include "platform/ctrl_break.h"
#include "platform/halt.h"
#include "platform/keyboard.h"

namespace lenslog {
namespace {

// Every character a printed or plain cost can hold.
constexpr std::string_view kCostCharacters = "$0123456789,.- ";

// The break hook off while it lives: a Ctrl-Break only raises the flag.
class BreakHookOff {
 public:
  BreakHookOff() : saved_(SetBreakHook(nullptr)) {}
  ~BreakHookOff() { SetBreakHook(saved_); }
  BreakHookOff(const BreakHookOff&) = delete;
  BreakHookOff& operator=(const BreakHookOff&) = delete;

 private:
  BreakHook saved_;
};

}  // namespace

FindPlaces FindPlaces::Everywhere() {
  return {{LENSLOG_ITM_FIELD(DEPT), LENSLOG_ITM_FIELD(CONTACT), LENSLOG_ITM_FIELD(ZIP),
           LENSLOG_ITM_FIELD(MAKE), LENSLOG_ITM_FIELD(MODEL), LENSLOG_ITM_FIELD(DISC),
           LENSLOG_ITM_FIELD(VENDER), LENSLOG_ITM_FIELD(PHONE), LENSLOG_ITM_FIELD(ACCNUMBE),
           LENSLOG_ITM_FIELD(SN), LENSLOG_ITM_FIELD(ADDRESS1), LENSLOG_ITM_FIELD(ADDRESS2),
           LENSLOG_ITM_FIELD(CITY), LENSLOG_ITM_FIELD(STATE), LENSLOG_ITM_FIELD(PAYMENT),
           LENSLOG_ITM_FIELD(PURCHASED)},
          true,
          true};
}

ItemMatcher::ItemMatcher(std::string_view text, FindPlaces places)
    : fold_(KeyTextTable(true)), place_end_(sizeof(ItmRecord), 0) {
  const size_t end = text.find_last_not_of(' ');
  text = end == std::string_view::npos ? std::string_view() : text.substr(0, end + 1);
  for (char c : text) folded_.push_back(char(fold_[uint8_t(c)]));
  if (folded_.empty()) return;
  ends_ = EndsOf(SetOf(uint8_t(folded_.front())), SetOf(uint8_t(folded_.back())), folded_.size());
  ends_as_blank_ = uint8_t(folded_.back()) == fold_[uint8_t(' ')];
  // The blocks of bytes looked at find no place where the text's first or
  // last byte is a zero; a match that would run into the zeros after the
  // notes' text ends in one.
  needs_notes_end_ = ends_as_blank_ || uint8_t(folded_.front()) == fold_[0] || uint8_t(folded_.back()) == fold_[0];
  for (const ItmField& f : places.texts) {
    std::fill_n(place_end_.begin() + f.offset, f.length, uint16_t(f.offset + f.length));
  }
  if (places.notes) notes_end_ = kItmNotesLength;
  // A text with a character no cost shows cannot be in one: the cost is then
  // not formatted at all.
  cost_ = places.cost && std::all_of(text.begin(), text.end(), [](char c) {
            return kCostCharacters.find(c) != std::string_view::npos;
          });
  for (char c : text) {
    if (c >= '0' && c <= '9') cost_digits_.push_back(c);
  }
  // A cost shows at least three digits ("0.05"); one with fewer digits than
  // the text cannot hold them.
  if (cost_digits_.size() > std::numeric_limits<uint64_t>::digits10) cost_ = false;
  if (cost_digits_.size() > 3) {
    cost_least_ = 1;
    for (size_t i = 1; i < cost_digits_.size(); ++i) cost_least_ *= 10;
  }
}

find_blocks::Ends ItemMatcher::EndsOf(const ByteSet& first, const ByteSet& last, size_t length) {
  find_blocks::Ends ends;
  // A letter's two cases are one byte with the bit set.
  const int first_count = first.bit ? 1 : first.count, last_count = last.bit ? 1 : last.count;
  for (int i = 0; i < 4; ++i) {
    ends.first[i] = first.bytes[i < first_count ? i : 0];
    ends.last[i] = last.bytes[i < last_count ? i : 0];
  }
  ends.first_bit = first.bit;
  ends.last_bit = last.bit;
  const int most = std::max(first_count, last_count);
  ends.count = most <= 2 ? most : most <= 4 ? 4 : most;  // above 4: looked for a place at a time
  ends.to_last = length - 1;
  return ends;
}

ItemMatcher::ByteSet ItemMatcher::SetOf(uint8_t folded) const {
  ByteSet set;
  for (int b = 0; b < 256; ++b) {
    if (fold_[b] != folded) continue;
    if (set.count < 4) set.bytes[set.count] = uint8_t(b);
    ++set.count;
  }
  const uint8_t apart = uint8_t(set.bytes[0] ^ set.bytes[1]);
  if (set.count == 2 && std::has_single_bit(apart)) set.bit = apart;
  return set;
}

bool ItemMatcher::FoundAt(const Stored& text, size_t at, size_t place_end) const {
  if (at + folded_.size() > place_end) return false;
  for (size_t i = 0; i < folded_.size(); ++i) {
    if (fold_[text.At(at + i)] != uint8_t(folded_[i])) return false;
  }
  return true;
}

template <typename PlaceEnd>
bool ItemMatcher::FoundIn(const Stored& text, size_t limit, PlaceEnd place_end) const {
  struct Looking {
    const ItemMatcher& matcher;
    const Stored& text;
    PlaceEnd& place_end;
  } looking{*this, text, place_end};
  const find_blocks::Check check = [](void* context, size_t start) {
    const Looking& l = *static_cast<const Looking*>(context);
    return l.matcher.FoundAt(l.text, start, l.place_end(start));
  };
  size_t at = 0;
  if (ends_.count <= 4) {
    find_blocks::Ends ends = ends_;
    ends.key = text.key;
    at = find_blocks::FindBlocks(ends, text.bytes, std::min(text.size, text.scrambled), check, &looking);
    if (at == find_blocks::kFound) return true;
  }
  for (; at + folded_.size() <= limit; ++at) {
    if (FoundAt(text, at, place_end(at))) return true;
  }
  return false;
}

bool ItemMatcher::FoundInCost(const Stored& record) const {
  const Decimal cost = ScannedRecord(0, record.bytes, uint16_t(record.size), true, record.key)
                           .UnpackDecimal(offsetof(ItmRecord, COST), sizeof ItmRecord::COST, 2);
  const int64_t cents = cost.ToCents();
  const uint64_t units = cents < 0 ? uint64_t(0) - uint64_t(cents) : uint64_t(cents);
  if (units < cost_least_) return false;
  // Its digits first: the text's digits stand together in every form of a
  // cost that holds the text.
  char digits[24] = {'0', '0'};
  const size_t zeros = units < 10 ? 2 : units < 100 ? 1 : 0;
  const char* end = std::to_chars(digits + zeros, digits + sizeof digits, units).ptr;
  if (std::string_view(digits, size_t(end - digits)).find(cost_digits_) == std::string_view::npos) return false;
  std::string plain = cost.ToText();
  std::string printed = FormatDecimal(pictures::Cost(), plain);
  for (std::string* s : {&plain, &printed}) {
    for (char& c : *s) c = char(fold_[uint8_t(c)]);
  }
  return printed.find(folded_) != std::string::npos || plain.find(folded_) != std::string::npos;
}

bool ItemMatcher::FoundInRecord(const Stored& record) const {
  return FoundIn(record, record.size, [this](size_t at) { return size_t(place_end_[at]); });
}

bool ItemMatcher::Matches(const Stored& record, const Stored& notes) const {
  return !folded_.empty() && (FoundInRecord(record) || MatchesNotesOrCost(record, notes));
}

bool ItemMatcher::MatchesNotesOrCost(const Stored& record, const Stored& notes) const {
  if (folded_.empty()) return false;
  if (notes.size != 0 && notes_end_ != 0 &&
      FoundIn(notes, ends_as_blank_ ? notes_end_ : notes.size, [this](size_t) { return notes_end_; })) {
    return true;
  }
  return cost_ && FoundInCost(record);
}

void ItemMatcher::FindInRecords(const Stored& first, size_t stride, std::span<const uint32_t> numbers,
                                std::span<uint8_t> holds) const {
  std::fill(holds.begin(), holds.end(), uint8_t(0));
  if (folded_.empty() || numbers.empty()) return;
  struct Looking {
    const ItemMatcher& matcher;
    const Stored& first;
    size_t stride;
    std::span<const uint32_t> numbers;
    std::span<uint8_t> holds;
    size_t next = 0;  // the live record the starts looked at have reached

    size_t Slot(size_t i) const { return size_t(numbers[i] - numbers[0]); }
    Stored Record(size_t i) const {
      Stored r = first;
      r.bytes += Slot(i) * stride;
      return r;
    }
  } looking{*this, first, stride, numbers, holds};
  const find_blocks::Check check = [](void* context, size_t start) {
    Looking& l = *static_cast<Looking*>(context);
    const size_t slot = start / l.stride, at = start % l.stride;
    while (l.next < l.numbers.size() && l.Slot(l.next) < slot) ++l.next;
    if (l.next == l.numbers.size() || l.Slot(l.next) != slot || l.holds[l.next] != 0) return false;
    const Stored r = l.Record(l.next);
    if (at < r.size && l.matcher.FoundAt(r, at, l.matcher.place_end_[at])) l.holds[l.next] = 1;
    return false;  // on to the other records
  };
  // The stretch from the first record's data to the last one's, scrambled
  // alike: the record length is even and so the stride, which the places
  // past the scrambled bytes (an odd last byte) and the prefixes between
  // the records do not keep to; no place lies in a prefix, and the starts
  // whose text reaches past the scrambled bytes are looked at one by one.
  const size_t scrambled = std::min(first.size, first.scrambled);
  const size_t region = looking.Slot(numbers.size() - 1) * stride + scrambled;
  find_blocks::Ends ends = ends_;
  ends.key = first.key;
  if (ends_.count > 4 || find_blocks::FindBlocks(ends, first.bytes, region, check, &looking) == 0) {
    for (size_t i = 0; i < numbers.size(); ++i) holds[i] = FoundInRecord(looking.Record(i));
    return;
  }
  const size_t to_last = folded_.size() - 1;
  for (size_t i = 0; i < numbers.size(); ++i) {
    const Stored r = looking.Record(i);
    for (size_t at = scrambled - std::min(scrambled, to_last); holds[i] == 0 && at + folded_.size() <= r.size; ++at) {
      holds[i] = FoundAt(r, at, place_end_[at]);
    }
  }
}

bool ItemMatcher::Matches(const ItmRecord& record, std::span<const char> notes) const {
  const size_t notes_length =
      notes.size() == kItmNotesLength ? MemoSignificantLength({reinterpret_cast<const uint8_t*>(notes.data()), notes.size()}) : 0;
  return Matches(Stored::Plain(&record, sizeof record), Stored::Plain(notes.data(), notes_length));
}

KeyPlace KeyPlace::Of(size_t key, const ItmRecord& record, uint32_t number) {
  return {BuildKeyValue(kEquipmentDecl.keys[key], reinterpret_cast<const uint8_t*>(&record)), number};
}

namespace {

// The notes of a record as stored: in place when they lie in one memo
// block, else gathered into `room`.
ItemMatcher::Stored NotesOf(MemoFile& memo, uint32_t first_block, const FileScan::Format& format,
                            MemoFile::MemoTextEnd end, std::span<uint8_t> room) {
  Result<std::optional<std::span<const uint8_t>>> stored = memo.StoredText(first_block, end);
  if (stored.ok() && stored->has_value()) {
    const std::span<const uint8_t> text = **stored;
    return {text.data(), text.size(), format.scrambled ? text.size() : 0, format.key};
  }
  Result<size_t> text_end = stored.ok() ? memo.ReadText(first_block, room) : Result<size_t>(stored.status());
  if (!text_end.ok()) Halt("ERROR IN NEXT", ErrorCode::kInvalidMemoFile);
  return ItemMatcher::Stored::Plain(room.data(), *text_end);
}

}  // namespace

FindResult FindNext(DataFile& file, size_t key, const ItemMatcher& matcher, const KeyPlace& start) {
  std::optional<KeyPlace> after, first;
  const BreakHookOff hook_off;
  Buffer(file, kFindBufferBytes);
  Set(file);
  if (!matcher.empty() && FileScan::UsesFileScan(file)) {
    FileScan scan(file, true);
    const FileScan::Format format = scan.format();
    const size_t scrambled = format.scrambled ? format.length & ~size_t(1) : format.length;
    MemoFile* const memo = file.memo();
    const KeyDecl& key_decl = file.decl().keys[key];
    const uint16_t key = format.scrambled ? format.key : uint16_t(0);
    const size_t stride = kRecordPrefixSize + format.length;
    const MemoFile::MemoTextEnd notes_end =
        matcher.NeedsNotesEnd() ? MemoFile::MemoTextEnd::kBeforeZeros : MemoFile::MemoTextEnd::kWithZeros;
    std::vector<uint8_t> notes(memo != nullptr ? memo->memo_length() : 0), record(format.length), holds;
    for (FileScan::Run run = scan.NextRun(); !run.numbers.empty(); run = scan.NextRun()) {
      Keys().KeyWaiting();  // where a Ctrl-Break typed meanwhile raises the flag
      if (BreakPending()) {
        Release(file);
        return {FindOutcome::kStopped, 0};
      }
      holds.resize(run.numbers.size());
      matcher.FindInRecords({run.data[0], format.length, scrambled, key}, stride, run.numbers, holds);
      for (size_t i = 0; i < run.numbers.size(); ++i) {
        if (holds[i] == 0) {
          const ItemMatcher::Stored stored_notes =
              memo != nullptr && run.memos[i] != 0 ? NotesOf(*memo, run.memos[i], format, notes_end, notes) : ItemMatcher::Stored();
          if (!matcher.MatchesNotesOrCost({run.data[i], format.length, scrambled, key}, stored_notes)) continue;
        }
        ScannedRecord(run.numbers[i], run.data[i], format.length, format.scrambled, format.key).Read(0, record);
        KeyPlace place{BuildKeyValue(key_decl, record.data()), run.numbers[i]};
        // A record whose key value is empty is not in the key, so not in the list.
        if (!(key_decl.flags & kKeyKeepEmpty) && KeyValueEmpty(key_decl, place.value.data())) continue;
        if (place > start && (!after || place < *after)) after = place;
        if (!first || place < *first) first = std::move(place);
      }
    }
  }
  Release(file);
  if (after) return {FindOutcome::kFound, after->record};
  if (first) return {FindOutcome::kWrapped, first->record};
  return {FindOutcome::kNotFound, 0};
}

}  // namespace lenslog
