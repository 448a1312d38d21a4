// A picture text, a newline, then a field's text: compiling, reading the
// text back and formatting it again must never crash, and every formatted
// text has exactly the picture's width.
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "picture/picture.h"

namespace {

void CheckWidth(const lenslog::Picture& p, const std::string& shown) {
  if (shown.size() != p.width) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::string_view input(reinterpret_cast<const char*>(data), size);
  std::size_t newline = input.find('\n');
  std::string_view picture_text = input.substr(0, newline);
  std::string_view field = newline == std::string_view::npos ? "" : input.substr(newline + 1);
  lenslog::Result<lenslog::Picture> p = lenslog::CompilePicture(picture_text);
  if (!p.ok()) return 0;
  double value = lenslog::Read(*p, field);
  CheckWidth(*p, lenslog::Format(*p, value));
  CheckWidth(*p, lenslog::FormatDecimal(*p, lenslog::ReadDecimal(*p, field)));
  CheckWidth(*p, lenslog::FormatText(*p, field));
  return 0;
}
