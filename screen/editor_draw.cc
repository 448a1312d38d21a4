/*
 * Turns the state of the three field editors into screen cells. Each DrawEditor reads its editor
 * without changing it, writes the text and, while editing, places the cursor afterwards. Text
 * boxes go through DrawTextBox, which lays out one string in lines of fixed width.
 */
#include "screen/editor_draw.h"

#include <algorithm>

#include "screen/field_run.h"
#include "screen/screen_state.h"

namespace lenslog {
namespace {

inline constexpr char kBeyondText = '\xB1';

}  // namespace

void DrawEditor(const TextEditor& editor, bool editing) {
  const TextEditorPlace& place = editor.place();
  const std::string& text = editor.text();
  const std::size_t width = std::size_t(place.width);
  const std::size_t offset = editing ? editor.offset() : 0;
  // substr throws for a start beyond the text, hence the limit; resize then blanks the rest of the
  // field.
  std::string visible = text.substr(std::min(offset, text.size()), width);
  visible.resize(width, ' ');
  PutText(place.row, place.col, visible, editing ? place.selected : place.attr, false);
  if (!editing) return;
  // A cursor behind the last cell is shown on that cell: width 10, offset 5 and cursor 15 give 10,
  // limited to 9.
  const int at = int(std::min(editor.cursor() - offset, width - 1));
  PlaceEditCursor(place.row, place.col + at);
}

void DrawEditor(const TextBoxEditor& editor, bool editing) {
  const TextBoxPlace& place = editor.place();
  if (!editing) {
    DrawTextBox(place, editor.text(), 0, false, place.attr);
    return;
  }
  DrawTextBox(place, editor.text(), editor.top(), true, place.selected);
  PlaceEditCursor(place.row + int(editor.line() - editor.top()), place.col + int(editor.column()));
}

void DrawEditor(const PictureEditor& editor, bool editing) {
  const PictureEditorPlace& place = editor.place();
  PutText(place.row, place.col, editor.text(), editing ? place.selected : place.attr, false);
  if (editing) PlaceEditCursor(place.row, place.col + int(editor.cursor_cell()));
}

void DrawTextBox(const TextBoxPlace& place, const std::string& text, std::size_t top_line, bool editing,
                 uint8_t attr) {
  const std::size_t w = std::size_t(place.cols);
  for (int r = 0; r < place.rows; ++r) {
    const std::size_t start = (top_line + std::size_t(r)) * w;
    std::string shown(w, ' ');
    for (std::size_t c = 0; c < w; ++c) {
      const std::size_t i = start + c;
      if (i < text.size()) {
        shown[c] = text[i] == '\0' ? ' ' : text[i];
      } else if (editing && !text.empty() && i / w == (text.size() - 1) / w) {
        // With 45 characters in 20 columns the last line is 44 / 20 = 2, so cells 45 to 59 are
        // marked. The test for an empty text keeps size() - 1 from wrapping.
        shown[c] = kBeyondText;  // the rest of the text's last line
      }
    }
    PutText(place.row + r, place.col, shown, attr, false);
  }
}

}  // namespace lenslog
