// The text editor of text entry fields: a window of the field's width over
// a text that may be longer, scrolled sideways so that the cursor stays
// visible. The cursor runs from 0 (the first character) to the text's
// length (just after the last).
#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "platform/keys.h"
#include "screen/field_run.h"

namespace lenslog {

struct TextEditorPlace {
  int row = 1;
  int col = 1;
  int width = 1;
  uint8_t attr = 0x07;      // the field's normal colour
  uint8_t selected = 0x70;  // the colour while it is edited
  uint16_t options = 0;     // kUpperCase, kAutoAdvance
  bool numeric = false;     // only digits, ".", "-", "e" and "E"
};

class TextEditor {
 public:
  TextEditor(std::string text, const TextEditorPlace& place);

  // Edits until the field is left, reading keys with ReadFieldKey(); at the
  // end the visible part shows in the normal colour again.
  Leave Run();
  // Handles one key: the direction when it leaves the field.
  std::optional<Leave> Key(KeyCode key);
  // Shows the visible part in the selected colour and places the cursor.
  void Draw() const;

  const std::string& text() const { return text_; }
  std::size_t cursor() const { return cursor_; }

 private:
  std::optional<Leave> Handle(KeyCode key);
  std::size_t LastNonBlankEnd() const;
  std::optional<Leave> Right();
  // Puts a typed character at the cursor; false (after a beep) when it is
  // refused.
  bool Type(uint8_t ch);
  std::optional<Leave> TypeThenRight(uint8_t ch);
  void KeepCursorVisible();
  std::optional<Leave> Tab();

  std::string text_;
  std::string original_;
  TextEditorPlace place_;
  std::size_t cursor_ = 0;
  std::size_t offset_ = 0;  // first visible character
};

}  // namespace lenslog
