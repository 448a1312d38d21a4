/*
 * Centres a text in a fixed number of columns, cutting it first and then sharing out the blanks.
 */
#include "screen/centre.h"

namespace lenslog {

std::string Centre(std::string_view text, int width) {
  std::string_view cut = text.substr(0, std::size_t(width < 0 ? 0 : width));
  std::size_t begin = cut.find_first_not_of(' ');
  if (begin == std::string_view::npos) return std::string(std::size_t(width), ' ');
  std::string_view core = cut.substr(begin, cut.find_last_not_of(' ') - begin + 1);
  std::size_t free = std::size_t(width) - core.size();
  // An odd blank goes in front: 3 free columns give 2 before and 1 after.
  std::size_t before = (free + 1) / 2;
  return std::string(before, ' ') + std::string(core) + std::string(free - before, ' ');
}

std::string Centre(std::string_view text) { return Centre(text, int(text.size())); }

}  // namespace lenslog
