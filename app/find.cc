#include "app/find.h"

#include <algorithm>
#include <bit>
#include <charconv>
#include <cstring>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "base/collate.h"
#include "base/decimal.h"
#include "engine/format/key_value.h"
#include "engine/format/memofile.h"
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

// Copies a record's data as stored into `to`, unscrambled as a read leaves
// it: scrambling XORs the record's whole 16-bit words with the key, its
// low byte into even bytes; an odd last byte stays as it is.
void TakeRecord(const uint8_t* stored, const FileScan::Format& format, uint8_t* to) {
  if (!format.scrambled) {
    std::memcpy(to, stored, format.length);
    return;
  }
  const uint8_t pair[2] = {uint8_t(format.key), uint8_t(format.key >> 8)};
  const size_t scrambled_end = format.length & ~size_t(1);
  size_t i = 0;
#if defined(__SSE2__)
  const __m128i pattern = _mm_set1_epi16(int16_t(format.key));
  for (; i + 16 <= scrambled_end; i += 16) {
    const __m128i block = _mm_loadu_si128(reinterpret_cast<const __m128i*>(stored + i));
    _mm_storeu_si128(reinterpret_cast<__m128i*>(to + i), _mm_xor_si128(block, pattern));
  }
#endif
  for (; i < scrambled_end; ++i) to[i] = stored[i] ^ pair[i & 1];
  for (; i < format.length; ++i) to[i] = stored[i];
}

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

ItemText::ItemText() { std::memset(bytes, ' ', sizeof bytes); }

ItemText::ItemText(const ItmRecord& record, std::span<const char> notes) : ItemText() {
  std::memcpy(bytes, &record, sizeof record);
  if (notes.size() != kItmNotesLength) return;
  std::memcpy(this->notes(), notes.data(), notes.size());
  notes_length = MemoSignificantLength({this->notes(), notes.size()});
}

