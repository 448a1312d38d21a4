/*
 * Holds the default colour and an optional override for the process, and converts attributes for
 * monochrome displays.
 */
#include "screen/colour.h"

#include "platform/display.h"

namespace lenslog {
namespace {

struct ColourState {
  uint8_t default_colour = 0x07;
  std::optional<uint8_t> override_colour;
};

// Built on first use, so it is ready even for calls made during static initialisation.
ColourState& State() {
  static ColourState state;
  return state;
}

}  // namespace

// The display is asked on each call, and the override is not applied here.
uint8_t DisplayAttr(uint8_t a) { return CurrentDisplay().Monochrome() ? MonochromeAttribute(a) : a; }

uint8_t DefaultColour() { return State().default_colour; }
void SetDefaultColour(uint8_t a) { State().default_colour = a; }

std::optional<uint8_t> ColourOverride() { return State().override_colour; }

void SetColourOverride(int foreground, int background) {
  State().override_colour = ColourAttr(foreground, background);
}

void DropColourOverride() { State().override_colour.reset(); }

}  // namespace lenslog
