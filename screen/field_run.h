// One run of one field by the entry loop, and what the field kinds share.
// Internal to the screen layer.
#pragma once

#include <string>

#include "screen/edit_result.h"
#include "screen/operand.h"
#include "screen/screen_state.h"

namespace lenslog {

struct FieldRun {
  ScreenRecord& screen;
  int number;  // the field number
  uint16_t element_index;
  const Element& element;
  FieldEntry& entry;
  int cell;  // the repeat cell, 1 when not repeated
  int row;   // on the display
  int col;
  int width;
  uint8_t attr;
  uint8_t selected;
  const Var* var;  // nullptr: the field's own buffer

  bool run_through() const { return screen.complete; }
  uint16_t options() const { return element.options; }
  const Picture* picture() const { return RefPicture(element.picture, screen.data); }
};

FieldRun MakeFieldRun(ScreenRecord& s, int number);

// The field's value as text (its variable's or its own) and storing it.
std::string FieldText(const FieldRun& f);
void StoreFieldText(FieldRun& f, std::string_view text);
double FieldNumber(const FieldRun& f);
void StoreFieldNumber(FieldRun& f, double value);

// Shows the field's current value in its normal colour.
void ShowField(FieldRun& f);

// A required field left blank: beep, cover `rows` lines of the field with
// solid blocks in its selected colour until a key is pressed, end the
// run-through.
void CoverUntilKey(FieldRun& f, int rows = 1);

// Places the cursor and shows the insert mode by its shape.
void PlaceEditCursor(int row, int col);

Leave RunTextEntry(FieldRun& f);
Leave RunNumberEntry(FieldRun& f);
Leave RunPause(FieldRun& f);
Leave RunTextBox(FieldRun& f);
Leave RunMenu(FieldRun& f);
Leave RunList(FieldRun& f);

// Showing a field's variable for DisplayFields.
void DisplayTextBox(FieldRun& f);
void DisplayMenu(FieldRun& f);
// A text box's text as it stands on the screen, for UpdateFields.
std::string TextBoxScreenText(const FieldRun& f);

}  // namespace lenslog
