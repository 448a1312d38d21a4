// CSV as RFC 4180 has it, written strictly and read tolerantly.
//
// Written: fields separated by commas, each record ended by CR LF; a field
// that holds a comma, a double quote, CR or LF is enclosed in double quotes,
// with every double quote inside doubled.
//
// Read, a row at a time from a stream (bounded memory, whatever its length):
// records ended by CR LF or LF alone, the last one perhaps without its
// ending; a UTF-8 byte order mark at the start skipped; empty lines anywhere
// skipped; the delimiter a comma, a semicolon or a tab, the one that occurs
// most often outside quotes in the first row (a comma when none does), unless
// it is given.
#pragma once

#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "platform/stream_writer.h"

namespace lenslog {

using CsvRow = std::vector<std::string>;
using CsvRows = std::vector<CsvRow>;

// One record with its CR LF.
std::string CsvRecord(std::span<const std::string> fields);
// Appends one field as CsvRecord writes it (quoted when it must be).
void AppendCsvField(std::string_view field, std::string& out);

class CsvReader {
 public:
  // Reads the descriptor to its end (not owned). delimiter 0: found from the
  // first row.
  explicit CsvReader(int fd, char delimiter = 0);
  // Reads a text that outlives the reader.
  explicit CsvReader(std::string_view text, char delimiter = 0);

  // The next row into row: true, or false at the end and on a problem.
  bool Next(CsvRow& row);
  // "" or what is wrong, naming the line: a quote inside an unquoted field,
  // text after a closing quote, a quote never closed, a failed read.
  const std::string& problem() const { return problem_; }
  // The line the row last read begins on, from 1.
  int row_line() const { return row_line_; }
  char delimiter() const { return delimiter_; }
  // Every byte read from the descriptor is also written to copy (a spool of
  // standard input, read again later). REQUIRES: set before the first Next.
  void CopyTo(StreamWriter* copy) { copy_ = copy; }

 private:
  bool Fill(size_t ahead);
  bool Available(size_t ahead) { return pos_ + ahead < buffer_.size() || Fill(ahead); }
  char At(size_t ahead) const { return buffer_[pos_ + ahead]; }
  char Peek() { return Available(0) ? At(0) : '\0'; }
  bool AtEnd() { return !Available(0); }
  bool AtFieldEnd();
  bool AtLineEnd();
  void ChooseDelimiter();
  void SkipEmptyLines();
  bool ReadQuoted(std::string& field);
  bool ReadPlain(std::string& field);
  bool Problem(const std::string& what, int line);

  int fd_ = -1;
  std::string buffer_;
  size_t pos_ = 0;
  bool eof_ = false;
  bool started_ = false;
  char delimiter_;
  int line_ = 1;
  int row_line_ = 0;
  std::string problem_;
  StreamWriter* copy_ = nullptr;
};

// Reads a whole text into rows: "" or the reader's problem.
std::string ParseCsv(std::string_view text, CsvRows& rows, char delimiter = 0);

}  // namespace lenslog
