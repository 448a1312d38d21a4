#include "tools/lenslog_db/csv.h"

#include <unistd.h>

#include <algorithm>
#include <cerrno>

namespace lenslog {
namespace {

constexpr size_t kReadSize = size_t(64) << 10;
constexpr size_t kFirstRowLimit = size_t(1) << 20;  // looked at for the delimiter
constexpr std::string_view kByteOrderMark = "\xEF\xBB\xBF";

// One pass over the field (find_first_of looks each byte up in the set).
bool NeedsQuotes(std::string_view field) {
  return std::any_of(field.begin(), field.end(), [](char c) { return c == ',' || c == '"' || c == '\r' || c == '\n'; });
}

}  // namespace

std::string CsvRecord(std::span<const std::string> fields) {
  std::string out;
  for (size_t i = 0; i < fields.size(); ++i) {
    if (i > 0) out += ',';
    AppendCsvField(fields[i], out);
  }
  return out + "\r\n";
}

void AppendCsvField(std::string_view field, std::string& out) {
  if (!NeedsQuotes(field)) {
    out += field;
    return;
  }
  out += '"';
  for (char c : field) {
    if (c == '"') out += '"';
    out += c;
  }
  out += '"';
}

CsvReader::CsvReader(int fd, char delimiter) : fd_(fd), delimiter_(delimiter) {}

CsvReader::CsvReader(std::string_view text, char delimiter) : buffer_(text), eof_(true), delimiter_(delimiter) {}

// Reads more until the byte `ahead` past the position is there; false at the
// end of the input or on a failed read (then a problem).
bool CsvReader::Fill(size_t ahead) {
  while (pos_ + ahead >= buffer_.size() && !eof_) {
    if (pos_ > 0 && pos_ >= buffer_.size() / 2) {
      buffer_.erase(0, pos_);
      pos_ = 0;
    }
    const size_t old = buffer_.size();
    buffer_.resize(old + kReadSize);
    ssize_t n = ::read(fd_, buffer_.data() + old, kReadSize);
    if (n < 0 && errno == EINTR) n = 0;
    if (n < 0) {
      buffer_.resize(old);
      eof_ = true;
      Problem(std::string("cannot be read: ") + ErrnoText(errno), line_);
      return false;
    }
    buffer_.resize(old + size_t(n));
    if (n == 0) eof_ = true;
    if (copy_ != nullptr) copy_->Write(std::string_view(buffer_).substr(old));
  }
  return pos_ + ahead < buffer_.size();
}

bool CsvReader::AtLineEnd() {
  char c = At(0);
  return c == '\n' || (c == '\r' && Available(1) && At(1) == '\n');
}

bool CsvReader::AtFieldEnd() { return At(0) == delimiter_ || AtLineEnd(); }

bool CsvReader::Problem(const std::string& what, int line) {
  if (problem_.empty()) problem_ = "line " + std::to_string(line) + ": " + what;
  return false;
}

// The candidate found most often outside quotes in the first row; on a tie
// the earlier of comma, semicolon and tab.
void CsvReader::ChooseDelimiter() {
  size_t end = 0;
  bool quoted = false;
  size_t counts[3] = {0, 0, 0};
  constexpr char kCandidates[3] = {',', ';', '\t'};
  while (end < kFirstRowLimit && Available(end)) {
    char c = At(end++);
    if (c == '"') quoted = !quoted;
    if (quoted) continue;
    if (c == '\n') break;
    for (int i = 0; i < 3; ++i) counts[i] += c == kCandidates[i];
  }
  delimiter_ = kCandidates[std::max_element(counts, counts + 3) - counts];
}

void CsvReader::SkipEmptyLines() {
  while (Available(0) && AtLineEnd()) {
    pos_ += At(0) == '\r' ? 2 : 1;
    ++line_;
  }
}

// The strings of row are used again for its fields: a row of the same
// shape as the last allocates nothing.
bool CsvReader::Next(CsvRow& row) {
  size_t fields = 0;
  auto done = [&](bool more) {
    row.resize(fields);
    return more;
  };
  if (!problem_.empty()) return done(false);
  if (!started_) {
    started_ = true;
    if (Available(2) && std::string_view(buffer_).substr(pos_, 3) == kByteOrderMark) pos_ += 3;
    if (delimiter_ == 0) ChooseDelimiter();
  }
  SkipEmptyLines();
  if (AtEnd()) return done(false);
  row_line_ = line_;
  for (;;) {
    if (fields == row.size()) row.emplace_back();
    std::string& field = row[fields++];
    field.clear();
    if (!(Peek() == '"' ? ReadQuoted(field) : ReadPlain(field))) return done(false);
    if (AtEnd()) return done(true);
    char c = At(0);
    ++pos_;
    if (c == delimiter_) continue;
    if (c == '\r') ++pos_;
    ++line_;
    return done(true);
  }
}

bool CsvReader::ReadPlain(std::string& field) {
  while (Available(0) && !AtFieldEnd()) {
    size_t run = 0;
    // Whole runs of ordinary bytes at a time.
    while (pos_ + run < buffer_.size()) {
      char c = buffer_[pos_ + run];
      if (c == delimiter_ || c == '\n' || c == '\r' || c == '"') break;
      ++run;
    }
    if (run == 0) {
      if (At(0) == '"') return Problem("a double quote inside a field that is not quoted", line_);
      run = 1;  // a CR not followed by LF is text
    }
    field.append(buffer_, pos_, run);
    pos_ += run;
  }
  return problem_.empty();
}

bool CsvReader::ReadQuoted(std::string& field) {
  const int opened = line_;
  ++pos_;
  for (;;) {
    if (AtEnd()) return problem_.empty() ? Problem("a quoted field is never closed", opened) : false;
    char c = At(0);
    ++pos_;
    if (c == '"') {
      if (Peek() != '"') break;
      ++pos_;
    } else if (c == '\n') {
      ++line_;
    }
    field += c;
  }
  if (Available(0) && !AtFieldEnd()) return Problem("text after the closing double quote", line_);
  return problem_.empty();
}

std::string ParseCsv(std::string_view text, CsvRows& rows, char delimiter) {
  CsvReader reader(text, delimiter);
  for (CsvRow row; reader.Next(row);) rows.push_back(row);
  return reader.problem();
}

}  // namespace lenslog
