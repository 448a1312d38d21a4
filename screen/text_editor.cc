/*
 * Turns one key at a time into a change of a text, a cursor and a sideways scroll offset. Key
 * clears the result, lets Handle act and then moves the window to the cursor; Handle gives a Leave
 * when the key ends the edit, and Refuse marks a key that could not be carried out. The text keeps
 * its length through every key: an insertion drops a blank from the end, and a deletion adds one
 * there.
 */
#include "screen/text_editor.h"

#include <algorithm>
#include <cctype>

#include "base/collate.h"
#include "screen/screen_decl.h"

namespace lenslog {
namespace {

bool IsLetter(uint8_t c) { return std::isalpha(c) != 0; }

}  // namespace

// original_ is copied from text_ because the parameter has been moved from by then; this relies on
// text_ being declared first.
TextEditor::TextEditor(std::string text, const TextEditorPlace& place)
    : text_(std::move(text)), original_(text_), place_(place) {}

std::size_t TextEditor::LastNonBlankEnd() const {
  const std::size_t p = text_.find_last_not_of(' ');
  return p == std::string::npos ? 0 : p + 1;
}

// With 20 characters in a width of 10, cursor 12 moves offset 0 to 3. At cursor 20 the offset
// would become 11 but is held at 10, so the window stays full and the cursor stands just right of
// the last character.
void TextEditor::KeepCursorVisible() {
  const std::size_t w = std::size_t(place_.width);
  const std::size_t max_offset = text_.size() > w ? text_.size() - w : 0;
  if (cursor_ < offset_) offset_ = cursor_;
  if (cursor_ >= offset_ + w) offset_ = cursor_ - w + 1;
  offset_ = std::min(offset_, max_offset);
}

std::optional<Leave> TextEditor::Refuse() {
  result_.refused = true;
  return std::nullopt;
}

std::optional<Leave> TextEditor::Right() {
  if (cursor_ >= text_.size()) return Refuse();
  ++cursor_;
  if (cursor_ == text_.size() && (place_.options & kAutoAdvance)) return Leave::kForward;
  return std::nullopt;
}

bool TextEditor::Type(uint8_t ch) {
  if (place_.options & kUpperCase) ch = UpperCase(ch);  // the program's letters, as keys upper-case them
  // An insertion needs a blank at the end to push out. The cursor is tested first, which keeps
  // back() from being called on an empty text.
  const bool refused = (place_.numeric && !(std::isdigit(ch) || ch == '.' || ch == '-' || ch == 'e' || ch == 'E')) ||
                       cursor_ >= text_.size() || (insert_ && text_.back() != ' ');
  if (refused) {
    Refuse();
    return false;
  }
  if (insert_) {
    text_.pop_back();
    text_.insert(text_.begin() + std::ptrdiff_t(cursor_), char(ch));
  } else {
    text_[cursor_] = char(ch);
  }
  return true;
}

std::optional<Leave> TextEditor::TypeThenRight(uint8_t ch) {
  if (!Type(ch)) return std::nullopt;
  return Right();
}

std::optional<Leave> TextEditor::Tab() {
  if (cursor_ >= text_.size()) return Refuse();
  // Tab stops lie at multiples of 8: cursor 3 goes to 8, and 8 goes to 16.
  const std::size_t next = (cursor_ / 8 + 1) * 8;
  if (next > text_.size()) {
    if (place_.options & kAutoAdvance) return Leave::kForward;
    cursor_ = text_.size();
  } else {
    cursor_ = next;
  }
  return std::nullopt;
}

EditResult TextEditor::Key(KeyCode key, bool insert) {
  // Handle and Type read the mode and fill the result through these members, so both are set
  // afresh before each key.
  insert_ = insert;
  result_ = EditResult{};
  result_.leave = Handle(key);
  KeepCursorVisible();
  return result_;
}

std::optional<Leave> TextEditor::Handle(KeyCode key) {
  using namespace keys;
  const std::size_t len = text_.size();
  switch (key) {
    case kEnter:
    case kDown:
      return Leave::kForward;
    case kEsc:
      // The first Esc brings back the starting text and stays in the field; with nothing to undo,
      // Esc leaves backward. kUp does both in one step.
      if (text_ != original_) {
        text_ = original_;
        cursor_ = 0;
        return std::nullopt;
      }
      return Leave::kBackward;
    case kUp:
      text_ = original_;
      return Leave::kBackward;
    case kBackspace:
      if (cursor_ == 0) return std::nullopt;
      if (insert_) {
        text_.erase(cursor_ - 1, 1);
        text_.push_back(' ');
      } else {
        text_[cursor_ - 1] = ' ';
      }
      --cursor_;
      return std::nullopt;
    case kDel:
      if (cursor_ >= len) return Refuse();
      text_.erase(cursor_, 1);
      text_.push_back(' ');
      return std::nullopt;
    case kKeypadStar:
      // Opens a blank at the cursor in either insert mode and leaves the cursor where it is.
      if (cursor_ >= len || text_.back() != ' ') return Refuse();
      text_.pop_back();
      text_.insert(text_.begin() + std::ptrdiff_t(cursor_), ' ');
      return std::nullopt;
    case kLeft:
      if (cursor_ == 0) return Refuse();
      --cursor_;
      return std::nullopt;
    case kRight:
      return Right();
    case kTab:
      return Tab();
    case kShiftTab:
      if (cursor_ == 0) return Refuse();
      // Taking 1 off first makes a cursor that is on a stop go to the one before: 17 goes to 16,
      // and 16 goes to 8.
      cursor_ = cursor_ < 8 ? 0 : ((cursor_ - 1) / 8) * 8;
      return std::nullopt;
    case kHome:
      // Goes to the first visible character, or to the start of the text when already there.
      cursor_ = cursor_ == offset_ ? 0 : offset_;
      return std::nullopt;
    case kEnd: {
      const std::size_t after = std::min(LastNonBlankEnd(), len);
      const std::size_t last_visible = std::min(offset_ + std::size_t(place_.width) - 1, len);
      // With width 10, offset 0 and text ending at 15, the first End goes to 9, the last visible
      // position, and the next to 15.
      cursor_ = (last_visible < after && cursor_ != last_visible) ? last_visible : after;
      return std::nullopt;
    }
    case kIns:
      result_.toggle_insert = true;
      return std::nullopt;
    case kCtrlHome:
      text_.assign(len, ' ');
      cursor_ = 0;
      return std::nullopt;
    case kCtrlEnd:
      if (cursor_ < len) std::fill(text_.begin() + std::ptrdiff_t(cursor_), text_.end(), ' ');
      return std::nullopt;
    case kCtrlLeft:
      while (cursor_ > 0 && text_[cursor_ - 1] == ' ') --cursor_;
      while (cursor_ > 0 && text_[cursor_ - 1] != ' ') --cursor_;
      return std::nullopt;
    case kCtrlRight:
      while (cursor_ < len && text_[cursor_] != ' ') ++cursor_;
      while (cursor_ < len && text_[cursor_] == ' ') ++cursor_;
      return std::nullopt;
    case kKeypadPlus:
      return TypeThenRight('+');
    case kKeypadMinus:
      return TypeThenRight('-');
    case kShiftSpace:
      return TypeThenRight(' ');
    default:
      break;
  }
  if (key == Ctrl('\\')) {
    // Switching case could put a small letter into an upper-case field, so it is refused there.
    if ((place_.options & kUpperCase) || cursor_ >= len) return Refuse();
    const uint8_t c = uint8_t(text_[cursor_]);
    if (IsLetter(c)) text_[cursor_] = char(std::isupper(c) ? std::tolower(c) : std::toupper(c));
    return Right();
  }
  if (key >= 32 && key <= 255) return TypeThenRight(uint8_t(key));
  return Refuse();
}

}  // namespace lenslog
