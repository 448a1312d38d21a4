// The cross-references of a help window once it is on the display: where
// each lies, its colours and selection letter, and its neighbours for the
// arrow keys.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "help/help_file.h"
#include "platform/video.h"

namespace lenslog {

// The window's top left cell on the display.
struct HelpPlace {
  int top = 1;
  int left = 1;
  friend bool operator==(const HelpPlace&, const HelpPlace&) = default;
};

// Where the window goes: its fixed position (moved back onto the display
// when it would run past an edge), or next to the field at row, col of
// `width` columns: right of it, else left of it, else centred at column
// 41 - width / 2; below its row, else above, else centred at row 13 - height / 2.
// REQUIRES: 1 <= row <= 25, 1 <= col <= 80.
HelpPlace PlaceHelpWindow(const HelpWindow& window, int row, int col, int width);

enum class HelpDir { kLeft, kRight, kUp, kDown };

struct ScreenRef {
  int row = 0;  // on the display
  int col = 0;
  int width = 0;
  uint8_t normal = 0;     // the colour on the display at its first cell
  uint8_t highlight = 0;  // the colour while selected
  uint8_t letter = ' ';   // upper case
  std::string target;
  int next[4] = {-1, -1, -1, -1};  // neighbour by HelpDir, -1 for none
};

// The positioned references of a window drawn at `place` onto `video`.
std::vector<ScreenRef> LayOutRefs(const HelpWindow& window, HelpPlace place, const VideoMemory& video);

// The reference an arrow key selects from `from`: its neighbour, or when it
// has none, the one reached last by going the opposite way.
int MoveSelection(const std::vector<ScreenRef>& refs, int from, HelpDir dir);

// The next reference after `from` (wrapping, `from` itself last) whose
// letter is `key` in upper case; -1 when there is none.
int FindByLetter(const std::vector<ScreenRef>& refs, int from, uint8_t key);

}  // namespace lenslog
