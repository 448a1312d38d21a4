// Which records list and find write, and in what order.
//
//   find TEXT [--field NAME]...  records holding TEXT in the fields named (or
//                                in any), letter case aside, as Lenslog's
//                                lists find them
//   --where FIELD=VALUE          records whose field is VALUE, letter case
//                                aside; VALUE is read as the field reads it
//                                (a cost as a number, a date as M/D/YY), so
//                                COST=1200.5 is COST=1200.50
//   --by dept|make|vendor        a key's order (records its key leaves out,
//                                whose key fields are blank, are not listed)
//   --sort FIELD [--desc]        every selected record by the field: a cost
//                                as a number, the date as a date, text letter
//                                case aside; equal values by record number
//
// Orders a key keeps are walked, not sorted: file order, --by, and --sort
// DEPT, MAKE or VENDER, which order as their keys do (department then make,
// make then model, vendor) with the records the key leaves out first. Any
// other --sort keeps, for each selected record, its number and its value
// and no more: the value's bytes (a text field's length, 8 for COST, 4 for
// PURCHASED) and 8 more, so at most 38 bytes a record, before the slack of
// a growing array.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "app/find.h"
#include "engine/format/datafile.h"
#include "tools/lenslog_db/command_line.h"
#include "tools/lenslog_db/equipment_fields.h"

namespace lenslog {

class Selection {
 public:
  // Reads the selection of a command line: "" and out, or what is wrong
  // (an unknown field, a value that does not fit its field, a field that
  // cannot be sorted on).
  static std::string Make(const CommandLine& line, Selection& out);

  // Whether the selection leaves records out (find, --where): a listing of
  // none then ends with status 1.
  bool filters() const { return matcher_ != nullptr || !where_.empty(); }

  // Reads the selected records of the open file in order, each into the
  // record and memo buffers, calling write(record number) for each until it
  // returns false. Returns how many were written.
  uint64_t ForEach(DataFile& file, const std::function<bool(uint32_t)>& write) const;

 private:
  struct Condition {
    const EquipmentField* field;
    std::vector<uint8_t> value;  // as stored, and folded when text
  };

  // Whether the record in the buffers is selected.
  bool Selected() const;
  // The walks: a key's order (forwards or backwards), and the sort.
  uint64_t WalkKey(DataFile& file, size_t key, bool backward, const std::function<bool(uint32_t)>& write) const;
  uint64_t Sorted(DataFile& file, const std::function<bool(uint32_t)>& write) const;
  // The sort value of the record in the buffers (sort_width_ bytes).
  void SortValue(uint8_t* out) const;

  std::unique_ptr<ItemMatcher> matcher_;
  std::vector<Condition> where_;
  std::optional<size_t> key_;        // walked in this key's order
  bool key_empty_first_ = false;     // --sort of a key's field: its left-outs too
  const EquipmentField* sort_ = nullptr;  // sorted by this field
  size_t sort_width_ = 0;
  bool descending_ = false;
};

}  // namespace lenslog
