// Video memory: the 25 x 80 cells the screens write (a code-page-437
// character and a colour attribute each) and the cursor. Screens write only
// here; the renderer shows it on the terminal.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

namespace lenslog {

inline constexpr int kRows = 25;
inline constexpr int kCols = 80;

struct Cell {
  uint8_t ch = ' ';
  uint8_t attr = 0x07;
  friend bool operator==(const Cell&, const Cell&) = default;
};

enum class CursorShape { kUnderline, kHalfBlock };

struct Cursor {
  int row = 1;  // 1..25
  int col = 1;  // 1..80
  bool visible = true;
  CursorShape shape = CursorShape::kUnderline;
  friend bool operator==(const Cursor&, const Cursor&) = default;
};

class VideoMemory {
 public:
  // Rows and columns count from 1, as on the screen.
  // REQUIRES: 1 <= row <= kRows, 1 <= col <= kCols.
  Cell& at(int row, int col) { return cells_[std::size_t((row - 1) * kCols + (col - 1))]; }
  const Cell& at(int row, int col) const { return cells_[std::size_t((row - 1) * kCols + (col - 1))]; }
  Cursor& cursor() { return cursor_; }
  const Cursor& cursor() const { return cursor_; }
  void Fill(Cell c) { cells_.fill(c); }

 private:
  std::array<Cell, std::size_t(kRows * kCols)> cells_{};
  Cursor cursor_;
};

// The one video memory of the program.
VideoMemory& Video();

}  // namespace lenslog
