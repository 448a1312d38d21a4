// Open screens and the direct display statements.
//
// Opening a screen draws its structure (screen/screen_decl.h) as a window
// over whatever is on the display, saves what lies beneath and makes it the
// current screen, whose fields the entry loop (screen/entry.h) runs. The
// Screen object the opening procedure holds closes it when the procedure
// returns, restoring exactly what lay beneath; screens nest like the calls.
//
// All drawing goes into the video memory (platform/video.h).
//
// A procedure and its screen, in outline:
//
//   constexpr Element kMenuElements[] = {
//       {.kind = ElementKind::kText, .options = kStoredText | kRunLength, .colour = 0x09,
//        .text = "\xC9\xFF\xCD\x4E\xBB"sv},  // element 0
//       {.kind = ElementKind::kDisplay, .colour = 0x03, .row = 2, .col = 22,
//        .picture = Slot(1)},  // element 1
//       {.kind = ElementKind::kEntry, .row = 4, .col = 78},  // field 1: a pseudo-field
//       {.kind = ElementKind::kMenu, .options = kWrap, .row = 4, .col = 78, .variable = Slot(0),
//        .item_count = 2},  // field 2
//       {.kind = ElementKind::kMenuItem, .options = kStoredText | kSelectedReverse,
//        .colour = 0x30, .row = 9, .col = 27, .selected_colour = 0x03,
//        .text = "Records Listed By Make  "},
//       {.kind = ElementKind::kMenuItem, .options = kStoredText | kSelectedReverse,
//        .colour = 0x30, .row = 18, .col = 27, .selected_colour = 0x03,
//        .text = "Quit Equipment Program "},
//   };
//   constexpr ScreenDecl kMenu{.colour = 0x09, .rows = 25, .cols = 80, .top = Num(1),
//                              .left = Num(1), .help = Txt("LENSLG"), .elements = kMenuElements};
//
//   void MAIN() {
//     std::string choice(32, ' ');
//     const Operand data[] = {Var::Text(choice), &pictures::Path()};
//     Screen screen = Screen::Open(kMenu, data);
//     for (;;) {
//       AssignDisplayText(1, "owner");
//       Alert();
//       Alert(keys::kCtrlEsc);
//       Alert(keys::kCtrlEnter);
//       const int field = Accept();
//       if (LastKey() == keys::kCtrlEsc) return;
//       ... act on field, LastKey() and Choice() ...
//     }
//   }  // the screen closes here and what lay beneath comes back
#pragma once

#include <cstdint>
#include <optional>
#include <string_view>

#include "screen/operand.h"
#include "screen/screen_decl.h"

namespace lenslog {

class Screen {
 public:
  // Draws the screen and makes it current: the next field is field 1, the
  // last key code becomes 0. `data` is the opening procedure's data area;
  // it must outlive the screen.
  static Screen Open(const ScreenDecl& decl, DataArea data = {});

  Screen(Screen&& other) noexcept : id_(other.id_) { other.id_ = 0; }
  Screen& operator=(Screen&&) = delete;
  Screen(const Screen&) = delete;
  // Closes this screen and any opened after it, newest first. A screen
  // already closed (by a whole-display screen opened later) is left alone.
  ~Screen();

 private:
  explicit Screen(uint64_t id) : id_(id) {}
  uint64_t id_;
};

// The number of open screens (0 when none).
int OpenScreenCount();

// Assignment to a display field or an empty text slot of the current
// screen, by the element's index in the screen's table: the value is shown
// at once through the field's picture (or cut to the slot's length) in the
// element's colour. `cell` picks the repeat cell of a repeated element;
// 0 means the cell in the repeat's index variable. Does nothing when no
// screen is open or the element is not of that kind.
void AssignDisplay(uint16_t element, double value, int cell = 0);
void AssignDisplayText(uint16_t element, std::string_view text, int cell = 0);

// Show(row, column, text): writes the text at the absolute position; the
// cells keep their colours unless a colour override is set.
void Show(int row, int col, std::string_view text);
// Show with a picture: the value formatted through it.
void Show(int row, int col, double value, const Picture& picture);
// Blank(row, column, rows, columns): blanks over the area; an omitted row or
// column is 1, omitted rows or columns reach the bottom or right edge.
void Blank(std::optional<int> row = {}, std::optional<int> col = {}, std::optional<int> rows = {},
           std::optional<int> cols = {});
// Moves the area's contents up by count lines (down when negative); a count
// of 0 or beyond 25 counts as 1. The freed lines are blank.
void Scroll(int row, int col, int rows, int cols, int count);
// Places the cursor and shows it as the underline cursor.
void SetCursor(int row, int col);
// The cursor statement without a position: hides the cursor.
void HideCursor();
// Bits 4-6 of the cell's attribute (0-7).
int BackgroundAt(int row, int col);

// The screen's window position and size; (1, 1, 25, 80) when none is open.
int ScreenRow();
int ScreenCol();
int ScreenRows();
int ScreenCols();
// A field's position and size on the display, 0 when there is no such field
// or no screen: rows is the repeat count (1 for a menu, the rows of a list
// or text box), columns the field's width.
int FieldRow(int field);
int FieldCol(int field);
int FieldRows(int field);
int FieldCols(int field);

// The area last used on the display (the last field entered, the last show
// or blank): the anchor that places a window opened without a position.
struct DisplayArea {
  int row = 0;
  int col = 0;
  int width = 0;
};
DisplayArea LastArea();
void SetLastArea(DisplayArea area);

// Where a window of rows x cols goes, given the area last used and the top
// row and left column of its header (0: not given).
struct WindowPlace {
  int top = 1;
  int left = 1;
};
WindowPlace PlaceWindow(DisplayArea anchor, int rows, int cols, int top, int left);

}  // namespace lenslog
