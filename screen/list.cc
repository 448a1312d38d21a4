// List selectors: a bar over the cells of a repeated area, such as the rows
// of a browse list. The repeat's index variable holds the current cell.
#include <algorithm>

#include "platform/bell.h"
#include "screen/field_keys.h"
#include "screen/field_run.h"
#include "screen/screen.h"

namespace lenslog {
namespace {

// Runs the bar over cells numbered down each column first, then across. Run() starts on a cell
// that shows something, then repeats: draw the bar, read a key, restore the cells, and either
// leave the field or move with Step(). Cell numbers count from 1, which leaves 0 free to mean the
// edge.
class ListRun {
 public:
  // Without a valid repeat the list is a single cell. A repeat of 5 down and 2 across gives 10
  // cells, cell 7 being the second row of the second column.
  explicit ListRun(FieldRun& f) : f_(f), group_(GroupOf(f.screen, f.element)) {
    if (f.element.repeat != kNoElement && f.element.repeat < f.screen.decl->elements.size()) {
      const Element& r = f.screen.element(f.element.repeat);
      down_ = std::max(1, int(r.down));
      cells_ = std::max(1, r.down * r.across);
    }
  }

  Leave Run();

 private:
  CellPos Pos(int cell) const { return ElementPos(f_.screen, f_.element, cell); }
  bool Empty(int cell) const;
  int Current() const;
  void SetCurrent(int cell);
  // One step of a move: the next cell, the same cell when the move cannot go
  // anywhere, kAtEdge at the end of the list or column.
  static constexpr int kAtEdge = 0;
  int Step(KeyCode key, int cell) const;
  Leave Complete(int cell, bool with_choice);

