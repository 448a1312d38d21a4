/*
 * Works in two passes over the rows: the first finds the width of each column, the second pads
 * every cell to it and joins the cells into lines.
 */
#include "tools/lenslog_db/text_table.h"

#include <algorithm>

namespace lenslog {
namespace {

// Leaves out UTF-8 continuation bytes (10xxxxxx): C3 A9, one letter, counts 1.
size_t Characters(const std::string& text) {
  return size_t(std::count_if(text.begin(), text.end(), [](char c) { return (uint8_t(c) & 0xC0) != 0x80; }));
}

}  // namespace

std::string AlignedTable(const std::vector<std::vector<std::string>>& rows,
                         const std::vector<bool>& right_aligned) {
  std::vector<size_t> widths;
  for (const auto& row : rows) {
    if (widths.size() < row.size()) widths.resize(row.size(), 0);
    for (size_t i = 0; i < row.size(); ++i) widths[i] = std::max(widths[i], Characters(row[i]));
  }
  std::string out;
  for (const auto& row : rows) {
    std::string line;
    for (size_t i = 0; i < row.size(); ++i) {
      if (i > 0) line += "  ";
      // Cannot wrap below zero, since widths[i] is the maximum over these same cells.
      std::string padding(widths[i] - Characters(row[i]), ' ');
      bool right = i < right_aligned.size() && right_aligned[i];
      line += right ? padding + row[i] : row[i] + padding;
    }
    while (!line.empty() && line.back() == ' ') line.pop_back();
    out += line + "\n";
  }
  return out;
}

}  // namespace lenslog
