// The frame of the run-time windows: a double-line box drawn straight into
// the video memory, with a shadow, over an area saved beforehand and put
// back when the window goes.
#pragma once

#include <cstdint>
#include <string_view>
#include <vector>

#include "platform/video.h"

namespace lenslog {

inline constexpr uint8_t kRuntimeWindowAttr = 0x4F;  // bright white on red
inline constexpr uint8_t kShadowAttr = 0x08;

struct WindowRect {
  int top = 1;  // rows and columns from 1
  int left = 1;
  int rows = 1;
  int cols = 1;
  int bottom() const { return top + rows - 1; }
  int right() const { return left + cols - 1; }
};

// Saves the cells of a window plus the column to its right and the row
// below it (for the shadow), and the cursor; puts them back when destroyed.
class SavedArea {
 public:
  SavedArea(VideoMemory& video, const WindowRect& rect);
  ~SavedArea();
  SavedArea(const SavedArea&) = delete;
  SavedArea& operator=(const SavedArea&) = delete;

 private:
  VideoMemory& video_;
  WindowRect area_;  // the window with its shadow, clipped to the screen
  std::vector<Cell> cells_;
  Cursor cursor_;
};

// Draws the frame filled with blanks in `attr`; with `shadow`, the column to
// the right from the second row to one row below and the row below from the
// second column keep their characters and take kShadowAttr. A title is
// centred on the second row.
// REQUIRES: the rect lies on the screen; rows and cols are at least 3.
void DrawWindow(VideoMemory& video, const WindowRect& rect, uint8_t attr, bool shadow,
                std::string_view title = {});

// Writes text from a position in an attribute, clipped at column 80.
void PutText(VideoMemory& video, int row, int col, std::string_view text, uint8_t attr);

}  // namespace lenslog
