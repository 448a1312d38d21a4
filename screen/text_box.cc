/*
 * Edits a text of fixed length that is laid over lines of the box's width. Key clears the result,
 * lets Handle move the cursor or change the text, and then scrolls. The cursor is one index into
 * the whole text, from which line and column are worked out, and it may stand at text_.size(),
 * past the last character. Helpers keep the length: a removal adds a blank at the end, an
 * insertion uses up blanks there.
 */
#include "screen/text_box.h"

#include <algorithm>
#include <cctype>

#include "base/collate.h"
#include "screen/screen_decl.h"

namespace lenslog {

TextBoxEditor::TextBoxEditor(std::string text, const TextBoxPlace& place)
    : text_(std::move(text)), original_(text_), place_(place) {
  place_.rows = std::max(place_.rows, 1);
  // At least 1, since line() and column() divide by it.
  place_.cols = std::max(place_.cols, 1);
  std::replace(text_.begin(), text_.end(), '\0', ' ');
  // Copied again after the zero bytes became blanks, or Esc would take an untouched text for a
  // changed one.
  original_ = text_;
}

void TextBoxEditor::KeepCursorVisible() {
  const std::size_t rows = std::size_t(place_.rows);
  if (line() < top_) top_ = line();
  if (line() >= top_ + rows) top_ = line() - rows + 1;
}

void TextBoxEditor::RemoveAt(std::size_t pos) {
  if (pos >= text_.size()) return;
  text_.erase(pos, 1);
  text_.push_back(' ');
}

// Inserts `count` characters at pos when the text ends in that many blanks.
bool TextBoxEditor::InsertAt(std::size_t pos, std::size_t count, char ch) {
  if (count == 0 || pos >= text_.size() || text_.size() < count) return false;
  if (text_.find_first_not_of(' ', text_.size() - count) != std::string::npos) return false;
  // pos must not lie past the new end, or insert would throw. A count of 1 meets this through the
  // size test above, WrapWords because a non-blank stands at its pos.
  text_.resize(text_.size() - count);
  text_.insert(pos, count, ch);
  return true;
}

void TextBoxEditor::WrapWords() {
  const std::size_t w = width();
  if (w <= 1) return;
  for (std::size_t l = 0; l < last_line(); ++l) {
    const std::size_t start = l * w, end = start + w;  // the line is [start, end)
    if (text_[end - 1] == ' ') continue;
    std::size_t word = end - 1;
    while (word > start && text_[word - 1] != ' ') --word;
    if (word == start) continue;  // as long as the line, or not begun here
    // For HELLO WORL in a line of 10, word is 6 and count is 4, so WORL moves to 10, the next
    // line's start.
    const std::size_t count = end - word;
    if (!InsertAt(word, count, ' ')) return;
    if (cursor_ >= word && cursor_ <= end) cursor_ += count;  // just after the word: with it
  }
}

std::optional<Leave> TextBoxEditor::Type(uint8_t ch) {
  if (place_.options & kUpperCase) ch = UpperCase(ch);  // the program's letters, as keys upper-case them
  // The last cell can be filled without leaving; only a character typed after it leaves or is
  // refused.
  if (cursor_ >= text_.size()) {
    if (place_.options & kAutoAdvance) return Leave::kForward;
    Refuse();
    return std::nullopt;
  }
  if (insert_) {
    if (!InsertAt(cursor_, 1, char(ch))) {
      Refuse();
      return std::nullopt;
    }
  } else {
    text_[cursor_] = char(ch);
  }
  ++cursor_;
  return std::nullopt;
}

std::optional<Leave> TextBoxEditor::Enter() {
  if (line() < last_line()) {
    MoveTo((line() + 1) * width());
    return std::nullopt;
  }
  // Enter never splits the text. From another column of the last line it goes to that line's
  // start, so a second Enter leaves.
  if (column() == 0) return Leave::kForward;
  MoveTo(line() * width());
  return std::nullopt;
}

std::optional<Leave> TextBoxEditor::Down() {
  if (line() < last_line()) {
    MoveTo(cursor_ + width());
    return std::nullopt;
  }
  if (column() == 0) return Leave::kForward;
  Refuse();
  MoveTo(line() * width());
  return std::nullopt;
}

void TextBoxEditor::Up() {
  if (line() == 0) {
    Refuse();
    return;
  }
  cursor_ -= width();
}

void TextBoxEditor::Home() {
  const std::size_t start = line() * width(), end = LineEnd(line());
  std::size_t first = start;
  while (first < end && text_[first] == ' ') ++first;
  // Switches between the first non-blank and the line's start; a blank line has only the start.
  cursor_ = (first == end || cursor_ == first) ? start : first;
}

void TextBoxEditor::End() {
  const std::size_t start = line() * width(), end = LineEnd(line());
  std::size_t after = end;
  while (after > start && text_[after - 1] == ' ') --after;
  const std::size_t last_column = start + width() - 1;
  // A full line would give the next line's start, so the cursor stops on its last column.
  after = std::min(after, last_column);
  cursor_ = std::min(cursor_ == after ? last_column : after, text_.size());
}

void TextBoxEditor::Tab() {
  // Stops are 10 columns apart: in a width of 25, column 12 goes to 20 and column 21 to the next
  // line.
  const std::size_t next = (column() / 10 + 1) * 10;
  MoveTo(next < width() ? line() * width() + next : (line() + 1) * width());
}

void TextBoxEditor::ShiftTab() {
  if (column() > 0) {
    // The - 1 makes a cursor on a stop go to the one before: column 20 gives 10.
    cursor_ = line() * width() + ((column() - 1) / 10) * 10;
  } else if (line() > 0) {
    cursor_ = (line() - 1) * width() + ((width() - 1) / 10) * 10;
  }
}

EditResult TextBoxEditor::Key(KeyCode key, bool insert) {
  insert_ = insert;
  result_ = EditResult{};
  result_.leave = Handle(key);
  KeepCursorVisible();
  return result_;
}

// Cases that return skip the word wrap at the end; those that break go through it unless the key
// leaves the box.
std::optional<Leave> TextBoxEditor::Handle(KeyCode key) {
  using namespace keys;
  const std::size_t w = width(), len = text_.size();
  std::optional<Leave> result;
  switch (key) {
    case kEnter: return Enter();
    case kDown: return Down();
    case kEsc:
      if (text_ == original_) return Leave::kBackward;
      text_ = original_;
      cursor_ = 0;
      top_ = 0;
      return std::nullopt;
    case kBackspace:
      if (cursor_ == 0) break;
      --cursor_;
      if (insert_) {
        RemoveAt(cursor_);
      } else {
        text_[cursor_] = ' ';
      }
      break;
    case kDel:
      RemoveAt(cursor_);
      return std::nullopt;  // Del alone does not wrap
    case kKeypadStar:
      if (!InsertAt(cursor_, 1, ' ')) Refuse();
      break;
    case kTab: Tab(); break;
    case kShiftTab: ShiftTab(); break;
    case kHome: Home(); break;
    case kEnd: End(); break;
    case kUp: Up(); break;
    case kPgUp: cursor_ -= std::min(line(), std::size_t(place_.rows)) * w; break;
    case kPgDn: MoveTo(cursor_ + std::min(last_line() - line(), std::size_t(place_.rows)) * w); break;
    case kCtrlPgUp: cursor_ = column(); break;
    case kCtrlPgDn: MoveTo(last_line() * w + column()); break;
    case kLeft:
      if (cursor_ == 0) {
        Refuse();
      } else {
        --cursor_;
      }
      break;
    case kRight:
      if (cursor_ >= len) {
        Refuse();
      } else {
        ++cursor_;
      }
      break;
    case kCtrlLeft:
      while (cursor_ > 0 && text_[cursor_ - 1] == ' ') --cursor_;
      while (cursor_ > 0 && text_[cursor_ - 1] != ' ') --cursor_;
      break;
    case kCtrlRight:
      while (cursor_ < len && text_[cursor_] != ' ') ++cursor_;
      while (cursor_ < len && text_[cursor_] == ' ') ++cursor_;
      break;
    case kIns: result_.toggle_insert = true; break;
    case kShiftKeypadPlus:
      if (line() == 0) {
        Refuse();
      } else {
        result = Type(uint8_t(text_[cursor_ - w]));
      }
      break;
    case kCtrlHome: cursor_ = line() * w; break;
    case kCtrlEnd:
      std::fill(text_.begin() + std::ptrdiff_t(std::min(cursor_, len)), text_.begin() + std::ptrdiff_t(LineEnd(line())),
                ' ');
      break;
    default:
      if (key == Ctrl('\\')) {
        if (cursor_ < len) {
          const uint8_t c = uint8_t(text_[cursor_]);
          // c is unsigned because these functions must not be given a negative number, which a
          // char over 127 can be.
          text_[cursor_] = char(std::isupper(c) ? std::tolower(c) : std::toupper(c));
        }
      } else if (key >= 32 && key <= 255) {
        result = Type(uint8_t(key));
      } else {
        Refuse();
      }
      break;
  }
  if (!result && (place_.options & kWordWrap)) WrapWords();
  return result;
}

}  // namespace lenslog
