#include "screen/colour.h"

#include "platform/display.h"

namespace lenslog {
namespace {

struct ColourState {
  uint8_t default_colour = 0x07;
  std::optional<uint8_t> override_colour;
  uint8_t border = 0;
};

ColourState& State() {
  static ColourState state;
  return state;
}

}  // namespace

uint8_t DisplayAttr(uint8_t a) { return CurrentDisplay().Monochrome() ? MonochromeAttribute(a) : a; }

uint8_t DefaultColour() { return State().default_colour; }
void SetDefaultColour(uint8_t a) { State().default_colour = a; }

void TakeDefaultColourFromDisplay(uint8_t found) {
  const int fg = found & 0x0F;
  const int bg = (found >> 4) & 0x07;
  if (fg == bg) found = uint8_t((found & 0xF0) | (bg == 7 ? 0x00 : 0x07));
  SetDefaultColour(found);
}

std::optional<uint8_t> ColourOverride() { return State().override_colour; }

void SetColourOverride(int foreground, int background, std::optional<int> border) {
  State().override_colour = ColourAttr(foreground, background);
  if (border) SetBorderColour(uint8_t(*border & 0x0F));
}

void DropColourOverride() { State().override_colour.reset(); }

uint8_t BorderColour() { return State().border; }
void SetBorderColour(uint8_t a) { State().border = a; }

}  // namespace lenslog
