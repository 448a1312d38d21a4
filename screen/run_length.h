// Run-length coded texts of screen structures: every byte stands for
// itself, except that 0xFF is followed by a character and a count and stands
// for that character repeated count times. A coded text cut short after
// 0xFF ends there.
#pragma once

#include <string>
#include <string_view>

namespace lenslog {

std::string DecodeRunLength(std::string_view coded);

}  // namespace lenslog
