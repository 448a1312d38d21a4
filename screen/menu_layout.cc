/*
 * Works out, for each menu item, which item the Up, Down, Left and Right keys lead to, from the
 * items' places on the display. The first pass links items on the same row and items in
 * overlapping columns on other rows, wrapping where allowed. The second fills links still missing
 * with the nearest item by a weighted distance. Links are indexes into the vector, so they must be
 * computed again if items are added, moved or reordered.
 */
#include "screen/menu_layout.h"

#include <cstdlib>

#include "screen/screen_decl.h"

namespace lenslog {
namespace {

// Both ends are inclusive: an item at column 5 of width 3 covers 5 to 7, so it overlaps one
// starting at 7 but not one starting at 8.
bool Overlap(const MenuItemPlace& a, const MenuItemPlace& b) {
  const int a_end = a.col + a.width - 1;
  const int b_end = b.col + b.width - 1;
  return a.col <= b_end && b.col <= a_end;
}

// Whether candidate j is nearer to item i than the best so far (kNoItem:
// none yet) among items on other rows: nearer rows first, then the nearer
// starting column, then the one to the right (prefer_right) or the left.
bool NearerVertically(const std::vector<MenuItemPlace>& items, const MenuItemPlace& i, int j, int best,
                      bool prefer_right) {
  if (best == kNoItem) return true;
  const MenuItemPlace& a = items[std::size_t(j)];
  const MenuItemPlace& b = items[std::size_t(best)];
  const int da = std::abs(a.row - i.row), db = std::abs(b.row - i.row);
  if (da != db) return da < db;
  const int ca = std::abs(a.col - i.col), cb = std::abs(b.col - i.col);
  if (ca != cb) return ca < cb;
  return prefer_right ? a.col > b.col : a.col < b.col;
}

// Left and Right wrap round within the row whether or not the menu has kWrap. An item alone on its
// row keeps kNoItem for both, to be filled by the second pass.
void SameRowNeighbours(std::vector<MenuItemPlace>& items, std::size_t n) {
  MenuItemPlace& it = items[n];
  int right = kNoItem, left = kNoItem, leftmost = kNoItem, rightmost = kNoItem;
  for (std::size_t k = 0; k < items.size(); ++k) {
    const MenuItemPlace& o = items[k];
    if (k == n || o.row != it.row) continue;
    const int j = int(k);
    if (o.col > it.col && (right == kNoItem || o.col < items[std::size_t(right)].col)) right = j;
    if (o.col < it.col && (left == kNoItem || o.col > items[std::size_t(left)].col)) left = j;
    if (leftmost == kNoItem || o.col < items[std::size_t(leftmost)].col) leftmost = j;
    if (rightmost == kNoItem || o.col > items[std::size_t(rightmost)].col) rightmost = j;
  }
  it.right = right != kNoItem ? right : leftmost;
  it.left = left != kNoItem ? left : rightmost;
}

// Equal distances are settled to the right for Down and to the left for Up. With items at columns
// 10 and 20 on the next row, both overlapping a wide one at column 15, Down goes to 20.
void VerticalNeighbours(std::vector<MenuItemPlace>& items, std::size_t n, bool wrap) {
  MenuItemPlace& it = items[n];
  int below = kNoItem, above = kNoItem, topmost_above = kNoItem, lowest_below = kNoItem;
  for (std::size_t k = 0; k < items.size(); ++k) {
    const MenuItemPlace& o = items[k];
    if (k == n || o.row == it.row || !Overlap(it, o)) continue;
    const int j = int(k);
    if (o.row > it.row) {
      if (NearerVertically(items, it, j, below, true)) below = j;
      // The lowest candidate below, for Up wrapping round.
      if (lowest_below == kNoItem || o.row > items[std::size_t(lowest_below)].row ||
          (o.row == items[std::size_t(lowest_below)].row &&
           std::abs(o.col - it.col) < std::abs(items[std::size_t(lowest_below)].col - it.col)))
        lowest_below = j;
    } else {
      if (NearerVertically(items, it, j, above, false)) above = j;
      if (topmost_above == kNoItem || o.row < items[std::size_t(topmost_above)].row ||
          (o.row == items[std::size_t(topmost_above)].row &&
           std::abs(o.col - it.col) < std::abs(items[std::size_t(topmost_above)].col - it.col)))
        topmost_above = j;
    }
  }
  // Wrapping applies only if nothing overlaps in the wanted direction: Down from the bottom goes
  // to the topmost overlapping item, Up from the top to the lowest.
  it.down = below != kNoItem ? below : (wrap ? topmost_above : kNoItem);
  it.up = above != kNoItem ? above : (wrap ? lowest_below : kNoItem);
}

// The distance of the second pass, in the 16-bit arithmetic the menus have
// always used: rows weigh 80/25 of a column.
uint16_t Distance(const MenuItemPlace& a, const MenuItemPlace& b) {
  // The division drops the fraction before squaring: 2 rows and 3 columns apart give 160 / 25 = 6,
  // then 36 + 9 = 45.
  const int16_t r = int16_t((int16_t(b.row - a.row) * 80) / 25);
  const int16_t c = int16_t(b.col - a.col);
  return uint16_t(uint16_t(r * r) + uint16_t(c * c));
}

enum class Side { kAbove, kBelow, kLeft, kRight, kAny };

// The strict comparison lets the earlier item in the list win a tie. Columns need not overlap
// here.
int NearestOn(const std::vector<MenuItemPlace>& items, std::size_t n, Side side, bool bounded) {
  const MenuItemPlace& it = items[n];
  int best = kNoItem;
  uint16_t best_d = 0;
  for (std::size_t k = 0; k < items.size(); ++k) {
    if (k == n) continue;
    const MenuItemPlace& o = items[k];
    const bool on_side = side == Side::kAny || (side == Side::kAbove && o.row < it.row) ||
                         (side == Side::kBelow && o.row > it.row) || (side == Side::kLeft && o.col < it.col) ||
                         (side == Side::kRight && o.col > it.col);
    if (!on_side) continue;
    const uint16_t d = Distance(it, o);
    // Bounded searches leave out far items: 20 rows and 79 columns apart give 64 * 64 + 79 * 79 =
    // 10337, which is too far.
    if (bounded && d >= 9999) continue;
    if (best == kNoItem || d < best_d) {
      best = int(k);
      best_d = d;
    }
  }
  return best;
}

// Links set by the first pass are kept, so a wrapped Up or Down goes before a nearer item in a
// column that does not overlap.
void FillMissing(std::vector<MenuItemPlace>& items, std::size_t n) {
  MenuItemPlace& it = items[n];
  if (it.up == kNoItem) it.up = NearestOn(items, n, Side::kAbove, true);
  if (it.down == kNoItem) it.down = NearestOn(items, n, Side::kBelow, true);
  if (it.left == kNoItem) it.left = NearestOn(items, n, Side::kLeft, true);
  if (it.right == kNoItem) it.right = NearestOn(items, n, Side::kRight, true);
  // Left and Right fall back to the nearest item on any side at any distance, so they stay kNoItem
  // only in a menu of one item. Up and Down may stay kNoItem, which lets those keys leave the
  // menu.
  if (it.left == kNoItem) it.left = NearestOn(items, n, Side::kAny, false);
  if (it.right == kNoItem) it.right = NearestOn(items, n, Side::kAny, false);
}

}  // namespace

void ComputeNeighbours(std::vector<MenuItemPlace>& items, uint16_t menu_options) {
  const bool wrap = menu_options & kWrap;
  for (std::size_t n = 0; n < items.size(); ++n) {
    SameRowNeighbours(items, n);
    VerticalNeighbours(items, n, wrap);
  }
  for (std::size_t n = 0; n < items.size(); ++n) FillMissing(items, n);
}

}  // namespace lenslog
