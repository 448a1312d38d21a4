// The browse list: one page of equipment records in the order of one key,
// sliding over that order as the operator scrolls, with a type-ahead
// locator and the equipment form for Ins, Enter and Del. The three browse
// procedures are this one mechanism run over a table of what differs
// between them (app/browse_tables.cc).
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "app/item_screens.h"
#include "screen/screen_decl.h"

namespace lenslog {

// Fields of every browse screen: two pseudo-fields, then the list.
inline constexpr int kBrowseFirstPass = 1;
inline constexpr int kBrowseLocatorStart = 2;
inline constexpr int kBrowseList = 3;
// The slot of the data area that holds the selected entry (1-based): the
// list's variable and its repeat's index.
inline constexpr uint16_t kSelectorSlot = kFirstOwnSlot;
inline constexpr uint16_t kBrowseSlotCount = kSelectorSlot + 1;

// The find prompt over the locator's row: "Find:", the text as its one
// field (slot kFindTextSlot, picture kPicS30) and a notice after it.
inline constexpr uint16_t kFindTextSlot = kFirstOwnSlot;
inline constexpr uint16_t kFindSlotCount = kFindTextSlot + 1;
inline constexpr size_t kFindTextLength = 30;

// One field of a page entry on the list, and the display element that
// shows it; a cost shows through its element's picture.
struct PageField {
  ItmField field;
  uint16_t element = 0;
  bool cost = false;
};

// The rectangle of the list on the display; what Up and Down scroll.
struct ListArea {
  int row = 0;
  int col = 0;
  int rows = 0;
  int cols = 0;
};

struct BrowseTable {
  const ScreenDecl* screen = nullptr;  // fields as above, data area kBrowseSlotCount
  size_t key = 0;
  std::vector<ItmField> key_fields;  // copied from a page entry before positioning
  int page_size = 10;                // entries
  int lines_per_entry = 1;           // also the lines scrolled past an edge
  ListArea list;
  std::vector<PageField> page_fields;
  ItmField locator_field;        // its length is the locator's width
  uint16_t locator_element = 0;  // the locator's display
  int locator_row = 0;           // where the locator's cursor starts
  int locator_col = 0;
  uint16_t present_value_element = kNoElement;  // kNoElement: no Present Value
  const ScreenDecl* find_prompt = nullptr;  // data area kFindSlotCount
  uint16_t find_notice_element = 0;         // on the find prompt
};

// Runs the browse until the operator leaves it.
// REQUIRES: the equipment file open.
void RunBrowse(const BrowseTable& table);

}  // namespace lenslog