  FieldRun& f_;
  RepeatGroup* group_;
  int down_ = 1;
  int cells_ = 1;
};

// Judged by the characters on the display, not by the data, so the rows must be drawn before the
// field runs. Positions off the display are skipped, and a cell lying wholly outside it counts as
// empty.
bool ListRun::Empty(int cell) const {
  const CellPos p = Pos(cell);
  for (int r = p.row; r < p.row + f_.element.rows && r <= kRows; ++r)
    for (int c = p.col; c < p.col + f_.element.cols && c <= kCols; ++c)
      if (r >= 1 && c >= 1 && Video().at(r, c).ch != ' ') return false;
  return true;
}

// The repeat's index variable is preferred to the group's own index; a value outside 1 to cells_
// becomes 1.
int ListRun::Current() const {
  if (group_ == nullptr) return 1;
  const Var* v = RefVar(f_.screen.element(group_->element).index, f_.screen.data);
  const int cell = v ? int(v->GetNumber()) : group_->index;
  return (cell < 1 || cell > cells_) ? 1 : cell;
}

void ListRun::SetCurrent(int cell) {
  if (group_ != nullptr) SetCurrentCell(f_.screen, *group_, cell);
}

// Down and Up stay within a column, while Tab and Shift-Tab run through the whole list. With 5
// down and 10 cells, cell 7 has row 1, column_start 6 and column_end 10.
int ListRun::Step(KeyCode key, int cell) const {
  const bool wrap = f_.options() & kWrap;
  const int row = (cell - 1) % down_;  // 0-based within the column
  const int column_start = cell - row;
  const int column_end = std::min(column_start + down_ - 1, cells_);
  switch (key) {
    case keys::kDown: return cell < column_end ? cell + 1 : (wrap ? column_start : kAtEdge);
    case keys::kUp: return cell > column_start ? cell - 1 : (wrap ? column_end : kAtEdge);
    case keys::kTab: return cell < cells_ ? cell + 1 : (wrap ? 1 : kAtEdge);
    case keys::kShiftTab: return cell > 1 ? cell - 1 : (wrap ? cells_ : kAtEdge);
    case keys::kLeft: {
      if (cell - down_ >= 1) return cell - down_;
      // Left from the first column goes to the last column that has this row: cell 2 of 10, 5
      // down, gives 2 + 5 * (8 / 5) = 7. With one column the result is the cell itself, which
      // Run() takes as no move.
      const int last = cell + down_ * ((cells_ - cell) / down_);  // same row, last column
      return last;
    }
    case keys::kRight: return cell + down_ <= cells_ ? cell + down_ : 1 + row;
    default: return cell;
  }
}

Leave ListRun::Complete(int cell, bool with_choice) {
  SetCurrent(cell);
  if (f_.var != nullptr) f_.var->SetNumber(cell);
  // An alert key arrives here as Enter but chooses nothing, so the choice is 0. In a run-through
  // no key was read, so AlertEnded() would speak of an earlier one and is ignored.
  KeyReading().choice = (with_choice && !(AlertEnded() && !f_.run_through())) ? cell : 0;
  return Leave::kForward;
}

bool Completes(KeyCode key) {
  switch (key) {
    case keys::kEnter:
    case keys::kBackspace:
    case keys::kPgUp:
    case keys::kPgDn:
    case keys::kIns:
    case keys::kDel:
    case keys::kCtrlPgUp:
    case keys::kCtrlPgDn:
      return true;
    default:
      return key >= 32 && key <= 255;
  }
}

Leave ListRun::Run() {
  int cell = Current();
  if (Empty(cell)) {
    cell = 0;
    for (int c = 1; c <= cells_ && cell == 0; ++c)
      if (!Empty(c)) cell = c;
    // Nothing to select: the field is passed over, and neither its variable nor the current cell
    // is changed.
    if (cell == 0) {
      f_.entry.visited = false;
      KeyReading().choice = 0;
      return Leave::kForward;
    }
  }
  SetCurrent(cell);
  const int bar_rows = f_.element.rows, bar_cols = f_.element.cols;
  for (;;) {
    const CellPos p = Pos(cell);
    SetLastArea({p.row, p.col, bar_cols});
    KeyCode key = keys::kEnter;
    if (!f_.run_through()) {
      std::vector<Cell> saved;
      for (int r = 0; r < bar_rows; ++r)
        for (int c = 0; c < bar_cols; ++c)
          if (p.row + r <= kRows && p.col + c <= kCols) saved.push_back(Video().at(p.row + r, p.col + c));
      for (int r = 0; r < bar_rows; ++r) Recolour(p.row + r, p.col, bar_cols, f_.selected);
      key = ReadFieldKey();
      // Restores with the same loops and bounds as the save above; the two must stay alike, or `i`
      // would pair the wrong cells.
      std::size_t i = 0;
      for (int r = 0; r < bar_rows; ++r)
        for (int c = 0; c < bar_cols; ++c)
          if (p.row + r <= kRows && p.col + c <= kCols) Video().at(p.row + r, p.col + c) = saved[i++];
    }
    if (key == keys::kEsc) {
      KeyReading().choice = 0;
      return Leave::kBackward;
    }
    if (Completes(key)) return Complete(cell, true);
    if (key == keys::kHome || key == keys::kEnd) {
      cell = key == keys::kHome ? 1 : cells_;
      // If the end cell is empty, the search goes inward from it: Home on as Tab, End on as
      // Shift-Tab.
      key = key == keys::kHome ? keys::kTab : keys::kShiftTab;
      if (!Empty(cell)) {
        SetCurrent(cell);
        continue;
      }
    } else if (key != keys::kDown && key != keys::kUp && key != keys::kTab && key != keys::kShiftTab &&
               key != keys::kLeft && key != keys::kRight) {
      Beep();
      continue;
    }
    // Moves on over empty cells in the same direction; a move at the edge
    // ends the field (Down, Up, Tab) or goes back (Shift-Tab).
    for (int guard = 0; guard <= 2 * cells_ + 2; ++guard) {
      const int to = Step(key, cell);
      if (to == kAtEdge && key == keys::kShiftTab) {
        SetCurrent(cell);
        KeyReading().choice = 0;
        return Leave::kBackward;
      }
      if (to == kAtEdge) return Complete(cell, false);
      if (to == cell) {
        // Could not move at all: on as Shift-Tab or Tab.
        key = (key == keys::kUp || key == keys::kLeft) ? keys::kShiftTab : keys::kTab;
        continue;
      }
      cell = to;
      if (!Empty(cell)) break;
    }
    SetCurrent(cell);
  }
}

}  // namespace

Leave RunList(FieldRun& f) { return ListRun(f).Run(); }

}  // namespace lenslog
