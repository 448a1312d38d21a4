// Finding equipment records by a text they hold: the matcher that tells
// whether a record holds the text, and the walk that finds, from a record of
// a list, the next record in the list's key order that holds it.
//
// A record holds the text when one of the fields looked in contains it,
// letter case aside: both sides are compared byte by byte after the
// upper-casing and the collating table that key values go through, so a
// search finds what the lists' keys treat as equal. Trailing blanks of the
// text do not count; a match never runs from one field into the next. The
// cost is looked in as the lists print it ("$1,200.50") and as plain digits
// ("1200.50").
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "app/declarations.h"
#include "app/find_blocks.h"
#include "app/item_screens.h"

namespace lenslog {

// Where a search looks.
struct FindPlaces {
  std::vector<ItmField> texts;  // text fields of the record
  bool cost = false;
  bool notes = false;

  // Every text field, the cost and the notes.
  static FindPlaces Everywhere();
};

class ItemMatcher {
 public:
  ItemMatcher(std::string_view text, FindPlaces places = FindPlaces::Everywhere());

  // The text without its trailing blanks was empty: nothing matches.
  bool empty() const { return folded_.empty(); }
  // Whether the notes must end where their text ends: else they may be
  // handed over with the zero bytes that follow the text (as a memo block
  // stores them), which no match then reaches.
  bool NeedsNotesEnd() const { return needs_notes_end_; }

  // Bytes as a file stores them: the first `scrambled` of them scrambled
  // with `key` a 16-bit word at a time (its low byte into the even places),
  // the rest as they are; blanks after `size`.
  struct Stored {
    const uint8_t* bytes = nullptr;
    size_t size = 0;
    size_t scrambled = 0;
    uint16_t key = 0;

    // Bytes that are not scrambled.
    static Stored Plain(const void* bytes, size_t size) { return {static_cast<const uint8_t*>(bytes), size, size, 0}; }
    uint8_t At(size_t at) const {
      if (at >= size) return ' ';
      return at < scrambled ? uint8_t(bytes[at] ^ key >> 8 * (at % 2)) : bytes[at];
    }
  };

  // record: a record's data, the declared length of the equipment file;
  // notes: the text of its notes up to where the text ends (none: size 0).
  // The matcher looks at them as stored, copying nothing.
  bool Matches(const Stored& record, const Stored& notes) const;
  // notes: the memo buffer's 255 bytes, or none for a record without notes.
  bool Matches(const ItmRecord& record, std::span<const char> notes) const;

  // Matches in two steps, for a walk over many records: first the fields of
  // records stored one after another, `stride` bytes from one record number
  // to the next from first.bytes on, looked at as one stretch; numbers: the
  // rising record numbers of the live ones, the first at first.bytes (the
  // others' bytes are passed over). Sets holds[i] to 1 when live record i's
  // fields hold the text, else 0.
  // REQUIRES: holds.size() == numbers.size().
  void FindInRecords(const Stored& first, size_t stride, std::span<const uint32_t> numbers,
                     std::span<uint8_t> holds) const;
  // Then the notes and the cost of a record whose fields do not.
  bool MatchesNotesOrCost(const Stored& record, const Stored& notes) const;

 private:
  // Whether the text starts somewhere in `text` within one of the places
  // looked in and ends before `limit` (past text.size, blanks): place_end(at)
  // is the end of the place byte `at` lies in, 0 when not looked in.
  template <typename PlaceEnd>
  bool FoundIn(const Stored& text, size_t limit, PlaceEnd place_end) const;
  bool FoundAt(const Stored& text, size_t at, size_t place_end) const;
  bool FoundInRecord(const Stored& record) const;
  bool FoundInCost(const Stored& record) const;

  // The bytes that fold to one byte of the text.
  struct ByteSet {
    uint8_t bytes[4] = {};
    uint8_t count = 0;  // above 4: too many to look for a block at a time
    uint8_t bit = 0;    // two bytes differing in this bit alone (letter case)
  };
  ByteSet SetOf(uint8_t folded) const;
  static find_blocks::Ends EndsOf(const ByteSet& first, const ByteSet& last, size_t length);

  std::string folded_;   // the text as compared
  const uint8_t* fold_;  // the comparison's table
  find_blocks::Ends ends_;  // the text's first and last byte as looked for a block at a time
  // For each byte of a record, the end of the place it lies in when that
  // place is looked in, else 0.
  std::vector<uint16_t> place_end_;
  size_t notes_end_ = 0;  // kItmNotesLength when the notes are looked in
  // The text ends in a byte that compares as a blank: a match may then run
  // into the blanks after the notes' text.
  bool ends_as_blank_ = false;
  bool needs_notes_end_ = true;
  bool cost_ = false;  // the cost is looked in and every character of the text can occur in it
  std::string cost_digits_;  // the text's digits, which a cost holding it holds in a row
  uint64_t cost_least_ = 0;  // the fewest cents a cost with as many digits has
};

// Where a walk in key order stands: a key value and a record number, as the
// key orders its entries.
struct KeyPlace {
  std::vector<uint8_t> value;
  uint32_t record = 0;

  // The place of a record in the order of `key` of the equipment file.
  static KeyPlace Of(size_t key, const ItmRecord& record, uint32_t number);
  auto operator<=>(const KeyPlace&) const = default;
};

enum class FindOutcome {
  kFound,     // a record after the start holds the text
  kWrapped,   // none after it; the first in key order that does
  kNotFound,  // no record holds it
  kStopped,   // Ctrl-Break stopped the walk
};

struct FindResult {
  FindOutcome outcome = FindOutcome::kNotFound;
  uint32_t record = 0;  // kFound, kWrapped
};

// Finds, in the order of `key`, the first record after `start` that holds
// the text, or, when none does, the first record of all that does; records
// the key leaves out (an empty value) are not looked at. The file
// is read once front to back in file order, through a read-ahead buffer of
// kFindBufferBytes and the memo file's kept blocks, keeping no more than the
// two best places met so far, however large the file. The walk leaves the
// file's order and position undone: the caller sets them anew. It looks for
// a waiting key between runs of records, so that Ctrl-Break is seen; with
// the break hook off it ends the walk as kStopped with the break still
// pending.
// REQUIRES: the file open.
FindResult FindNext(DataFile& file, size_t key, const ItemMatcher& matcher, const KeyPlace& start);

inline constexpr double kFindBufferBytes = 64 * 1024;

}  // namespace lenslog
