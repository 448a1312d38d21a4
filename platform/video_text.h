// The video memory as text, for tests and for the demo: what a person would
// read on the screen, and optionally the colour of every cell.
#pragma once

#include <string>

#include "platform/video.h"

namespace lenslog {

// The code-page-437 bytes of one row, all 80 of them. REQUIRES: 1 <= row <= 25.
std::string RowBytes(const VideoMemory& video, int row);

// The 25 rows in UTF-8, trailing blanks removed, each ending in '\n'.
std::string VideoText(const VideoMemory& video);

// The 25 rows of attributes, each cell as two hexadecimal digits
// (background first), each row ending in '\n'.
std::string VideoAttributes(const VideoMemory& video);

// VideoText, then with `attributes` a blank line and VideoAttributes.
std::string ScreenDump(const VideoMemory& video, bool attributes = false);

}  // namespace lenslog
