// Rows of text laid out in aligned columns for the terminal.
#pragma once

#include <string>
#include <vector>

namespace lenslog {

// Each column is as wide as its widest cell (counted in characters: UTF-8
// sequences count once), columns two blanks apart, lines without trailing
// blanks and each ended by "\n". Columns whose flag in right_aligned is true
// are aligned to the right (numbers).
std::string AlignedTable(const std::vector<std::vector<std::string>>& rows,
                         const std::vector<bool>& right_aligned = {});

}  // namespace lenslog
