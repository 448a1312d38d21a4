// Building the byte images of report sections: one printed line at a time,
// blanks with texts laid at columns counted from 1.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace lenslog {

class LineImage {
 public:
  explicit LineImage(size_t width) : text_(width, ' ') {}

  // REQUIRES: the text lies inside the line (column >= 1).
  LineImage& At(size_t column, std::string_view text) {
    text_.replace(column - 1, text.size(), text);
    return *this;
  }
  // Sets columns first to last to c. REQUIRES: 1 <= first <= last <= width.
  LineImage& Fill(size_t first, size_t last, char c) {
    text_.replace(first - 1, last - first + 1, last - first + 1, c);
    return *this;
  }
  // The line followed by its line-end bytes.
  std::string operator+(std::string_view ending) const { return text_ + std::string(ending); }
  const std::string& text() const { return text_; }

 private:
  std::string text_;
};

}  // namespace lenslog
