// Running a field's editor on the display, and the field loop that text
// entry fields and text boxes share. Internal to the screen layer.
#pragma once

#include <functional>
#include <optional>
#include <string>

#include "platform/keys.h"
#include "screen/edit_result.h"
#include "screen/editor_draw.h"
#include "screen/field_keys.h"
#include "screen/field_run.h"

namespace lenslog {

// Does what an editor's key asks of the field loop: a beep for a refused
// key, the insert mode switched, the run-through ended.
void ApplyEditResult(const EditResult& result);

// Runs an editor until its field is left. Each round draws it as edited,
// reads a key with ReadFieldKey() and hands it to
// editor.Key, with the insert mode when the editor takes it. An alert key ends the field forward
// whatever Enter would do in the editor (a required date that does not
// read, a text box's next line): Ctrl-Esc must be able to leave any form.
// At the end the editor is drawn as not edited.
template <typename Editor>
Leave EditOnDisplay(Editor& editor) {
  for (;;) {
    DrawEditor(editor, true);
    const KeyCode key = ReadFieldKey();
    std::optional<Leave> leave = Leave::kForward;
    if (!AlertEnded()) {
      EditResult result;
      if constexpr (requires { editor.Key(key, true); }) {
        result = editor.Key(key, InsertMode());
      } else {
        result = editor.Key(key);
      }
      ApplyEditResult(result);
      leave = result.leave;
    }
    if (leave) {
      DrawEditor(editor, false);
      return *leave;
    }
  }
}

// The text an editor was left with, and how it was left.
struct EditedText {
  Leave leave;
  std::string text;
};

// The loop of a text field: unless the screen runs through, `edit` edits
// the text on the display (left backward: the field is left; left by an
// alert key: the text waits for UpdateFields). A required field left blank
// has `cover_rows` lines covered until a key and is edited again; otherwise
// `accept` shows the field and, when `changed` (the text is not the
// variable's), stores the text: a field left as it was keeps its variable's
// bytes.
Leave RunTextField(FieldRun& f, int cover_rows, const std::function<EditedText(const std::string&)>& edit,
                   const std::function<void(std::string text, bool changed)>& accept);

}  // namespace lenslog
