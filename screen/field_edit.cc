/*
 * Gives text entry fields and text boxes one loop: edit works on a copy of the text, and accept
 * receives it when the field is left forward with an allowed value. ApplyEditResult carries out
 * what an editor's key asked for.
 */
#include "screen/field_edit.h"

#include "platform/bell.h"
#include "screen/field_modes.h"
#include "screen/screen_state.h"

namespace lenslog {

void ApplyEditResult(const EditResult& result) {
  if (result.refused) Beep();
  if (result.toggle_insert) SetInsertMode(!InsertMode());
  if (result.stop_run_through)
    if (ScreenRecord* s = CurrentScreen()) s->complete = false;
}

Leave RunTextField(FieldRun& f, int cover_rows, const std::function<EditedText(const std::string&)>& edit,
                   const std::function<void(std::string, bool)>& accept) {
  FieldModes modes(f.options());
  const std::string original = FieldText(f);
  std::string text = original;
  for (;;) {
    if (!f.run_through()) {
      EditedText edited = edit(text);
      // The edited copy is dropped and the variable keeps its value.
      if (edited.leave == Leave::kBackward) return edited.leave;
      text = std::move(edited.text);
      if (AlertEnded()) {
        f.entry.pending_text = text;
        return Leave::kForward;
      }
    }
    if ((f.options() & kRequired) && AllBlank(text)) {
      CoverUntilKey(f, cover_rows);
      continue;
    }
    f.entry.pending_text.reset();
    // Must be worked out before the next line moves text away.
    const bool changed = text != original;
    accept(std::move(text), changed);
    return Leave::kForward;
  }
}

}  // namespace lenslog
