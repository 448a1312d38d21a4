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

// A record and its notes laid out as the matcher reads them: the record's
// bytes, blanks up to kNotesAt, the notes, blanks to the end (whole 16-byte
// blocks, so that they are read a block at a time).
struct ItemText {
  static constexpr size_t kNotesAt = 352;
  static constexpr size_t kSize = 608;
  // Blanks after kSize, so that a text's last byte can be looked at for
  // every place the text may start.
  static constexpr size_t kPadding = 32;
  alignas(16) uint8_t bytes[kSize + kPadding];
  size_t notes_length = 0;  // where the notes' text ends; 0: not looked in

  ItemText();
  // REQUIRES: notes has kItmNotesLength bytes, or none.
  ItemText(const ItmRecord& record, std::span<const char> notes);
  uint8_t* record() { return bytes; }
  uint8_t* notes() { return bytes + kNotesAt; }
};

class ItemMatcher {
 public:
  ItemMatcher(std::string_view text, FindPlaces places = FindPlaces::Everywhere());

  // The text without its trailing blanks was empty: nothing matches.
  bool empty() const { return folded_.empty(); }

  bool Matches(const ItemText& item) const;
  // notes: the memo buffer's 255 bytes, or none for a record without notes.
  bool Matches(const ItmRecord& record, std::span<const char> notes) const {
    return Matches(ItemText(record, notes));
  }

 private:
  // Whether the text starts somewhere in the first `size` bytes within one
  // of the places looked in.
  bool FoundIn(const uint8_t* bytes, size_t size) const;
  bool FoundAt(const uint8_t* bytes, size_t at) const;
  template <int N>
  size_t FoundInBlocks(const uint8_t* bytes, size_t size) const;
  bool FoundInCost(const uint8_t* record) const;

  // The bytes that fold to one byte of the text.
  struct ByteSet {
    uint8_t bytes[4] = {};
    uint8_t count = 0;  // above 4: too many to look for a block at a time
    uint8_t bit = 0;    // two bytes differing in this bit alone (letter case)
  };
  ByteSet SetOf(uint8_t folded) const;

  std::string folded_;   // the text as compared
  const uint8_t* fold_;  // the comparison's table
  ByteSet first_, last_;
  // For each byte of an ItemText, the end of the place it lies in when that
  // place is looked in, else 0.
  std::vector<uint16_t> place_end_;
  bool cost_ = false;  // the cost is looked in and every character of the text can occur in it
  std::string cost_digits_;  // the text's digits, which a cost holding it holds in a row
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
