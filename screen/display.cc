// The direct display statements and the position queries.
#include <algorithm>

#include "picture/picture.h"
#include "screen/colour.h"
#include "screen/screen.h"
#include "screen/screen_state.h"

namespace lenslog {
namespace {

// The lower bound is applied last, so it wins if lo is above hi.
int Clamp(int v, int lo, int hi) { return std::max(lo, std::min(hi, v)); }

// Writes text over cells; without a colour override they keep their colours.
void WriteKeepingColours(int row, int col, std::string_view text) {
  if (auto o = ColourOverride()) {
    PutText(row, col, text, DisplayAttr(*o), false);
    return;
  }
  // PutText would set the attribute too, so this path writes the characters itself and has to
  // leave out rows and columns off the screen.
  if (row < 1 || row > kRows) return;
  for (std::size_t i = 0; i < text.size(); ++i) {
    const int c = col + int(i);
    if (c < 1) continue;
    if (c > kCols) break;
    Video().at(row, c).ch = uint8_t(text[i]);
  }
}

// Elements count from 0, unlike the fields in FieldOf. A wrong kind is reported like a missing
// element, which lets AssignDisplayText try one kind after the other.
const Element* ElementOf(const ScreenRecord& s, uint16_t element, ElementKind kind) {
  if (element >= s.decl->elements.size()) return nullptr;
  const Element& e = s.element(element);
  return e.kind == kind ? &e : nullptr;
}

// Field numbers run from 1 to field_count(). A null screen is accepted, so a non-null result also
// proves that there is a screen.
const Element* FieldOf(const ScreenRecord* s, int field) {
  if (s == nullptr || field < 1 || field > s->field_count()) return nullptr;
  return &s->field_element(field);
}

}  // namespace

// Writes to a display element through its picture or, failing that, to a text element. Nothing
// happens without a screen or a picture, or when the text element has kStoredText set.
void AssignDisplayText(uint16_t element, std::string_view text, int cell) {
  ScreenRecord* s = CurrentScreen();
  if (s == nullptr) return;
  const Element* e = ElementOf(*s, element, ElementKind::kDisplay);
  std::string shown;
  if (e != nullptr) {
    const Picture* pic = RefPicture(e->picture, s->data);
    if (pic == nullptr) return;
    shown = FormatText(*pic, text);
  } else {
    e = ElementOf(*s, element, ElementKind::kText);
    if (e == nullptr || (e->options & kStoredText)) return;
    shown = std::string(text.substr(0, e->slot_length));
    // Filling the slot wipes what a longer text left behind: "AB" in a slot of 5 writes "AB" and
    // three blanks.
    shown.resize(e->slot_length, ' ');
  }
  const CellPos p = ElementPos(*s, *e, ResolveCell(*s, *e, cell));
  PutText(p.row, p.col, shown, s->attr[element], false);
}

void AssignDisplay(uint16_t element, double value, int cell) {
  ScreenRecord* s = CurrentScreen();
  if (s == nullptr) return;
  const Element* e = ElementOf(*s, element, ElementKind::kDisplay);
  if (e == nullptr) {
    // The element may still be a text element, which AssignDisplayText looks up, so the number
    // goes there as text.
    AssignDisplayText(element, NumberText(value), cell);
    return;
  }
  const Picture* pic = RefPicture(e->picture, s->data);
  if (pic == nullptr) return;
  const CellPos p = ElementPos(*s, *e, ResolveCell(*s, *e, cell));
  PutText(p.row, p.col, Format(*pic, value), s->attr[element], false);
}

void Show(int row, int col, std::string_view text) {
  row = Clamp(row, 1, kRows);
  col = Clamp(col, 1, kCols);
  WriteKeepingColours(row, col, text);
  // Records the clamped position but the width of the whole text, even where the screen's edge cut
  // it off.
  SetLastArea({row, col, int(text.size())});
}

void Show(int row, int col, double value, const Picture& picture) { Show(row, col, Format(picture, value)); }

void Blank(std::optional<int> row, std::optional<int> col, std::optional<int> rows, std::optional<int> cols) {
  const int r0 = Clamp(row.value_or(1), 1, kRows);
  const int c0 = Clamp(col.value_or(1), 1, kCols);
  // The lower bound r0 - 1 allows an empty range: row 5 with 3 rows ends at 7, with 0 rows at 4,
  // and the loop below does nothing. Columns work the same way and give an empty string.
  const int r1 = rows ? Clamp(r0 + *rows - 1, r0 - 1, kRows) : kRows;
  const int c1 = cols ? Clamp(c0 + *cols - 1, c0 - 1, kCols) : kCols;
  const std::string blanks(std::size_t(std::max(0, c1 - c0 + 1)), ' ');
  for (int r = r0; r <= r1; ++r) WriteKeepingColours(r, c0, blanks);
  SetLastArea({r0, c0, int(blanks.size())});
}

// Moves the lines of a rectangle up for a positive count and down for a negative one. The clamping
// leaves at least one row and one column.
void Scroll(int row, int col, int rows, int cols, int count) {
  const int r0 = Clamp(row, 1, kRows);
  const int c0 = Clamp(col, 1, kCols);
  const int r1 = Clamp(r0 + rows - 1, r0, kRows);
  const int c1 = Clamp(c0 + cols - 1, c0, kCols);
  // A count of 0, or one larger than the screen, becomes a single line; 0 counts as up.
  if (count == 0 || count > kRows || count < -kRows) count = count < 0 ? -1 : 1;
  const int height = r1 - r0 + 1;
  const auto o = ColourOverride();
  auto move_line = [&](int to, int from) {
    for (int c = c0; c <= c1; ++c) {
      Cell& dst = Video().at(to, c);
      if (from >= r0 && from <= r1) {
        dst = Video().at(from, c);
      } else {
        // The source lies outside the rectangle, so the cell is blanked and, without an override,
        // keeps its colour. Rows 5 to 9 scrolled by 2 fill rows 8 and 9 this way.
        dst.ch = ' ';
        if (o) dst.attr = DisplayAttr(*o);
      }
    }
  };
  // The order matters because lines move in place: going up starts at the top and going down at
  // the bottom, so a source line is read before it is overwritten.
  if (count > 0) {
    for (int i = 0; i < height; ++i) move_line(r0 + i, r0 + i + count);
  } else {
    for (int i = height - 1; i >= 0; --i) move_line(r0 + i, r0 + i + count);
  }
}

// Also makes the cursor visible and sets its shape, so it undoes HideCursor.
void SetCursor(int row, int col) {
  Cursor& c = Video().cursor();
  c.row = Clamp(row, 1, kRows);
  c.col = Clamp(col, 1, kCols);
  c.visible = true;
  c.shape = CursorShape::kUnderline;
}

void HideCursor() { Video().cursor().visible = false; }

// Bits 4 to 6 give 0 to 7, without the blink bit: 0x30 gives 3.
int BackgroundAt(int row, int col) { return (Video().at(Clamp(row, 1, kRows), Clamp(col, 1, kCols)).attr >> 4) & 7; }

// Without a current screen, this and the next three queries describe the whole display: row 1,
// column 1, kRows by kCols.
int ScreenRow() {
  const ScreenRecord* s = CurrentScreen();
  return s ? s->top : 1;
}
int ScreenCol() {
  const ScreenRecord* s = CurrentScreen();
  return s ? s->left : 1;
}
int ScreenRows() {
  const ScreenRecord* s = CurrentScreen();
  return s ? s->rows : kRows;
}
int ScreenCols() {
  const ScreenRecord* s = CurrentScreen();
  return s ? s->cols : kCols;
}

// Returns 0 for a number that is no field and when there is no screen. FieldOf gives null for a
// null s, so testing e covers both.
int FieldRow(int field) {
  const ScreenRecord* s = CurrentScreen();
  const Element* e = FieldOf(s, field);
  return e ? ElementPos(*s, *e, ResolveCell(*s, *e, 0)).row : 0;
}

int FieldCol(int field) {
  const ScreenRecord* s = CurrentScreen();
  const Element* e = FieldOf(s, field);
  return e ? ElementPos(*s, *e, ResolveCell(*s, *e, 0)).col : 0;
}

int FieldRows(int field) {
  const ScreenRecord* s = CurrentScreen();
  const Element* e = FieldOf(s, field);
  if (e == nullptr) return 0;
  switch (e->kind) {
    case ElementKind::kMenu: return 1;
    case ElementKind::kList:
    case ElementKind::kTextBox: return e->rows;
    default: break;
  }
  // A field outside a repeated group counts as one row, and so does one whose group index is
  // beyond the element table.
  if (e->repeat == kNoElement || e->repeat >= s->decl->elements.size()) return 1;
  const Element& r = s->element(e->repeat);
  return std::max(1, r.down * r.across);
}

int FieldCols(int field) {
  const ScreenRecord* s = CurrentScreen();
  const Element* e = FieldOf(s, field);
  return e ? ElementWidth(*s, *e) : 0;
}

}  // namespace lenslog
