// CSV as RFC 4180 has it: fields separated by commas, each record ended by
// CR LF; a field that holds a comma, a double quote, CR or LF is enclosed in
// double quotes, with every double quote inside doubled.
#pragma once

#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace lenslog {

using CsvRows = std::vector<std::vector<std::string>>;

// One record with its CR LF.
std::string CsvRecord(std::span<const std::string> fields);

// Reads a whole CSV text into rows. Records may end in CR LF or LF alone and
// the last one may lack its ending; a UTF-8 byte order mark at the start is
// skipped. Returns "" or a message naming the line: a quote inside an
// unquoted field, text after a closing quote, a quote never closed.
std::string ParseCsv(std::string_view text, CsvRows& rows);

}  // namespace lenslog
