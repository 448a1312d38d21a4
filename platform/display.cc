/*
 * Holds the current display, headless when none is set, and maps colour attributes to monochrome
 * through ordered tests where the first match decides.
 */
#include "platform/display.h"

namespace lenslog {
namespace {

HeadlessDisplay headless;
Display* current = &headless;

}  // namespace

Display& CurrentDisplay() {
  return *current;
}
void SetDisplay(Display* display) {
  current = display ? display : &headless;
}

uint8_t MonochromeAttribute(uint8_t attr) {
  const uint8_t kept = attr & 0x88;  // blink and bright
  const int fg = attr & 0x07;
  const int bg = (attr >> 4) & 0x07;
  if (fg == 1 && bg == 0) return kept | 0x01;  // underline
  // For example 0x1F keeps 0x08 and, its background being 1, becomes 0x0F.
  if (attr & 0x08) return kept | (bg == 7 ? 0x70 : 0x07);
  if (fg == bg) return kept;
  if (bg == 7) return kept | 0x70;
  if (fg != 0) return kept | 0x07;
  return kept | 0x70;
}

}  // namespace lenslog
