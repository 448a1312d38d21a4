#include "app/find.h"

#include <algorithm>
#include <bit>
#include <charconv>
#include <cstring>
#include <limits>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "base/collate.h"
#include "base/decimal.h"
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
  first_ = SetOf(uint8_t(folded_.front()));
  last_ = SetOf(uint8_t(folded_.back()));
  ends_as_blank_ = uint8_t(folded_.back()) == fold_[uint8_t(' ')];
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

#if defined(__SSE2__)
namespace {

// Where a block holds one of up to N bytes, each taken with a bit set (the
// bit that tells the two cases of a letter apart, or none), the block as
// stored from a place of parity `phase` on: the bytes looked for are
// scrambled instead of the block.
template <int N>
class BlockTest {
 public:
  BlockTest(const uint8_t (&bytes)[4], int count, uint8_t bit, uint16_t key, size_t phase)
      : bit_(_mm_set1_epi8(char(bit))) {
    const uint16_t pair = phase == 0 ? key : uint16_t(key << 8 | key >> 8);
    // Setting the bit after scrambling sets it in the byte as it was.
    const __m128i scrambling = _mm_andnot_si128(bit_, _mm_set1_epi16(int16_t(pair)));
    for (int i = 0; i < N; ++i) {
      bytes_[i] = _mm_xor_si128(_mm_set1_epi8(char(bytes[i < count ? i : 0] | bit)), scrambling);
    }
  }
  __m128i Hits(__m128i block) const {
    block = _mm_or_si128(block, bit_);
    __m128i hits = _mm_cmpeq_epi8(block, bytes_[0]);
    for (int i = 1; i < N; ++i) hits = _mm_or_si128(hits, _mm_cmpeq_epi8(block, bytes_[i]));
    return hits;
  }

 private:
  __m128i bit_;
  __m128i bytes_[N];
};

constexpr size_t kFound = SIZE_MAX;

}  // namespace

// Sixteen places at a time, over the first `region` bytes, which are
// scrambled alike: where the text's first byte and its last byte both
// stand, then the bytes between. The last places are taken as one block that
// overlaps the one before it, so that nothing past the region is read.
// Returns kFound, or the first place not looked at.
template <int N, typename PlaceEnd>
size_t ItemMatcher::FoundInBlocks(const Stored& text, size_t region, PlaceEnd place_end) const {
  const size_t to_last = folded_.size() - 1;
  if (region < 16 + to_last) return 0;
  const int first_count = first_.bit ? 1 : first_.count, last_count = last_.bit ? 1 : last_.count;
  auto first = [&](size_t phase) { return BlockTest<N>(first_.bytes, first_count, first_.bit, text.key, phase); };
  auto last = [&](size_t phase) { return BlockTest<N>(last_.bytes, last_count, last_.bit, text.key, phase); };
  auto load = [&](size_t at) { return _mm_loadu_si128(reinterpret_cast<const __m128i*>(text.bytes + at)); };
  auto hits = [&](size_t at, const BlockTest<N>& starts, const BlockTest<N>& ends) {
    return _mm_and_si128(starts.Hits(load(at)), ends.Hits(load(at + to_last)));
  };
  auto found = [&](size_t at, __m128i hits, unsigned skipped) {
    for (unsigned mask = unsigned(_mm_movemask_epi8(hits)) >> skipped << skipped; mask != 0; mask &= mask - 1) {
      const size_t start = at + size_t(std::countr_zero(mask));
      if (FoundAt(text, start, place_end(start))) return true;
    }
    return false;
  };
  const BlockTest<N> starts = first(0), ends = last(to_last % 2);
  size_t at = 0;
  // Two blocks a turn: most turns find nothing in either.
  for (; at + 32 + to_last <= region; at += 32) {
    const __m128i one = hits(at, starts, ends), two = hits(at + 16, starts, ends);
    if (_mm_movemask_epi8(_mm_or_si128(one, two)) != 0 && (found(at, one, 0) || found(at + 16, two, 0))) {
      return kFound;
    }
  }
  if (at + 16 + to_last <= region) {
    if (found(at, hits(at, starts, ends), 0)) return kFound;
    at += 16;
  }
  const size_t tail = region - 16 - to_last;
  if (at - tail < 16 && found(tail, hits(tail, first(tail % 2), last((tail + to_last) % 2)), unsigned(at - tail))) {
    return kFound;
  }
  return tail + 16;
}
#endif

template <typename PlaceEnd>
bool ItemMatcher::FoundIn(const Stored& text, size_t limit, PlaceEnd place_end) const {
  size_t at = 0;
#if defined(__SSE2__)
  const size_t region = std::min(text.size, text.scrambled);
  const int most = std::max(first_.bit ? 1 : first_.count, last_.bit ? 1 : last_.count);
  if (most == 1) at = FoundInBlocks<1>(text, region, place_end);
  else if (most == 2) at = FoundInBlocks<2>(text, region, place_end);
  else if (most <= 4) at = FoundInBlocks<4>(text, region, place_end);
  if (at == kFound) return true;
#endif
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

bool ItemMatcher::Matches(const Stored& record, const Stored& notes) const {
  if (folded_.empty()) return false;
  if (FoundIn(record, record.size, [this](size_t at) { return size_t(place_end_[at]); })) return true;
  if (notes.size != 0 && notes_end_ != 0 &&
      FoundIn(notes, ends_as_blank_ ? notes_end_ : notes.size, [this](size_t) { return notes_end_; })) {
    return true;
  }
  return cost_ && FoundInCost(record);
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
                            std::span<uint8_t> room) {
  Result<std::optional<std::span<const uint8_t>>> stored = memo.StoredText(first_block);
  if (stored.ok() && stored->has_value()) {
    const std::span<const uint8_t> text = **stored;
    return {text.data(), text.size(), format.scrambled ? text.size() : 0, format.key};
  }
  Result<size_t> end = stored.ok() ? memo.ReadText(first_block, room) : Result<size_t>(stored.status());
  if (!end.ok()) Halt("ERROR IN NEXT", ErrorCode::kInvalidMemoFile);
  return ItemMatcher::Stored::Plain(room.data(), *end);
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
    std::vector<uint8_t> notes(memo != nullptr ? memo->memo_length() : 0), record(format.length);
    for (FileScan::Run run = scan.NextRun(); !run.numbers.empty(); run = scan.NextRun()) {
      Keys().KeyWaiting();  // where a Ctrl-Break typed meanwhile raises the flag
      if (BreakPending()) {
        Release(file);
        return {FindOutcome::kStopped, 0};
      }
      for (size_t i = 0; i < run.numbers.size(); ++i) {
        const ItemMatcher::Stored stored{run.data[i], format.length, scrambled, format.scrambled ? format.key : uint16_t(0)};
        const ItemMatcher::Stored stored_notes =
            memo != nullptr && run.memos[i] != 0 ? NotesOf(*memo, run.memos[i], format, notes) : ItemMatcher::Stored();
        if (!matcher.Matches(stored, stored_notes)) continue;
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
