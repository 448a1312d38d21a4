// Text entry fields: the variable's text edited by the text editor.
#include "platform/bell.h"
#include "screen/field_keys.h"
#include "screen/field_modes.h"
#include "screen/field_run.h"
#include "screen/text_editor.h"

namespace lenslog {
namespace {

std::string LeftJustified(const std::string& s) {
  const std::size_t first = s.find_first_not_of(' ');
  if (first == std::string::npos || first == 0) return s;
  std::string out = s.substr(first);
  out.resize(s.size(), ' ');
  return out;
}

}  // namespace

Leave RunTextEntry(FieldRun& f) {
  FieldModes modes(f.options());
  const TextEditorPlace place{f.row, f.col, f.width, f.attr, f.selected, f.options(), f.var && f.var->numeric()};
  std::string text = FieldText(f);
  for (;;) {
    const bool run_through = f.run_through();
    if (!run_through) {
      TextEditor editor(text, place);
      const Leave leave = editor.Run();
      if (leave == Leave::kBackward) return leave;
      text = editor.text();
      if (AlertEnded()) {
        f.entry.pending_text = text;
        return Leave::kForward;
      }
    }
    if ((f.options() & kRequired) && AllBlank(text)) {
      CoverUntilKey(f);
      continue;
    }
    if (f.options() & kLeftJustify) text = LeftJustified(text);
    StoreFieldText(f, text);
    f.entry.pending_text.reset();
    ShowField(f);
    return Leave::kForward;
  }
}

}  // namespace lenslog
