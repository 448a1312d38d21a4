/*
 * Expands a coded text in one pass: 0xFF, "A" and 3 give AAA, and a count of 0 adds nothing.
 */
#include "screen/run_length.h"

namespace lenslog {

std::string DecodeRunLength(std::string_view coded) {
  std::string out;
  for (std::size_t i = 0; i < coded.size(); ++i) {
    // Where plain char is signed, it would never equal 0xFF without the cast.
    if (static_cast<unsigned char>(coded[i]) != 0xFF) {
      out.push_back(coded[i]);
      continue;
    }
    if (i + 2 >= coded.size()) break;
    out.append(static_cast<unsigned char>(coded[i + 2]), coded[i + 1]);
    i += 2;
  }
  return out;
}

}  // namespace lenslog
