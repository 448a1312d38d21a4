// The markup of one body line of the help source (see help_source.h): plain
// text, cross-references, coloured text, text over the colour beneath, and
// see-through cells.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "help/help_file.h"

namespace lenslog {

// Where body lines go: rows and columns from 1, relative to the window.
struct BodyArea {
  int top = 1;
  int left = 1;
  int rows = 0;
  int cols = 0;
};

// How the references of a window are highlighted: a colour of their own
// (kRefUseHighlight in flags) or the colour beneath modified by the flags.
struct RefStyle {
  uint8_t highlight = 0;
  uint8_t flags = kFlagExchange;
};

// A colour written as two hexadecimal digits, background first ("4E").
std::optional<uint8_t> ParseColour(std::string_view hex);

// Lays the UTF-8 `line` into row `row` of the window from the area's left
// column, adding its cross-references, whose text takes `link_colour` when
// one is given. `see_through` allows ~ and {~...}.
// Returns what is wrong with the line, if anything.
// REQUIRES: the window's cells and flags are allocated; row lies in it.
std::optional<std::string> PlaceLine(std::string_view line, int row, const BodyArea& area, const RefStyle& style,
                                     std::optional<uint8_t> link_colour, bool see_through, HelpWindow& window);

}  // namespace lenslog
