// The picture editor of number and date fields: it edits the text of the
// picture's positions and reads the value back through the picture.
//
// Two modes, taken from the insert mode when the field starts and toggled
// by Ins: calculator entry (insert mode), where the first digit typed clears
// the field and digits enter at the right end of the integer part; and
// editing in place (overwrite mode, also entered by Left, Right, End, Home,
// Tab and Shift-Tab), where a digit replaces the one under the cursor.
//
// A fixed character of the picture (the "/" of a date) moves the cursor
// past the next one of its kind, counted from just after the digit last
// passed, so that a separator the cursor has just stepped over by itself is
// taken as the one typed.
//
// Groups are the runs of digit positions between the picture's fixed
// characters and its decimal point (month, day and year of a date; the
// integer part and the decimals of a number). Home goes to the first digit
// position, Tab to the start of the next group (at the last group: to the
// last position, beeping when already there), Shift-Tab to the start of
// the group or of the one before (beeping at the first position): as a
// user of the text editor expects.
//
// The editor takes keys and changes only itself (screen/edit_result.h);
// screen/editor_draw.h shows it.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "picture/picture.h"
#include "platform/keys.h"
#include "screen/edit_result.h"

namespace lenslog {

struct PictureEditorPlace {
  int row = 1;
  int col = 1;
  uint8_t attr = 0x07;
  uint8_t selected = 0x70;
  uint16_t options = 0;  // kAutoAdvance, kRequired
};

class PictureEditor {
 public:
  // Starts in calculator entry in the insert mode, else in place.
  PictureEditor(const Picture& picture, double value, const PictureEditorPlace& place, bool insert);

  // Handles one key.
  EditResult Key(KeyCode key);

  const PictureEditorPlace& place() const { return place_; }
  const std::string& text() const { return text_; }
  // The position of the cursor in the text.
  std::size_t cursor_cell() const;
  // The shown text read back through the picture.
  double value() const;
  // Whether a key changed the value from the one the field started with.
  bool changed() const { return text_ != original_ || signed_value_.has_value(); }
  bool calculator() const { return calculator_; }

 private:
  bool IsNumber() const;
  std::optional<Leave> Handle(KeyCode key);
  void Refuse() { result_.refused = true; }
  void EnterInPlace();
  void Render();
  void ClearDigits(std::size_t from_cell);
  std::optional<Leave> Complete();
  std::optional<Leave> Digit(char d);
  std::optional<Leave> CalculatorDigit(char d);
  std::optional<Leave> InPlaceDigit(char d);
  void Point();
  void FixedCharacter(char c);
  void Backspace();
  void Restore();
  void TakeDigitsFromText();
  std::optional<Leave> Signed(bool negative);
  std::size_t GroupStart(std::size_t index) const;
  void Tab();
  void ShiftTab();

  const Picture& picture_;
  PictureEditorPlace place_;
  std::string text_;
  std::string original_;
  std::vector<std::size_t> digits_;  // the digit cells, left to right (0-based)
  std::size_t decimals_from_;        // index into digits_ of the first decimal
  bool calculator_;
  bool typed_ = false;  // calculator: a digit was typed (the first one clears)
  std::string integer_;  // calculator: the digits entered
  std::string fraction_;
  bool in_fraction_ = false;
  bool negative_ = false;
  std::size_t cursor_ = 0;  // in place: index into digits_
  std::optional<double> signed_value_;  // set by "-" and "+"
  EditResult result_;  // what the key being handled asks
};

}  // namespace lenslog
