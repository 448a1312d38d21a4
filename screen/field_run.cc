/*
 * Gathers what the entry loop needs to run one field, and moves values between the field, its
 * variable and the display. A field with a variable keeps its value there; one without uses the
 * text and number buffers of its own entry. Dates and times held in text variables go through the
 * field's picture both ways, so callers handle plain numbers.
 */
#include "screen/field_run.h"

#include "picture/picture.h"
#include "platform/bell.h"
#include "screen/field_keys.h"

namespace lenslog {

// `number` counts from 1 and must name an existing field. The result holds references into the
// screen record, so it must not outlive it.
FieldRun MakeFieldRun(ScreenRecord& s, int number) {
  FieldEntry& entry = s.fields[std::size_t(number - 1)];
  const Element& e = s.element(entry.element);
  const int cell = ResolveCell(s, e, 0);
  const CellPos p = ElementPos(s, e, cell);
  return FieldRun{s,          number, entry.element, e, entry, cell, p.row, p.col, ElementWidth(s, e),
                  s.attr[entry.element], s.selected[entry.element], RefVar(e.variable, s.data)};
}

// Pads with blanks to a text variable's length, otherwise to the field's width, but does not
// shorten a longer text.
std::string FieldText(const FieldRun& f) {
  std::string text = f.var ? f.var->GetText() : f.entry.own_text;
  const std::size_t len = (f.var && !f.var->numeric()) ? f.var->length() : std::size_t(f.width);
  if (text.size() < len) text.resize(len, ' ');
  return text;
}

void StoreFieldText(FieldRun& f, std::string_view text) {
  if (f.var) {
    f.var->SetText(text);
  } else {
    f.entry.own_text = std::string(text);
  }
}

namespace {

// A date or time held in a text variable is held as the text of the
// field's picture (as ITM:PURCHASED holds its "@D1" text).
const Picture* TextPicture(const FieldRun& f) {
  const Picture* pic = f.picture();
  if (pic == nullptr || f.var == nullptr || f.var->numeric()) return nullptr;
  const PictureKind kind = pic->picture_kind();
  return (kind == PictureKind::kDate || kind == PictureKind::kTime) ? pic : nullptr;
}

}  // namespace

double FieldNumber(const FieldRun& f) {
  if (const Picture* pic = TextPicture(f)) return Read(*pic, f.var->GetText());
  return f.var ? f.var->GetNumber() : f.entry.own_value;
}

void StoreFieldNumber(FieldRun& f, double value) {
  if (const Picture* pic = TextPicture(f)) {
    f.var->SetText(Format(*pic, value));
  } else if (f.var) {
    f.var->SetNumber(value);
  } else {
    f.entry.own_value = value;
  }
}

void ShowField(FieldRun& f) {
  const Picture* pic = f.picture();
  if (pic == nullptr) return;
  if (pic->picture_kind() == PictureKind::kString) {
    PutText(f.row, f.col, FieldText(f).substr(0, std::size_t(f.width)), f.attr, false);
  } else {
    PutText(f.row, f.col, Format(*pic, FieldNumber(f)), f.attr, false);
  }
}

// The blocks are not taken away here; the caller has to redraw the field.
void CoverUntilKey(FieldRun& f, int rows) {
  Beep();
  for (int r = 0; r < rows; ++r) PutText(f.row + r, f.col, std::string(std::size_t(f.width), '\xDB'), f.selected, false);
  ReadFieldKey();
  f.screen.complete = false;
}

// Clamped to the display, so an edit position one past the last column leaves the cursor on that
// column.
void PlaceEditCursor(int row, int col) {
  Cursor& c = Video().cursor();
  c.row = std::max(1, std::min(kRows, row));
  c.col = std::max(1, std::min(kCols, col));
  c.visible = true;
  c.shape = InsertMode() ? CursorShape::kHalfBlock : CursorShape::kUnderline;
}

Leave RunPause(FieldRun& f) {
  const std::string prompt = RefText(f.element.variable, f.screen.data);
  const bool show = !f.run_through() && !prompt.empty();
  std::vector<Cell> saved;
  if (show) {
    // Only cells up to the last column are saved: a prompt of 10 characters at column 75 of 80
    // saves 6.
    for (std::size_t i = 0; i < prompt.size() && f.col + int(i) <= kCols; ++i)
      saved.push_back(Video().at(f.row, f.col + int(i)));
    PutText(f.row, f.col, prompt, f.attr, true);
  }
  // In a run-through no key is read and the pause passes as if Enter had been pressed.
  const KeyCode k = f.run_through() ? keys::kEnter : ReadFieldKey();
  for (std::size_t i = 0; i < saved.size(); ++i) Video().at(f.row, f.col + int(i)) = saved[i];
  return (k == keys::kEsc || k == keys::kUp) ? Leave::kBackward : Leave::kForward;
}

}  // namespace lenslog
