// The text box editor of memo fields: a text of fixed length laid out in
// lines of exactly the box's width, of which the box shows as many as it has
// rows, scrolling by lines. While the box is edited the cells of the last
// line beyond the text's length show 0xB1.
//
// With word wrap, after every key except Del each line that ends in a
// non-blank character whose word started on that line after a blank has
// the word moved to the start of the next line, by inserting blanks before
// it; a word as long as a line stays split, and the cursor moves with a
// word it was in. Blanks are only inserted while the text ends in enough
// blanks to make room, so wrapping never pushes characters off the end.
//
// The editor takes keys and changes only itself (screen/edit_result.h);
// screen/editor_draw.h shows it.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "platform/keys.h"
#include "screen/edit_result.h"

namespace lenslog {

struct TextBoxPlace {
  int row = 1;
  int col = 1;
  int rows = 1;
  int cols = 1;
  uint8_t attr = 0x07;
  uint8_t selected = 0x70;
  uint16_t options = 0;  // kUpperCase, kWordWrap, kAutoAdvance
};

class TextBoxEditor {
 public:
  TextBoxEditor(std::string text, const TextBoxPlace& place);

  // Handles one key typed in the insert mode `insert`.
  EditResult Key(KeyCode key, bool insert);

  const TextBoxPlace& place() const { return place_; }
  const std::string& text() const { return text_; }
  std::size_t cursor() const { return cursor_; }
  std::size_t line() const { return cursor_ / width(); }
  std::size_t column() const { return cursor_ % width(); }
  std::size_t top() const { return top_; }  // the first line shown

 private:
  std::size_t width() const { return std::size_t(place_.cols); }
  std::size_t last_line() const { return text_.empty() ? 0 : (text_.size() - 1) / width(); }
  std::size_t LineEnd(std::size_t l) const { return std::min(text_.size(), (l + 1) * width()); }
  void MoveTo(std::size_t pos) { cursor_ = std::min(pos, text_.size()); }
  void KeepCursorVisible();
  std::optional<Leave> Handle(KeyCode key);
  void Refuse() { result_.refused = true; }
  std::optional<Leave> Type(uint8_t ch);
  std::optional<Leave> Enter();
  std::optional<Leave> Down();
  void Up();
  void Home();
  void End();
  void Tab();
  void ShiftTab();
  void RemoveAt(std::size_t pos);
  bool InsertAt(std::size_t pos, std::size_t count, char ch);
  void WrapWords();

  std::string text_;
  std::string original_;
  TextBoxPlace place_;
  std::size_t cursor_ = 0;
  std::size_t top_ = 0;  // first line shown
  bool insert_ = false;  // the insert mode of the key being handled
  EditResult result_;    // what the key being handled asks
};

}  // namespace lenslog
