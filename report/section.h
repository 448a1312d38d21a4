// Report sections: the ready-made byte image of one or more printed lines,
// with fields laid into it.
//
// A section's text is sent exactly as stored. Its lines are separated by the
// bytes it holds (this program uses LF CR between lines, CR LF at the end of
// the last and extra LFs for blank lines); its line count is the number of LF
// bytes, declared with it so that the engine never scans the text.
//
// A field has no storage of its own: its value is the text at its position.
// A string field takes text left-aligned, cut to its width and padded with
// blanks; a formatted field formats a number into exactly its width through
// its picture. A field with a source is filled by the engine from that source
// each time the section is printed; the others keep what the program last
// assigned.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <string_view>

namespace lenslog {

// Where a field with a source reads its value: a text variable or a number.
using TextSource = std::string_view (*)();
using NumberSource = int64_t (*)();
// Formats a number into exactly the field's width (a display picture).
using NumberFormat = std::string (*)(int64_t value);

struct SectionField {
  uint16_t offset = 0;  // byte offset in the section text
  uint16_t width = 0;
  NumberFormat format = nullptr;     // set: a formatted field
  TextSource text_source = nullptr;  // a string field with source
  NumberSource number_source = nullptr;  // a formatted field with source
};

struct SectionDecl {
  std::string text;     // the stored image with its fields' initial text
  uint16_t line_count;  // the number of LF bytes in text
  std::span<const SectionField> fields;
};

// The run-time copy of a section: its text with the values assigned so far.
class Section {
 public:
  // REQUIRES: every field lies inside decl.text; decl outlives the section.
  explicit Section(const SectionDecl& decl) : decl_(&decl), text_(decl.text) {}

  // REQUIRES: field < field count; SetText on a string field, SetNumber on a
  // formatted field.
  void SetText(size_t field, std::string_view value);
  void SetNumber(size_t field, int64_t value);
  // Fills every field that has a source, in their order.
  void FillSources();

  std::string_view text() const { return text_; }
  uint16_t line_count() const { return decl_->line_count; }

 private:
  const SectionDecl* decl_;
  std::string text_;
};

}  // namespace lenslog
