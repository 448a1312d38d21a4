// Centring a text in a width, as every run-time and start-up message is.
#pragma once

#include <string>
#include <string_view>

namespace lenslog {

// The text cut to `width` or padded to it with blanks; when it holds
// anything but blanks, its own blanks are taken off and it is placed with
// half the free columns before it, rounded up, and the rest after:
// 23 characters in 80 get 29 blanks before and 28 after.
std::string Centre(std::string_view text, int width);
// The same in the text's own length.
std::string Centre(std::string_view text);

}  // namespace lenslog
