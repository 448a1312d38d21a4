#include "screen/text_editor.h"

#include <algorithm>
#include <cctype>

#include "engine/collate.h"
#include "platform/bell.h"
#include "screen/field_keys.h"
#include "screen/screen_state.h"

namespace lenslog {
namespace {

bool IsLetter(uint8_t c) { return std::isalpha(c) != 0; }

}  // namespace

TextEditor::TextEditor(std::string text, const TextEditorPlace& place)
    : text_(std::move(text)), original_(text_), place_(place) {}

std::size_t TextEditor::LastNonBlankEnd() const {
  const std::size_t p = text_.find_last_not_of(' ');
  return p == std::string::npos ? 0 : p + 1;
}

void TextEditor::KeepCursorVisible() {
  const std::size_t w = std::size_t(place_.width);
  const std::size_t max_offset = text_.size() > w ? text_.size() - w : 0;
  if (cursor_ < offset_) offset_ = cursor_;
  if (cursor_ >= offset_ + w) offset_ = cursor_ - w + 1;
  offset_ = std::min(offset_, max_offset);
}

void TextEditor::Draw() const {
  std::string visible = text_.substr(std::min(offset_, text_.size()), std::size_t(place_.width));
  visible.resize(std::size_t(place_.width), ' ');
  PutText(place_.row, place_.col, visible, place_.selected, false);
  const int at = int(std::min(cursor_ - offset_, std::size_t(place_.width - 1)));
  PlaceEditCursor(place_.row, place_.col + at);
}

Leave TextEditor::Run() {
  std::optional<Leave> end;
  while (!end) {
    Draw();
    end = Key(ReadFieldKey());
  }
  offset_ = 0;
  std::string visible = text_.substr(0, std::size_t(place_.width));
  visible.resize(std::size_t(place_.width), ' ');
  PutText(place_.row, place_.col, visible, place_.attr, false);
  return *end;
}

std::optional<Leave> TextEditor::Right() {
  if (cursor_ >= text_.size()) {
    Beep();
    return std::nullopt;
  }
  ++cursor_;
  if (cursor_ == text_.size() && (place_.options & kAutoAdvance)) return Leave::kForward;
  return std::nullopt;
}

bool TextEditor::Type(uint8_t ch) {
  if (place_.options & kUpperCase) ch = UpperCase(ch);  // the program's letters, as keys upper-case them
  const bool refused = (place_.numeric && !(std::isdigit(ch) || ch == '.' || ch == '-' || ch == 'e' || ch == 'E')) ||
                       cursor_ >= text_.size() || (InsertMode() && text_.back() != ' ');
  if (refused) {
    Beep();
    return false;
  }
  if (InsertMode()) {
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
  if (cursor_ >= text_.size()) {
    Beep();
    return std::nullopt;
  }
  const std::size_t next = (cursor_ / 8 + 1) * 8;
  if (next > text_.size()) {
    if (place_.options & kAutoAdvance) return Leave::kForward;
    cursor_ = text_.size();
  } else {
    cursor_ = next;
  }
  return std::nullopt;
}

std::optional<Leave> TextEditor::Key(KeyCode key) {
  const std::optional<Leave> leave = Handle(key);
  KeepCursorVisible();
  return leave;
}

std::optional<Leave> TextEditor::Handle(KeyCode key) {
  using namespace keys;
  const std::size_t len = text_.size();
  switch (key) {
    case kEnter:
    case kDown:
      return Leave::kForward;
    case kEsc:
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
      if (InsertMode()) {
        text_.erase(cursor_ - 1, 1);
        text_.push_back(' ');
      } else {
        text_[cursor_ - 1] = ' ';
      }
      --cursor_;
      return std::nullopt;
    case kDel:
      if (cursor_ >= len) {
        Beep();
        return std::nullopt;
      }
      text_.erase(cursor_, 1);
      text_.push_back(' ');
      return std::nullopt;
    case kKeypadStar:
      if (cursor_ >= len || text_.back() != ' ') {
        Beep();
        return std::nullopt;
      }
      text_.pop_back();
      text_.insert(text_.begin() + std::ptrdiff_t(cursor_), ' ');
      return std::nullopt;
    case kLeft:
      if (cursor_ == 0) {
        Beep();
      } else {
        --cursor_;
      }
      return std::nullopt;
    case kRight:
      return Right();
    case kTab:
      return Tab();
    case kShiftTab:
      if (cursor_ == 0) {
        Beep();
      } else {
        cursor_ = cursor_ < 8 ? 0 : ((cursor_ - 1) / 8) * 8;
      }
      return std::nullopt;
    case kHome:
      cursor_ = cursor_ == offset_ ? 0 : offset_;
      return std::nullopt;
    case kEnd: {
      const std::size_t after = std::min(LastNonBlankEnd(), len);
      const std::size_t last_visible = std::min(offset_ + std::size_t(place_.width) - 1, len);
      cursor_ = (last_visible < after && cursor_ != last_visible) ? last_visible : after;
      return std::nullopt;
    }
    case kIns:
      SetInsertMode(!InsertMode());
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
    if ((place_.options & kUpperCase) || cursor_ >= len) {
      Beep();
      return std::nullopt;
    }
    const uint8_t c = uint8_t(text_[cursor_]);
    if (IsLetter(c)) text_[cursor_] = char(std::isupper(c) ? std::tolower(c) : std::toupper(c));
    return Right();
  }
  if (key >= 32 && key <= 255) return TypeThenRight(uint8_t(key));
  Beep();
  return std::nullopt;
}

}  // namespace lenslog
