// Drawing the field editors: each shows an editor's state on the display,
// as it is being edited (in the selected colour, with the cursor placed and
// shaped by the insert mode) or as it stands once the field is left (in the
// normal colour, from its start).
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

#include "screen/picture_editor.h"
#include "screen/text_box.h"
#include "screen/text_editor.h"

namespace lenslog {

void DrawEditor(const TextEditor& editor, bool editing);
void DrawEditor(const TextBoxEditor& editor, bool editing);
void DrawEditor(const PictureEditor& editor, bool editing);

// A text laid out in a box's lines from line `top_line`, in `attr`;
// `editing` shows the cells of the last line beyond the text as 0xB1.
void DrawTextBox(const TextBoxPlace& place, const std::string& text, std::size_t top_line, bool editing,
                 uint8_t attr);

}  // namespace lenslog
