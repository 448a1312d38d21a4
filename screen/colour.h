// Colour attributes of screen cells and the program-wide colour state: the
// default colour, the colour override and the monochrome display.
//
// An attribute is one byte: bits 0-3 foreground, bits 4-6 background, bit 7
// blink. Written as two hexadecimal digits, background first (0x30 is black
// on cyan).
#pragma once

#include <cstdint>
#include <optional>

namespace lenslog {

inline constexpr uint8_t kBlinkBit = 0x80;
inline constexpr uint8_t kBrightBit = 0x08;

// The colour statement's attribute: foreground 0-31 (16-31 blinking) and
// background 0-7.
constexpr uint8_t ColourAttr(int foreground, int background) {
  return uint8_t((foreground & 15) | ((foreground & 16) ? kBlinkBit : 0) | ((background & 7) << 4));
}

// Foreground and background swapped; bright and blink stay where they are.
constexpr uint8_t ReverseAttr(uint8_t a) {
  return uint8_t(((a & 0x07) << 4) | ((a >> 4) & 0x07) | (a & (kBlinkBit | kBrightBit)));
}

// The attribute the display shows for a colour attribute: mapped to
// monochrome on a monochrome display (platform/display.h), as it is
// otherwise.
uint8_t DisplayAttr(uint8_t a);

// The window colour of the screen opened last; 0x07 (white on black) at start.
uint8_t DefaultColour();
void SetDefaultColour(uint8_t a);

// The colour override: while set, screens opened afterwards draw in it and
// the show, blank and scroll statements write in it.
std::optional<uint8_t> ColourOverride();
// The colour statement with a foreground and background. A terminal has no
// display border, so the statement takes no border colour.
void SetColourOverride(int foreground, int background);
// The colour statement without arguments.
void DropColourOverride();

}  // namespace lenslog
