// The arrow-key neighbours of a menu's items, computed once when the screen
// opens from the items' places on the display.
#pragma once

#include <cstdint>
#include <vector>

#include "screen/screen_state.h"

namespace lenslog {

// Fills up, down, left and right of every item. `menu_options` is the menu
// element's option word (kWrap wraps the vertical search).
void ComputeNeighbours(std::vector<MenuItemPlace>& items, uint16_t menu_options);

}  // namespace lenslog
