// Text entry fields: the variable's text edited by the text editor.
#include "screen/field_edit.h"
#include "screen/field_run.h"
#include "screen/text_editor.h"

namespace lenslog {
namespace {

// Moves the leading blanks to the end, so the length stays the same: "  AB " becomes "AB   ". A
// text of blanks only comes back as it is.
std::string LeftJustified(const std::string& s) {
  const std::size_t first = s.find_first_not_of(' ');
  if (first == std::string::npos || first == 0) return s;
  std::string out = s.substr(first);
  out.resize(s.size(), ' ');
  return out;
}

}  // namespace

Leave RunTextEntry(FieldRun& f) {
  const TextEditorPlace place{f.row, f.col, f.width, f.attr, f.selected, f.options(), f.var && f.var->numeric()};
  const auto edit = [&](const std::string& text) {
    TextEditor editor(text, place);
    const Leave leave = EditOnDisplay(editor);
    return EditedText{leave, editor.text()};
  };
  const auto accept = [&](std::string text, bool changed) {
    // Justifies only a changed text, so leaving a field untouched does not shift leading blanks it
    // already held.
    if (changed) StoreFieldText(f, (f.options() & kLeftJustify) ? LeftJustified(text) : text);
    ShowField(f);
  };
  return RunTextField(f, 1, edit, accept);
}

}  // namespace lenslog
