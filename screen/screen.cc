/*
 * Keeps the open screens as a stack of windows on one display, each record holding the cells its
 * window covered. Open fixes the window's place, saves what is beneath, clears it and then runs
 * three passes over the elements: the first paints colour areas and lists the fields, the second
 * derives the attributes, the third draws. The colour map filled by the first pass feeds the
 * second, and the third uses the attributes of the second, so their order matters. Closing
 * restores the saved cells from the newest window down.
 */
#include "screen/screen.h"

#include <algorithm>
#include <array>
#include <memory>

#include "picture/picture.h"
#include "screen/colour.h"
#include "screen/menu_layout.h"
#include "screen/run_length.h"
#include "screen/screen_state.h"

namespace lenslog {
namespace {

// Invariant: screens[i] was opened after screens[i - 1]; ids only grow.
struct ScreenStack {
  // The records are held by pointer so that they keep their address when the vector grows; Open
  // goes on using its reference after the push.
  std::vector<std::unique_ptr<ScreenRecord>> screens;
  uint64_t next_id = 1;
  // Outlives the screens: it anchors the next window that gives no place of its own.
  DisplayArea last_area;
};

ScreenStack& Stack() {
  static ScreenStack stack;
  return stack;
}

int Clamp(int v, int lo, int hi) { return std::max(lo, std::min(hi, v)); }

bool IsField(ElementKind k) {
  return k == ElementKind::kEntry || k == ElementKind::kMenu || k == ElementKind::kPause ||
         k == ElementKind::kList || k == ElementKind::kTextBox;
}

using ColourMap = std::array<uint8_t, std::size_t(kRows * kCols)>;

// Reversal comes last, so it works on the attribute with the blink and bright bits already set.
uint8_t ApplyBits(uint8_t a, uint16_t options) {
  if (options & kBlink) a |= kBlinkBit;
  if (options & kBright) a |= kBrightBit;
  if (options & kReverse) a = ReverseAttr(a);
  return a;
}

uint8_t WindowColour(const ScreenDecl& d) {
  uint8_t a = (d.options & kScreenDefaultColour) ? DefaultColour() : d.colour;
  // ApplyBits tests kBlink, kBright and kReverse, so the three screen options must have the same
  // bit values as those.
  a = ApplyBits(a, d.options & (kScreenBlink | kScreenBright | kScreenReverse));
  // An override replaces the whole attribute, option bits included.
  if (auto o = ColourOverride()) a = *o;
  return DisplayAttr(a);
}

// Must run once the window's place and size are final and before ClearWindow. The cells are stored
// row by row, the order in which RestoreBeneath reads them back.
void SaveBeneath(ScreenRecord& s) {
  s.saved.clear();
  s.saved.reserve(std::size_t(s.rows * s.cols));
  for (int r = 0; r < s.rows; ++r)
    for (int c = 0; c < s.cols; ++c) s.saved.push_back(Video().at(s.top + r, s.left + c));
  s.saved_cursor = Video().cursor();
}

// Gives back the right picture only when the windows opened later are already closed, since they
// may have covered the same cells.
void RestoreBeneath(const ScreenRecord& s) {
  std::size_t i = 0;
  for (int r = 0; r < s.rows; ++r)
    for (int c = 0; c < s.cols; ++c) Video().at(s.top + r, s.left + c) = s.saved[i++];
  Video().cursor() = s.saved_cursor;
}

void ClearWindow(const ScreenRecord& s) {
  const bool transparent = s.decl->options & kScreenTransparent;
  // A transparent window keeps the characters but still takes the window colour; combined with the
  // default colour option it leaves the display untouched.
  const bool keep_colours = transparent && (s.decl->options & kScreenDefaultColour);
  for (int r = 0; r < s.rows; ++r) {
    for (int c = 0; c < s.cols; ++c) {
      Cell& cell = Video().at(s.top + r, s.left + c);
      if (!transparent) cell.ch = ' ';
      if (!keep_colours) cell.attr = s.window_colour;
    }
  }
}

// An element outside a repeat counts as one cell, so callers can loop from 1 to the count in
// either case.
int CellCount(const ScreenRecord& s, const Element& e) {
  if (e.repeat == kNoElement || e.repeat >= s.decl->elements.size()) return 1;
  const Element& r = s.element(e.repeat);
  return std::max(1, r.down * r.across);
}

void PaintColourArea(const ScreenRecord& s, const Element& e, ColourMap& map) {
  // Two attributes are kept apart: the display gets the colour after override and DisplayAttr,
  // while the map gets it before them, because SecondPass applies both itself.
  const uint8_t paint = ApplyBits(e.colour, e.options);
  uint8_t shown = paint;
  if (auto o = ColourOverride()) shown = *o;
  shown = DisplayAttr(shown);
  for (int cell = 1; cell <= CellCount(s, e); ++cell) {
    const CellPos p = ElementPos(s, e, cell);
    for (int r = p.row; r < p.row + e.rows && r <= kRows; ++r) {
      for (int c = p.col; c < p.col + e.cols && c <= kCols; ++c) {
        // Positions above or left of the display are skipped; they would index in front of the
        // map.
        if (r < 1 || c < 1) continue;
        Video().at(r, c) = Cell{' ', shown};
        map[std::size_t((r - 1) * kCols + (c - 1))] = paint;
      }
    }
  }
}

// First pass: colour areas, the field list and the menus' item lists.
void FirstPass(ScreenRecord& s, ColourMap& map) {
  const auto& elements = s.decl->elements;
  // Points into s.fields, whose entries may move when it grows, so it is set anew after each push.
  FieldEntry* menu = nullptr;
  uint16_t items_left = 0;
  for (uint16_t i = 0; i < elements.size(); ++i) {
    const Element& e = elements[i];
    if (e.kind == ElementKind::kColourArea) PaintColourArea(s, e, map);
    // Items go to the latest menu until its item_count is reached; further ones are not added.
    if (e.kind == ElementKind::kMenuItem && menu != nullptr && items_left > 0) {
      const CellPos p = ElementPos(s, e, 1);
      menu->items.push_back(MenuItemPlace{i, p.row, p.col, int(e.text.size())});
      if (--items_left == 0) ComputeNeighbours(menu->items, elements[menu->element].options);
    }
    if (!IsField(e.kind)) continue;
    s.fields.push_back(FieldEntry{i});
    menu = e.kind == ElementKind::kMenu ? &s.fields.back() : nullptr;
    items_left = menu ? e.item_count : 0;
  }
  // The elements ended before the last menu had its full count; the items found still get their
  // neighbours.
  if (menu != nullptr && items_left > 0) ComputeNeighbours(menu->items, elements[menu->element].options);
}

// Needs the field list of FirstPass. Field numbers start at 1, so a first_field of 0 means none
// was found yet.
void FindRepeatGroups(ScreenRecord& s) {
  const auto& elements = s.decl->elements;
  for (uint16_t i = 0; i < elements.size(); ++i) {
    if (elements[i].kind != ElementKind::kRepeat) continue;
    RepeatGroup g;
    g.element = i;
    g.cells = std::max(1, elements[i].down * elements[i].across);
    for (int n = 1; n <= s.field_count(); ++n) {
      const Element& f = s.field_element(n);
      // A list inside a repeat does not count towards the group's first and last field.
      if (f.repeat != i || f.kind == ElementKind::kList) continue;
      if (g.first_field == 0) g.first_field = n;
      g.last_field = n;
    }
    s.repeats.push_back(g);
  }
}

bool HasSelectedAttr(ElementKind k) {
  return k != ElementKind::kText && k != ElementKind::kDisplay && k != ElementKind::kColourArea &&
         k != ElementKind::kRepeat;
}

// Second pass: the working and selected attribute of every element.
void SecondPass(ScreenRecord& s, const ColourMap& map) {
  const auto& elements = s.decl->elements;
  // Gives each element a defined attribute, including the repeats, which the loop passes over.
  s.attr.assign(elements.size(), s.window_colour);
  s.selected.assign(elements.size(), s.window_colour);
  const auto override_colour = ColourOverride();
  for (uint16_t i = 0; i < elements.size(); ++i) {
    const Element& e = elements[i];
    if (e.kind == ElementKind::kRepeat) continue;
    uint8_t base = e.colour;
    if (e.options & kUseColourMap) {
      const CellPos p = ElementPos(s, e, 1);
      // Looks up the colour under the element's first cell. The clamping keeps the index inside
      // the map when the element lies off the display.
      base = map[std::size_t((Clamp(p.row, 1, kRows) - 1) * kCols + (Clamp(p.col, 1, kCols) - 1))];
    }
    uint8_t working = ApplyBits(base, e.options);
    if (override_colour) working = *override_colour;
    working = DisplayAttr(working);
    s.attr[i] = working;
    if (!HasSelectedAttr(e.kind)) continue;
    uint8_t sel;
    if (e.options & kSelectedReverse) {
      sel = ReverseAttr(working);
    } else {
      sel = override_colour ? ReverseAttr(*override_colour) : ApplyBits(e.selected_colour, e.options);
      sel = DisplayAttr(sel);
      // A selected item must look different from the others, so equal attributes are told apart by
      // reversing.
      if (sel == working) sel = ReverseAttr(working);
    }
    s.selected[i] = sel;
  }
}

// Third pass: texts and menu items drawn, fields' areas recoloured.
void ThirdPass(const ScreenRecord& s) {
  const auto& elements = s.decl->elements;
  for (uint16_t i = 0; i < elements.size(); ++i) {
    const Element& e = elements[i];
    // A repeated element is drawn once for each cell of its repeat.
    for (int cell = 1; cell <= CellCount(s, e); ++cell) {
      const CellPos p = ElementPos(s, e, cell);
      switch (e.kind) {
        case ElementKind::kText:
          if (e.options & kStoredText) {
            PutText(p.row, p.col, (e.options & kRunLength) ? DecodeRunLength(e.text) : std::string(e.text),
                    s.attr[i], true);
          } else {
            // Without a stored text only the colour of the slot is set; its characters stay as
            // they are.
            Recolour(p.row, p.col, e.slot_length, s.attr[i]);
          }
          break;
        case ElementKind::kMenuItem:
          PutText(p.row, p.col, e.text, s.attr[i], true);
          break;
        case ElementKind::kDisplay:
        case ElementKind::kEntry:
          Recolour(p.row, p.col, ElementWidth(s, e), s.attr[i]);
          break;
        case ElementKind::kTextBox:
          for (int r = 0; r < e.rows; ++r) Recolour(p.row + r, p.col, e.cols, s.attr[i]);
          break;
        default:
          break;
      }
    }
  }
}

// Closes the newest first, because each window's saved cells may show parts of the windows below
// it.
void CloseFrom(std::size_t index) {
  auto& screens = Stack().screens;
  while (screens.size() > index) {
    RestoreBeneath(*screens.back());
    screens.pop_back();
  }
}

}  // namespace

KeyState& KeyReading() {
  static KeyState keys;
  return keys;
}

ScreenRecord* CurrentScreen() {
  auto& screens = Stack().screens;
  return screens.empty() ? nullptr : screens.back().get();
}

int OpenScreenCount() { return int(Stack().screens.size()); }

DisplayArea LastArea() { return Stack().last_area; }
void SetLastArea(DisplayArea area) { Stack().last_area = area; }

WindowPlace PlaceWindow(DisplayArea anchor, int rows, int cols, int top, int left) {
  // A given top or left replaces the anchor. The row is set one less because the window starts
  // below the anchor: top 7 gives anchor row 6 and w.top 7 when it fits.
  if (top > 0 || left > 0) anchor.width = 0;
  if (top > 0) anchor.row = top - 1;
  if (left > 0) anchor.col = left;
  WindowPlace w;
  // Below the anchor is preferred, then above, then the middle of the display. An anchor at row 20
  // without room below puts a window of 4 rows at 16, so it ends on row 19.
  if (kRows - anchor.row >= rows) {
    w.top = anchor.row + 1;
  } else if (anchor.row - 1 < rows) {
    w.top = (kRows - rows) / 2 + 1;
  } else {
    w.top = anchor.row - rows;
  }
  const int col = Clamp(anchor.col, 1, kCols);
  // To the right of the anchor is preferred: column 10 and width 8 give left 18. Otherwise the
  // window's right edge goes to the anchor's column, so column 70 and 20 columns give 51; if that
  // is too narrow, it is centred.
  if (kCols + 1 - col - anchor.width >= cols) {
    w.left = col + anchor.width;
  } else if (cols > col) {
    w.left = (kCols - cols) / 2 + 1;
  } else {
    w.left = col - cols + 1;
  }
  w.top = Clamp(w.top, 1, kRows);
  w.left = Clamp(w.left, 1, kCols);
  return w;
}

Screen Screen::Open(const ScreenDecl& decl, DataArea data) {
  // A screen without rows takes the whole display and closes all open ones first, before it saves
  // what lies beneath.
  if (decl.rows == 0) CloseFrom(0);
  auto rec = std::make_unique<ScreenRecord>();
  ScreenRecord& s = *rec;
  s.id = Stack().next_id++;
  s.decl = &decl;
  s.data = data;
  s.rows = decl.rows == 0 ? kRows : std::min<int>(decl.rows, kRows);
  s.cols = decl.cols == 0 ? kCols : std::min<int>(decl.cols, kCols);
  if (decl.rows != 0) {
    const WindowPlace w =
        PlaceWindow(LastArea(), s.rows, s.cols, RefNumber(decl.top, data, 0), RefNumber(decl.left, data, 0));
    s.top = w.top;
    s.left = w.left;
  }
  // A window that would run past the display's edge is cut at the edge.
  s.rows = std::min(s.rows, kRows - s.top + 1);
  s.cols = std::min(s.cols, kCols - s.left + 1);
  SaveBeneath(s);
  s.window_colour = WindowColour(decl);
  ClearWindow(s);
  s.screen_help = RefText(decl.help, data);
  s.current_help = s.screen_help;
  Stack().screens.push_back(std::move(rec));

  ColourMap map;
  // Elements outside any colour area then find the window's colour in the map.
  map.fill(s.window_colour);
  FirstPass(s, map);
  FindRepeatGroups(s);
  SecondPass(s, map);
  ThirdPass(s);
  // A screen opened later with the default colour option takes this window's colour.
  SetDefaultColour(s.window_colour);
  s.next = 0;
  s.complete = false;
  KeyReading().last_key = 0;
  return Screen(s.id);
}

// Closing a screen also closes those opened after it. An id no longer in the stack means it was
// closed that way or by a full-display screen, and nothing happens; ids are not reused, so a stale
// one cannot hit another screen.
Screen::~Screen() {
  auto& screens = Stack().screens;
  for (std::size_t i = 0; i < screens.size(); ++i) {
    if (screens[i]->id == id_) {
      CloseFrom(i);
      return;
    }
  }
}

RepeatGroup* GroupOf(ScreenRecord& s, const Element& e) {
  if (e.repeat == kNoElement) return nullptr;
  for (auto& g : s.repeats)
    if (g.element == e.repeat) return &g;
  return nullptr;
}

// A bound index variable takes precedence over the group's own index. A cell outside the group
// reads as 1: with 6 cells, both 0 and 7 give 1.
int CurrentCell(const ScreenRecord& s, const RepeatGroup& g) {
  const Var* v = RefVar(s.element(g.element).index, s.data);
  const int cell = v ? int(v->GetNumber()) : g.index;
  return (cell < 1 || cell > g.cells) ? 1 : cell;
}

// Writes both places, since CurrentCell may read either.
void SetCurrentCell(ScreenRecord& s, RepeatGroup& g, int cell) {
  g.index = cell;
  if (const Var* v = RefVar(s.element(g.element).index, s.data)) v->SetNumber(cell);
}

// Cells are numbered down the first column, then down the next. With down 3, cell 5 is moved by
// one row step and one column step. The result may lie off the display; PutText and Recolour cut
// there.
CellPos ElementPos(const ScreenRecord& s, const Element& e, int cell) {
  CellPos p{s.top + e.row - 1, s.left + e.col - 1};
  if (e.repeat == kNoElement || e.repeat >= s.decl->elements.size()) return p;
  const Element& r = s.element(e.repeat);
  const int down = std::max<int>(1, r.down);
  p.row += r.row_step * ((cell - 1) % down);
  p.col += r.col_step * ((cell - 1) / down);
  return p;
}

// A cell of 0 or less asks for the group's current cell; an element without a group gets 1.
int ResolveCell(const ScreenRecord& s, const Element& e, int cell) {
  if (cell > 0) return cell;
  for (const auto& g : s.repeats)
    if (g.element == e.repeat) return CurrentCell(s, g);
  return 1;
}

int ElementWidth(const ScreenRecord& s, const Element& e) {
  switch (e.kind) {
    case ElementKind::kEntry: {
      const Picture* pic = RefPicture(e.picture, s.data);
      if (pic == nullptr) return 0;
      const Var* v = RefVar(e.variable, s.data);
      // A text variable shorter than its picture limits the field to the characters it can hold.
      if (v != nullptr && !v->numeric() && v->length() < pic->width) return int(v->length());
      return pic->width;
    }
    case ElementKind::kDisplay: {
      const Picture* pic = RefPicture(e.picture, s.data);
      return pic ? pic->width : 0;
    }
    case ElementKind::kText:
      return (e.options & kStoredText) ? int(e.text.size()) : e.slot_length;
    case ElementKind::kMenuItem:
      return int(e.text.size());
    case ElementKind::kList:
    case ElementKind::kTextBox:
    case ElementKind::kColourArea:
      return e.cols;
    case ElementKind::kPause:
      return int(RefText(e.variable, s.data).size());
    default:
      return 1;
  }
}

// Text is cut at both sides of the display. With transparent_zero, a zero character leaves the
// cell beneath unchanged in character and colour.
void PutText(int row, int col, std::string_view text, uint8_t attr, bool transparent_zero) {
  if (row < 1 || row > kRows) return;
  for (std::size_t i = 0; i < text.size(); ++i) {
    const int c = col + int(i);
    if (c < 1) continue;
    if (c > kCols) break;
    if (transparent_zero && text[i] == '\0') continue;
    Video().at(row, c) = Cell{uint8_t(text[i]), attr};
  }
}

void Recolour(int row, int col, int width, uint8_t attr) {
  if (row < 1 || row > kRows) return;
  for (int c = std::max(col, 1); c < col + width && c <= kCols; ++c) Video().at(row, c).attr = attr;
}

}  // namespace lenslog
