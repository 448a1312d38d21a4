// The pieces of formatting and reading that each picture kind is built
// from. Internal to the pictures.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "picture/decimal_digits.h"
#include "picture/picture.h"

namespace lenslog {

// The picture's text before any value: literal, separator and point cells
// with their characters, every other cell blank.
std::string InitialText(const Picture& p);
// A field of the picture's width filled with `c`.
std::string Filled(const Picture& p, char c);
// Lays `digits` into the digit cells from the right, skipping every other
// cell. Returns the position of the leftmost digit laid (0 when none), or -1
// when the digit cells ran out first.
int LayDigits(const Picture& p, std::string& text, std::string_view digits);

std::string FormatNumeric(const Picture& p, DecimalDigits value);
std::string FormatPattern(const Picture& p, DecimalDigits value);
std::string FormatDate(const Picture& p, int64_t day_number);
std::string FormatTime(const Picture& p, int64_t time_value);

// The number a numeric or pattern field holds, as "-", digits, "." and "E"
// gathered cell by cell (leading zeros kept).
std::string GatherNumber(const Picture& p, std::string_view text);
int32_t ReadDate(const Picture& p, std::string_view text);
int32_t ReadTime(const Picture& p, std::string_view text);

}  // namespace lenslog