ItemMatcher::ItemMatcher(std::string_view text, FindPlaces places)
    : fold_(KeyTextTable(true)), place_end_(ItemText::kSize, 0) {
  const size_t end = text.find_last_not_of(' ');
  text = end == std::string_view::npos ? std::string_view() : text.substr(0, end + 1);
  for (char c : text) folded_.push_back(char(fold_[uint8_t(c)]));
  if (folded_.empty()) return;
  first_ = SetOf(uint8_t(folded_.front()));
  last_ = SetOf(uint8_t(folded_.back()));
  for (const ItmField& f : places.texts) {
    std::fill_n(place_end_.begin() + f.offset, f.length, uint16_t(f.offset + f.length));
  }
  if (places.notes) {
    std::fill_n(place_end_.begin() + ItemText::kNotesAt, kItmNotesLength,
                uint16_t(ItemText::kNotesAt + kItmNotesLength));
  }
  // A text with a character no cost shows cannot be in one: the cost is then
  // not formatted at all.
  cost_ = places.cost && std::all_of(text.begin(), text.end(), [](char c) {
            return kCostCharacters.find(c) != std::string_view::npos;
          });
  for (char c : text) {
    if (c >= '0' && c <= '9') cost_digits_.push_back(c);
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

bool ItemMatcher::FoundAt(const uint8_t* bytes, size_t at) const {
  if (at + folded_.size() > place_end_[at]) return false;
  for (size_t i = 0; i < folded_.size(); ++i) {
    if (fold_[bytes[at + i]] != uint8_t(folded_[i])) return false;
  }
  return true;
}

#if defined(__SSE2__)
namespace {

// Where a block holds one of up to N bytes, each taken with a bit set (the
// bit that tells the two cases of a letter apart, or none).
template <int N>
class BlockTest {
 public:
  BlockTest(const uint8_t (&bytes)[4], int count, uint8_t bit) : bit_(_mm_set1_epi8(char(bit))) {
    for (int i = 0; i < N; ++i) bytes_[i] = _mm_set1_epi8(char(bytes[i < count ? i : 0] | bit));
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

}  // namespace

// Sixteen places at a time: where the text's first byte and its last byte
// both stand, then the bytes between. Returns where it stopped: the first
// place not looked at, or `size` + 1 when the text was found.
template <int N>
size_t ItemMatcher::FoundInBlocks(const uint8_t* bytes, size_t size) const {
  const int first_count = first_.bit ? 1 : first_.count, last_count = last_.bit ? 1 : last_.count;
  const BlockTest<N> first(first_.bytes, first_count, first_.bit);
  const BlockTest<N> last(last_.bytes, last_count, last_.bit);
  const size_t to_last = folded_.size() - 1;
  // A text longer than the padding after the places has its last places
  // looked at one by one.
  const size_t readable = ItemText::kSize + ItemText::kPadding;
  size_t at = 0;
  for (; at + 16 <= size && at + 16 + to_last <= readable; at += 16) {
    const __m128i starts = _mm_load_si128(reinterpret_cast<const __m128i*>(bytes + at));
    const __m128i ends = _mm_loadu_si128(reinterpret_cast<const __m128i*>(bytes + at + to_last));
    const __m128i hits = _mm_and_si128(first.Hits(starts), last.Hits(ends));
    for (unsigned mask = unsigned(_mm_movemask_epi8(hits)); mask != 0; mask &= mask - 1) {
      if (FoundAt(bytes, at + size_t(std::countr_zero(mask)))) return size + 1;
    }
  }
  return at;
}
#endif

bool ItemMatcher::FoundIn(const uint8_t* bytes, size_t size) const {
  size_t at = 0;
#if defined(__SSE2__)
  const int most = std::max(first_.bit ? 1 : first_.count, last_.bit ? 1 : last_.count);
  if (most == 1) at = FoundInBlocks<1>(bytes, size);
  else if (most == 2) at = FoundInBlocks<2>(bytes, size);
  else if (most <= 4) at = FoundInBlocks<4>(bytes, size);
  if (at > size) return true;
#endif
  for (; at < size; ++at) {
    if (FoundAt(bytes, at)) return true;
  }
  return false;
}

bool ItemMatcher::FoundInCost(const uint8_t* record) const {
  const Decimal cost = UnpackDecimal({record + offsetof(ItmRecord, COST), sizeof ItmRecord::COST}, 2);
  // Its digits first: the text's digits stand together in every form of a
  // cost that holds the text.
  // A cost shows at least three digits ("0.05").
  char digits[24] = {'0', '0'};
  const int64_t cents = cost.ToCents();
  const uint64_t units = cents < 0 ? uint64_t(0) - uint64_t(cents) : uint64_t(cents);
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

bool ItemMatcher::Matches(const ItemText& item) const {
  if (folded_.empty()) return false;
  // Whole blocks: what follows the notes' text is blanks.
  const size_t size = ItemText::kNotesAt + (item.notes_length + 15) / 16 * 16;
  return FoundIn(item.bytes, size) || (cost_ && FoundInCost(item.bytes));
}

KeyPlace KeyPlace::Of(size_t key, const ItmRecord& record, uint32_t number) {
  return {BuildKeyValue(kEquipmentDecl.keys[key], reinterpret_cast<const uint8_t*>(&record)), number};
}

FindResult FindNext(DataFile& file, size_t key, const ItemMatcher& matcher, const KeyPlace& start) {
  std::optional<KeyPlace> after, first;
  const BreakHookOff hook_off;
  Buffer(file, kFindBufferBytes);
  Set(file);
  if (!matcher.empty() && FileScan::UsesFileScan(file)) {
    FileScan scan(file, true);
    const FileScan::Format format = scan.format();
    MemoFile* const memo = file.memo();
    const KeyDecl& key_decl = file.decl().keys[key];
    ItemText item;
    for (FileScan::Run run = scan.NextRun(); !run.numbers.empty(); run = scan.NextRun()) {
      Keys().KeyWaiting();  // where a Ctrl-Break typed meanwhile raises the flag
      if (BreakPending()) {
        Release(file);
        return {FindOutcome::kStopped, 0};
      }
      for (size_t i = 0; i < run.numbers.size(); ++i) {
        TakeRecord(run.data[i], format, item.record());
        item.notes_length = 0;
        if (memo != nullptr && run.memos[i] != 0) {
          Result<size_t> end = memo->ReadText(run.memos[i], {item.notes(), memo->memo_length()});
          if (!end.ok()) Halt("ERROR IN NEXT", ErrorCode::kInvalidMemoFile);
          item.notes_length = *end;
        }
        if (!matcher.Matches(item)) continue;
        KeyPlace place{BuildKeyValue(key_decl, item.record()), run.numbers[i]};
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
