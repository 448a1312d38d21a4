// Text box fields: the variable's text edited in a box of lines.
#include <string>

#include "screen/editor_draw.h"
#include "screen/field_edit.h"
#include "screen/field_run.h"
#include "screen/screen_state.h"
#include "screen/text_box.h"

namespace lenslog {
namespace {

TextBoxPlace BoxPlace(const FieldRun& f) {
  return TextBoxPlace{f.row, f.col, f.element.rows, f.element.cols, f.attr, f.selected, f.options()};
}

}  // namespace

// Gives RunTextField two callbacks. The first runs a new TextBoxEditor on the text it is handed
// and returns that text with the way the box was left; the second stores and redraws. Both use one
// place, so editing and the final drawing share position and colours.
Leave RunTextBox(FieldRun& f) {
  const TextBoxPlace place = BoxPlace(f);
  const auto edit = [&](const std::string& text) {
    TextBoxEditor editor(text, place);
    const Leave leave = EditOnDisplay(editor);
    return EditedText{leave, editor.text()};
  };
  const auto accept = [&](const std::string& text, bool changed) {
    if (changed) StoreFieldText(f, text);
    if (f.var) f.var->RecordLineWidth(uint16_t(f.element.cols));
    // Reads the text back through FieldText after the store, so the box shows what the field now
    // holds.
    DrawTextBox(place, FieldText(f), 0, false, f.attr);
  };
  return RunTextField(f, f.element.rows, edit, accept);
}

void DisplayTextBox(FieldRun& f) { DrawTextBox(BoxPlace(f), FieldText(f), 0, false, f.attr); }

std::string TextBoxScreenText(const FieldRun& f) {
  std::string text;
  for (int r = 0; r < f.element.rows; ++r)
    for (int c = 0; c < f.element.cols; ++c) text.push_back(char(Video().at(f.row + r, f.col + c).ch));
  // The box can have more cells than the text has characters: 3 rows of 20 give 60, and a text of
  // 50 drops the last 10.
  const std::size_t len = FieldText(f).size();
  if (text.size() > len) text.resize(len);
  return text;
}

}  // namespace lenslog
