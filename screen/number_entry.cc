// Number and date entry fields: the value edited through the field's
// picture.
#include "screen/field_edit.h"
#include "screen/field_keys.h"
#include "screen/field_modes.h"
#include "screen/field_run.h"
#include "screen/picture_editor.h"

namespace lenslog {

Leave RunNumberEntry(FieldRun& f) {
  FieldModes modes(f.options());
  const Picture& picture = *f.picture();
  const PictureEditorPlace place{f.row, f.col, f.attr, f.selected, f.options()};
  double value = FieldNumber(f);
  for (;;) {
    PictureEditor editor(picture, value, place, InsertMode());
    if (f.run_through()) {
      // As if Enter were pressed; a required date that does not read stops
      // the run-through and waits.
      const EditResult result = editor.Key(keys::kEnter);
      ApplyEditResult(result);
      if (!result.leave) continue;
    } else {
      const Leave leave = EditOnDisplay(editor);
      if (leave == Leave::kBackward) return leave;
      if (AlertEnded()) {
        f.entry.pending_text = editor.text();
        return Leave::kForward;
      }
    }
    value = editor.value();
    if ((f.options() & kRequired) && value == 0) {
      CoverUntilKey(f);
      continue;
    }
    if (editor.changed()) StoreFieldNumber(f, value);  // else the variable keeps its bytes
    f.entry.pending_text.reset();
    ShowField(f);
    return Leave::kForward;
  }
}

}  // namespace lenslog
