#include "tools/lenslog_db/csv.h"

namespace lenslog {
namespace {

bool NeedsQuotes(std::string_view field) { return field.find_first_of(",\"\r\n") != std::string_view::npos; }

// Reads one CSV text field by field, keeping the line number for messages.
class CsvReader {
 public:
  explicit CsvReader(std::string_view text) : text_(text) {}

  std::string Read(CsvRows& rows) {
    if (text_.substr(0, 3) == "\xEF\xBB\xBF") pos_ = 3;
    while (pos_ < text_.size()) {
      std::vector<std::string> row;
      if (std::string problem = ReadRow(row); !problem.empty()) return problem;
      rows.push_back(std::move(row));
    }
    return "";
  }

 private:
  std::string ReadRow(std::vector<std::string>& row) {
    for (;;) {
      std::string field;
      std::string problem = Peek() == '"' ? ReadQuoted(field) : ReadPlain(field);
      if (!problem.empty()) return problem;
      row.push_back(std::move(field));
      if (AtEnd()) return "";
      char c = text_[pos_++];
      if (c == ',') continue;
      if (c == '\r' && Peek() == '\n') ++pos_;
      ++line_;
      return "";
    }
  }

  std::string ReadPlain(std::string& field) {
    while (!AtEnd() && !AtFieldEnd()) {
      if (text_[pos_] == '"') return Problem("a double quote inside a field that is not quoted");
      field += text_[pos_++];
    }
    return "";
  }

  std::string ReadQuoted(std::string& field) {
    int opened = line_;
    ++pos_;
    for (;;) {
      if (AtEnd()) return "line " + std::to_string(opened) + ": a quoted field is never closed";
      char c = text_[pos_++];
      if (c == '"') {
        if (Peek() != '"') break;
        ++pos_;
      } else if (c == '\n') {
        ++line_;
      }
      field += c;
    }
    if (!AtEnd() && !AtFieldEnd()) return Problem("text after the closing double quote");
    return "";
  }

  bool AtEnd() const { return pos_ >= text_.size(); }
  bool AtFieldEnd() const {
    char c = text_[pos_];
    return c == ',' || c == '\n' || (c == '\r' && pos_ + 1 < text_.size() && text_[pos_ + 1] == '\n');
  }
  char Peek() const { return AtEnd() ? '\0' : text_[pos_]; }
  std::string Problem(const std::string& what) const { return "line " + std::to_string(line_) + ": " + what; }

  std::string_view text_;
  size_t pos_ = 0;
  int line_ = 1;
};

}  // namespace

std::string CsvRecord(std::span<const std::string> fields) {
  std::string out;
  for (size_t i = 0; i < fields.size(); ++i) {
    if (i > 0) out += ',';
    if (!NeedsQuotes(fields[i])) {
      out += fields[i];
      continue;
    }
    out += '"';
    for (char c : fields[i]) {
      if (c == '"') out += '"';
      out += c;
    }
    out += '"';
  }
  return out + "\r\n";
}

std::string ParseCsv(std::string_view text, CsvRows& rows) { return CsvReader(text).Read(rows); }

}  // namespace lenslog
