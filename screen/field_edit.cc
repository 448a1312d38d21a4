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
                   const std::function<void(std::string)>& accept) {
  FieldModes modes(f.options());
  std::string text = FieldText(f);
  for (;;) {
    if (!f.run_through()) {
      EditedText edited = edit(text);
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
    accept(text);
    return Leave::kForward;
  }
}

}  // namespace lenslog
