#include "report/section.h"

#include <algorithm>

namespace lenslog {

// Invariant: text_ keeps the length of decl_->text; assignments only
// overwrite the bytes of their field.

void Section::SetText(size_t field, std::string_view value) {
  const SectionField& f = decl_->fields[field];
  size_t n = std::min<size_t>(value.size(), f.width);
  std::copy_n(value.begin(), n, text_.begin() + f.offset);
  std::fill_n(text_.begin() + f.offset + n, f.width - n, ' ');
}

void Section::SetNumber(size_t field, int64_t value) {
  const SectionField& f = decl_->fields[field];
  SetText(field, f.format(value));
}

void Section::FillSources() {
  for (size_t i = 0; i < decl_->fields.size(); ++i) {
    const SectionField& f = decl_->fields[i];
    if (f.text_source != nullptr) SetText(i, f.text_source());
    if (f.number_source != nullptr) SetNumber(i, f.number_source());
  }
}

}  // namespace lenslog
