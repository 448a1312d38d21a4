/*
 * Turns a parsed command line into a set of record tests plus one of three orders, then reads the
 * matching records into the global buffers ITM and ITM_NOTES and passes their numbers to a
 * callback. Make resolves field names and converts values once, so the walks compare stored bytes
 * without parsing again. ForEach then takes the sort, the key walk or plain file order. The three
 * paths share Selected, which looks at whatever record was read last, so the test and the callback
 * must both come before the next read.
 */
#include "tools/lenslog_db/selection.h"

#include <algorithm>
#include <cstring>
#include <numeric>

#include "app/declarations.h"
#include "base/collate.h"
#include "base/decimal.h"
#include "engine/format/key_value.h"
#include "engine/ops/key_listing.h"
#include "engine/ops/memory_aids.h"
#include "engine/ops/records.h"
#include "engine/ops/sequence.h"
#include "tools/lenslog_db/field_values.h"

namespace lenslog {
namespace {

// The share of the memory aids' room a walk in file order reads ahead in.
constexpr double kFileOrderReadAhead = 0.25;

// A view over the globals, not a copy: its bytes change as soon as another record is read.
EquipmentBuffers Buffers() { return {reinterpret_cast<uint8_t*>(&ITM), reinterpret_cast<uint8_t*>(ITM_NOTES)}; }

// Text as the keys compare it: upper-cased, through the collating table.
void Fold(std::span<uint8_t> text) {
  // Selected folds the record side through this same table; the two must stay alike or text
  // conditions stop matching.
  const uint8_t* fold = KeyTextTable(true);
  for (uint8_t& c : text) c = fold[c];
}

// Whole cents make comparison exact: 1200.5 and 1200.50 both give 120050.
int64_t Cents(std::span<const uint8_t> cost) { return UnpackDecimal(cost, 2).ToCents(); }

// Most significant byte first, so that memcmp orders the bytes as the numbers: 258 in four bytes
// is 00 00 01 02.
void PutBigEndian(uint64_t value, uint8_t* out, size_t size) {
  for (size_t i = 0; i < size; ++i) out[i] = uint8_t(value >> (8 * (size - 1 - i)));
}

// The @D1 text of a purchase date (" 1/05/91") as year, month and day in one
// number that orders as the dates do; 0 for no date.
uint32_t DateOrder(std::span<const uint8_t> text) {
  // " 1/05/91" fills the parts with 1, 5 and 91 and gives 19910105; the leading blank is skipped.
  uint32_t parts[3] = {};
  size_t part = 0;
  bool digits = false;
  for (uint8_t c : text) {
    // The bound keeps the index inside the three parts.
    if (c == '/' && part < 2) {
      ++part;
    } else if (c >= '0' && c <= '9') {
      parts[part] = parts[part] * 10 + uint32_t(c - '0');
      digits = true;
    }
  }
  // A blank date thus sorts before the dated records.
  if (!digits) return 0;
  const auto [month, day, year] = parts;
  return (1900 + year) * 10000 + month * 100 + day;
}

std::string Unknown(const std::string& name) { return "unknown field " + name + " (lenslog-db --help lists them)"; }

std::optional<size_t> KeyOf(ListOrder order) {
  switch (order) {
    case ListOrder::kFile: return std::nullopt;
    case ListOrder::kDept: return BY_DEPT;
    case ListOrder::kMake: return BY_MAKE;
    case ListOrder::kVendor: return BY_VENDER;
  }
  return std::nullopt;
}

// The key a field leads, whose order is the field's.
std::optional<size_t> KeyLedBy(const EquipmentField& field) {
  // The names compared are the field table's own, so the case the user typed plays no part here.
  if (field.name == "DEPT") return BY_DEPT;
  if (field.name == "MAKE") return BY_MAKE;
  if (field.name == "VENDER") return BY_VENDER;
  return std::nullopt;
}

}  // namespace

std::string Selection::Make(const CommandLine& line, Selection& out) {
  // Starts from an empty selection, so nothing from an earlier use remains. After a returned
  // problem, out may be partly filled and is not to be used.
  out = Selection();
  if (line.command == Command::kFind) {
    // With fields named, the search starts from no places and gains one per name; without, it
    // covers them all.
    FindPlaces places = line.find_fields.empty() ? FindPlaces::Everywhere() : FindPlaces{};
    for (const std::string& name : line.find_fields) {
      const EquipmentField* field = FindEquipmentField(name);
      if (field == nullptr) return Unknown(name);
      if (field->kind == FieldKind::kCost) places.cost = true;
      else if (field->kind == FieldKind::kNotes) places.notes = true;
      else places.texts.push_back({field->offset, field->length});
    }
    std::string text;
    if (std::string problem = EncodeCp437(line.find_text, text); !problem.empty()) return problem;
    out.matcher_ = std::make_unique<ItemMatcher>(text, std::move(places));
  }
  for (const Assignment& a : line.where) {
    const EquipmentField* field = FindEquipmentField(a.field);
    if (field == nullptr) return Unknown(a.field);
    // The value as the field stores it.
    ItmRecord record;
    char notes[kItmNotesLength];
    const EquipmentBuffers scratch{reinterpret_cast<uint8_t*>(&record), reinterpret_cast<uint8_t*>(notes)};
    // Letting the field store the value in a cleared scratch record gives the padding and layout a
    // real record has: DEPT=Studio becomes ten bytes, blanks included, and an empty value selects
    // blank fields.
    ClearEquipment(scratch);
    if (std::string problem = SetField(*field, a.value, scratch); !problem.empty()) return problem;
    const std::span<uint8_t> stored = FieldBytes(*field, scratch);
    // Folding is for text; a cost is packed digits, which the table could change.
    if (field->kind != FieldKind::kCost) Fold(stored);
    // Copied, because stored points into the scratch record of this loop pass.
    out.where_.push_back({field, {stored.begin(), stored.end()}});
  }
  out.key_ = KeyOf(line.order);
  if (line.sort_field.empty()) return "";
  const EquipmentField* field = FindEquipmentField(line.sort_field);
  if (field == nullptr) return Unknown(line.sort_field);
  if (field->kind == FieldKind::kNotes) return "NOTES cannot be sorted on";
  out.descending_ = line.descending;
  // Replaces the order taken from --by, also with no key at all when the field leads none.
  out.key_ = KeyLedBy(*field);
  // Here --sort differs from --by: it also lists the records the key leaves out.
  out.key_empty_first_ = out.key_.has_value();
  if (!out.key_) {
    out.sort_ = field;
    // Must equal the number of bytes SortValue writes for the field's kind, since Sorted lays its
    // values out at this spacing.
    out.sort_width_ = field->kind == FieldKind::kCost ? 8 : field->kind == FieldKind::kDate ? 4 : field->length;
  }
  return "";
}

// The conditions are joined by "and": the first that fails rejects the record.
bool Selection::Selected() const {
  if (matcher_ && !matcher_->Matches(ITM, std::span<const char>(ITM_NOTES, kItmNotesLength))) return false;
  for (const Condition& c : where_) {
    const std::span<const uint8_t> bytes = FieldBytes(*c.field, Buffers());
    if (c.field->kind == FieldKind::kCost) {
      if (Cents(bytes) != Cents(c.value)) return false;
      continue;
    }
    const uint8_t* fold = KeyTextTable(true);
    for (size_t i = 0; i < bytes.size(); ++i) {
      // c.value was folded in Make, so just the record's byte is folded here. Both sides are the
      // same field's bytes and so equally long.
      if (fold[bytes[i]] != c.value[i]) return false;
    }
  }
  return true;
}

uint64_t Selection::ForEach(DataFile& file, const std::function<bool(uint32_t)>& write) const {
  // Make leaves key_ empty whenever it sets sort_, so these two tests do not compete.
  if (sort_ != nullptr) return Sorted(file, write);
  if (key_) return WalkKey(file, *key_, descending_, write);
  uint64_t count = 0;
  // Every record once, in file order: read ahead in runs rather than a
  // record at a time.
  Buffer(file, kFileOrderReadAhead);
  Set(file);
  while (Next(file) == ErrorCode::kNone) {
    if (!Selected()) continue;
    // Counted before the call, so the record at which write stops the walk is included.
    ++count;
    if (!write(Pointer(file))) break;
  }
  return count;
}

uint64_t Selection::WalkKey(DataFile& file, size_t key, bool backward,
                            const std::function<bool(uint32_t)>& write) const {
  uint64_t count = 0;
  // Serves both the file-order pass and the key pass; which one it follows depends on whether Set
  // or SetKey came last.
  auto step = [&] { return backward ? Previous(file) : Next(file); };
  auto take = [&] {
    // False means that write asked to stop; a record not selected lets the walk go on.
    if (!Selected()) return true;
    ++count;
    return write(Pointer(file));
  };
  // The records the key leaves out sort before all it holds: a walk in
  // file order finds them.
  const KeyDecl& decl = file.decl().keys[key];
  auto left_out = [&] {
    if (!key_empty_first_ || (decl.flags & kKeyKeepEmpty)) return true;
    Set(file);
    while (step() == ErrorCode::kNone) {
      // take runs just for records whose key value is empty; the others come in the key pass, so
      // none is written twice.
      if (KeyValueEmpty(decl, BuildKeyValue(decl, file.record()).data()) && !take()) return false;
    }
    return true;
  };
  // A key that has lost an entry halts the walk rather than leave out the
  // record (engine/ops/key_listing.h).
  KeyListing listing(file, key);
  if (!backward && !left_out()) return count;
  // Must follow left_out, whose Set puts the file back in file order.
  SetKey(file, key);
  while (step() == ErrorCode::kNone) {
    // Told of records the selection rejects too, since the check concerns the key and not the
    // filter.
    listing.Met(Pointer(file));
    if (!take()) return count;
  }
  // Reached when the key walk ran to its end; after an early stop the entries not yet met prove
  // nothing.
  listing.Finish();
  // Backwards, the left-out records come last and by falling number, the exact reverse of the
  // forward listing.
  if (backward) left_out();
  return count;
}

void Selection::SortValue(uint8_t* out) const {
  const std::span<uint8_t> bytes = FieldBytes(*sort_, Buffers());
  switch (sort_->kind) {
    // With the sign bit turned, -1 cent starts with 7F and 0 with 80, so negative costs come
    // first.
    case FieldKind::kCost:
      // Two's complement with the sign bit turned over orders as unsigned.
      PutBigEndian(uint64_t(Cents(bytes)) ^ (uint64_t(1) << 63), out, 8);
      return;
    case FieldKind::kDate:
      PutBigEndian(DateOrder(bytes), out, 4);
      return;
    default:
      // Folded in the copy, because Fold works in place and would alter the record in the buffers.
      std::memcpy(out, bytes.data(), bytes.size());
      Fold({out, bytes.size()});
      return;
  }
}

// Works in two passes: the first gathers values and numbers of the selected records, the second
// reads those records again in sorted order.
uint64_t Selection::Sorted(DataFile& file, const std::function<bool(uint32_t)>& write) const {
  const size_t width = sort_width_;
  std::vector<uint8_t> values;
  std::vector<uint32_t> numbers;
  Set(file);
  while (Next(file) == ErrorCode::kNone) {
    if (!Selected()) continue;
    // Value i starts at i * width and belongs to numbers[i], so the two arrays must grow together.
    values.resize(values.size() + width);
    SortValue(values.data() + values.size() - width);
    numbers.push_back(Pointer(file));
  }
  std::vector<uint32_t> order(numbers.size());
  std::iota(order.begin(), order.end(), 0u);
  // Sorts positions rather than the values themselves. Equal values fall back on the record
  // number, and descending swaps the arguments, so records 3 and 8 with one value come out as 8,
  // 3.
  auto before = [&](uint32_t a, uint32_t b) {
    const int by_value = std::memcmp(&values[size_t(a) * width], &values[size_t(b) * width], width);
    return by_value != 0 ? by_value < 0 : numbers[a] < numbers[b];
  };
  std::sort(order.begin(), order.end(), [&](uint32_t a, uint32_t b) { return descending_ ? before(b, a) : before(a, b); });
  uint64_t count = 0;
  for (uint32_t i : order) {
    // The buffers hold the last record of the first pass, so each one is fetched again; one that
    // cannot be read now is passed over and not counted.
    if (Get(file, numbers[i]) != ErrorCode::kNone) continue;
    ++count;
    if (!write(numbers[i])) break;
  }
  return count;
}

}  // namespace lenslog
