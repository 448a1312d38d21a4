// The text editor of text entry fields: a window of the field's width over
// a text that may be longer, scrolled sideways so that the cursor stays
// visible. The cursor runs from 0 (the first character) to the text's
// length (just after the last). It takes keys and changes only itself
// (screen/edit_result.h); screen/editor_draw.h shows it.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "platform/keys.h"
#include "screen/edit_result.h"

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

  // Handles one key typed in the insert mode `insert`.
  EditResult Key(KeyCode key, bool insert);

  const TextEditorPlace& place() const { return place_; }
  const std::string& text() const { return text_; }
  std::size_t cursor() const { return cursor_; }
  std::size_t offset() const { return offset_; }  // the first visible character

 private:
  std::optional<Leave> Handle(KeyCode key);
  std::optional<Leave> Refuse();
  std::size_t LastNonBlankEnd() const;
  std::optional<Leave> Right();
  // Puts a typed character at the cursor; false (refused) when it cannot.
  bool Type(uint8_t ch);
  std::optional<Leave> TypeThenRight(uint8_t ch);
  void KeepCursorVisible();
  std::optional<Leave> Tab();

  std::string text_;
  std::string original_;
  TextEditorPlace place_;
  std::size_t cursor_ = 0;
  std::size_t offset_ = 0;  // first visible character
  bool insert_ = false;     // the insert mode of the key being handled
  EditResult result_;       // what the key being handled asks
};

}  // namespace lenslog
