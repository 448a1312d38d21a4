// The record of an open screen and the stack of open screens. Shared by the
// drawing code, the entry loop, menus and lists; procedures use screen.h and
// entry.h instead.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/video.h"
#include "screen/operand.h"
#include "screen/screen_decl.h"

namespace lenslog {

inline constexpr int kNoItem = -1;

// Whether a text holds nothing but blanks (or nothing).
inline bool AllBlank(std::string_view s) { return s.find_first_not_of(' ') == std::string_view::npos; }

// A menu item as the menu field moves over it.
struct MenuItemPlace {
  uint16_t element = 0;
  int row = 0;  // on the display
  int col = 0;
  int width = 0;
  int up = kNoItem;  // neighbours: indexes into the menu's item list
  int down = kNoItem;
  int left = kNoItem;
  int right = kNoItem;
};

struct FieldEntry {
  uint16_t element = 0;
  bool visited = false;
  // The field's own buffer when it has no variable.
  std::string own_text{};
  double own_value = 0;
  std::vector<MenuItemPlace> items{};  // a menu's items
  // The text a field was left with when an alert key ended it; UpdateFields
  // takes it instead of the screen's (which shows only the visible part).
  std::optional<std::string> pending_text{};
};

// The fields that a repeat runs once per cell.
struct RepeatGroup {
  uint16_t element = 0;  // the kRepeat element
  int first_field = 0;   // field numbers, 0: the repeat has no such fields
  int last_field = 0;
  int cells = 1;
  int index = 1;  // the current cell when the repeat has no index variable
};

struct ScreenRecord {
  uint64_t id = 0;
  const ScreenDecl* decl = nullptr;
  DataArea data{};

  int top = 1;
  int left = 1;
  int rows = 25;
  int cols = 80;
  uint8_t window_colour = 0x07;

  // What lay beneath the window.
  std::vector<Cell> saved{};
  Cursor saved_cursor{};

  // Per element: the working and the selected attribute.
  std::vector<uint8_t> attr;
  std::vector<uint8_t> selected;

  std::vector<FieldEntry> fields{};  // numbered from 1: fields[n - 1]
  std::vector<RepeatGroup> repeats{};

  // The entry loop's position: index of the next field, fields.size() for
  // the end marker.
  std::size_t next = 0;
  int last_completed = 0;
  bool complete = false;  // the run-through
  std::string screen_help{};
  std::string current_help{};

  const Element& element(uint16_t i) const { return decl->elements[i]; }
  int field_count() const { return int(fields.size()); }
  const Element& field_element(int n) const { return element(fields[std::size_t(n - 1)].element); }
};

// The program-wide state of key reading: the last key code (before alert
// translation), the choice of the last menu or list, whether the last field
// ended through an alert key, and the insert mode.
struct KeyState {
  uint16_t last_key = 0;
  int choice = 0;
  bool alert = false;
  bool insert_mode = true;  // the program starts in insert mode
};
KeyState& KeyReading();

// The newest open screen, nullptr when none.
ScreenRecord* CurrentScreen();

// The repeat group an element belongs to, nullptr when none.
RepeatGroup* GroupOf(ScreenRecord& s, const Element& e);
// The repeat's current cell (1-based), taken from its index variable when it
// has one.
int CurrentCell(const ScreenRecord& s, const RepeatGroup& g);
void SetCurrentCell(ScreenRecord& s, RepeatGroup& g, int cell);

// An element's position on the display in a repeat cell (1 when it is not
// repeated).
struct CellPos {
  int row = 1;
  int col = 1;
};
CellPos ElementPos(const ScreenRecord& s, const Element& e, int cell);
// The cell a statement about the element means: `cell` when above 0, else
// the repeat's current cell.
int ResolveCell(const ScreenRecord& s, const Element& e, int cell);

// The width a field or display element covers: its picture's width (an
// entry field's variable's length when that is shorter), a slot's length, a
// box's or bar's columns, a menu item's text.
int ElementWidth(const ScreenRecord& s, const Element& e);

// Writes characters at a display position in one attribute, clipped at the
// display's edges; with `transparent_zero` a 0x00 leaves the cell beneath.
void PutText(int row, int col, std::string_view text, uint8_t attr, bool transparent_zero);
// Sets the attribute of `width` cells, keeping their characters.
void Recolour(int row, int col, int width, uint8_t attr);

}  // namespace lenslog
