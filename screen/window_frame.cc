/*
 * Draws framed windows into the video memory and puts back what they covered. A SavedArea has to
 * be made before DrawWindow runs over the same rect, since it copies the cells and the cursor as
 * they are at that moment. Both allow for a shadow one column to the right and one row below, cut
 * off at the screen's edge.
 */
#include "screen/window_frame.h"

#include <algorithm>

#include "screen/centre.h"

namespace lenslog {
namespace {

constexpr uint8_t kTopLeft = 201, kHorizontal = 205, kTopRight = 187, kVertical = 186,
                  kBottomLeft = 200, kBottomRight = 188;

// On a screen of 25 rows, a window on rows 24 and 25 would need 3 rows with its shadow; the second
// limit leaves 2.
WindowRect WithShadowClipped(const WindowRect& r) {
  WindowRect a = r;
  a.rows = std::min(r.rows + 1, kRows - r.top + 1);
  a.cols = std::min(r.cols + 1, kCols - r.left + 1);
  return a;
}

void Shade(VideoMemory& video, int row, int col) {
  if (row <= kRows && col <= kCols) video.at(row, col).attr = kShadowAttr;
}

}  // namespace

SavedArea::SavedArea(VideoMemory& video, const WindowRect& rect)
    : video_(video), area_(WithShadowClipped(rect)), cursor_(video.cursor()) {
  for (int row = area_.top; row <= area_.bottom(); ++row) {
    for (int col = area_.left; col <= area_.right(); ++col) cells_.push_back(video.at(row, col));
  }
}

SavedArea::~SavedArea() {
  // cells_ holds no positions, so this walk must keep the constructor's order, row by row.
  auto cell = cells_.begin();
  for (int row = area_.top; row <= area_.bottom(); ++row) {
    for (int col = area_.left; col <= area_.right(); ++col) video_.at(row, col) = *cell++;
  }
  video_.cursor() = cursor_;
}

void PutText(VideoMemory& video, int row, int col, std::string_view text, uint8_t attr) {
  for (char c : text) {
    if (col > kCols) break;
    video.at(row, col++) = Cell{uint8_t(c), attr};
  }
}

void DrawWindow(VideoMemory& video, const WindowRect& r, uint8_t attr, bool shadow,
                std::string_view title) {
  for (int row = r.top; row <= r.bottom(); ++row) {
    bool edge = row == r.top || row == r.bottom();
    for (int col = r.left; col <= r.right(); ++col) {
      uint8_t ch = edge ? kHorizontal : ' ';
      if (col == r.left) ch = row == r.top ? kTopLeft : row == r.bottom() ? kBottomLeft : kVertical;
      if (col == r.right()) {
        ch = row == r.top ? kTopRight : row == r.bottom() ? kBottomRight : kVertical;
      }
      video.at(row, col) = Cell{ch, attr};
    }
  }
  if (!title.empty()) PutText(video, r.top + 1, r.left + 1, Centre(title, r.cols - 2), attr);
  if (!shadow) return;
  // This column includes the corner below the window, so the row loop can stop at the right edge.
  for (int row = r.top + 1; row <= r.bottom() + 1; ++row) Shade(video, row, r.right() + 1);
  for (int col = r.left + 1; col <= r.right(); ++col) Shade(video, r.bottom() + 1, col);
}

}  // namespace lenslog
