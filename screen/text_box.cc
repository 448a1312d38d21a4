#include "screen/text_box.h"

#include <algorithm>
#include <cctype>

#include "engine/collate.h"
#include "platform/bell.h"
#include "screen/field_keys.h"
#include "screen/field_modes.h"
#include "screen/screen_state.h"

namespace lenslog {
namespace {

inline constexpr char kBeyondText = '\xB1';


}  // namespace

void DrawTextBox(const TextBoxPlace& place, const std::string& text, std::size_t top_line, bool editing,
                 uint8_t attr) {
  const std::size_t w = std::size_t(place.cols);
  for (int r = 0; r < place.rows; ++r) {
    const std::size_t start = (top_line + std::size_t(r)) * w;
    std::string shown(w, ' ');
    for (std::size_t c = 0; c < w; ++c) {
      const std::size_t i = start + c;
      if (i < text.size()) {
        shown[c] = text[i] == '\0' ? ' ' : text[i];
      } else if (editing && !text.empty() && i / w == (text.size() - 1) / w) {
        shown[c] = kBeyondText;  // the rest of the text's last line
      }
    }
    PutText(place.row + r, place.col, shown, attr, false);
  }
}

TextBoxEditor::TextBoxEditor(std::string text, const TextBoxPlace& place)
    : text_(std::move(text)), original_(text_), place_(place) {
  place_.rows = std::max(place_.rows, 1);
  place_.cols = std::max(place_.cols, 1);
  std::replace(text_.begin(), text_.end(), '\0', ' ');
  original_ = text_;
}

void TextBoxEditor::Draw(bool editing) const {
  DrawTextBox(place_, text_, top_, editing, editing ? place_.selected : place_.attr);
  if (editing) PlaceEditCursor(place_.row + int(line() - top_), place_.col + int(column()));
}

void TextBoxEditor::KeepCursorVisible() {
  const std::size_t rows = std::size_t(place_.rows);
  if (line() < top_) top_ = line();
  if (line() >= top_ + rows) top_ = line() - rows + 1;
}

Leave TextBoxEditor::Run() {
  std::optional<Leave> end;
  while (!end) {
    KeepCursorVisible();
    Draw(true);
    const KeyCode key = ReadFieldKey();
    // An alert key ends the field whatever Enter would do here (a required
    // date that does not read, a text box's next line): Ctrl-Esc must be
    // able to leave any form.
    end = AlertEnded() ? std::optional<Leave>(Leave::kForward) : Key(key);
  }
  top_ = 0;
  Draw(false);
  return *end;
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
    const std::size_t count = end - word;
    if (!InsertAt(word, count, ' ')) return;
    if (cursor_ >= word && cursor_ <= end) cursor_ += count;  // just after the word: with it
  }
}

std::optional<Leave> TextBoxEditor::Type(uint8_t ch) {
  if (place_.options & kUpperCase) ch = UpperCase(ch);  // the program's letters, as keys upper-case them
  if (cursor_ >= text_.size()) {
    if (place_.options & kAutoAdvance) return Leave::kForward;
    Beep();
    return std::nullopt;
  }
  if (InsertMode()) {
    if (!InsertAt(cursor_, 1, char(ch))) {
      Beep();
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
  Beep();
  MoveTo(line() * width());
  return std::nullopt;
}

void TextBoxEditor::Up() {
  if (line() == 0) {
    Beep();
    return;
  }
  cursor_ -= width();
}

void TextBoxEditor::Home() {
  const std::size_t start = line() * width(), end = LineEnd(line());
  std::size_t first = start;
  while (first < end && text_[first] == ' ') ++first;
  cursor_ = (first == end || cursor_ == first) ? start : first;
}

void TextBoxEditor::End() {
  const std::size_t start = line() * width(), end = LineEnd(line());
  std::size_t after = end;
  while (after > start && text_[after - 1] == ' ') --after;
  const std::size_t last_column = start + width() - 1;
  after = std::min(after, last_column);
  cursor_ = std::min(cursor_ == after ? last_column : after, text_.size());
}

void TextBoxEditor::Tab() {
  const std::size_t next = (column() / 10 + 1) * 10;
  MoveTo(next < width() ? line() * width() + next : (line() + 1) * width());
}

void TextBoxEditor::ShiftTab() {
  if (column() > 0) {
    cursor_ = line() * width() + ((column() - 1) / 10) * 10;
  } else if (line() > 0) {
    cursor_ = (line() - 1) * width() + ((width() - 1) / 10) * 10;
  }
}

std::optional<Leave> TextBoxEditor::Key(KeyCode key) {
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
      if (InsertMode()) {
        RemoveAt(cursor_);
      } else {
        text_[cursor_] = ' ';
      }
      break;
    case kDel:
      RemoveAt(cursor_);
      return std::nullopt;  // Del alone does not wrap
    case kKeypadStar:
      if (!InsertAt(cursor_, 1, ' ')) Beep();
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
        Beep();
      } else {
        --cursor_;
      }
      break;
    case kRight:
      if (cursor_ >= len) {
        Beep();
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
    case kIns: SetInsertMode(!InsertMode()); break;
    case kShiftKeypadPlus:
      if (line() == 0) {
        Beep();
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
          text_[cursor_] = char(std::isupper(c) ? std::tolower(c) : std::toupper(c));
        }
      } else if (key >= 32 && key <= 255) {
        result = Type(uint8_t(key));
      } else {
        Beep();
      }
      break;
  }
  if (!result && (place_.options & kWordWrap)) WrapWords();
  return result;
}

Leave RunTextBox(FieldRun& f) {
  FieldModes modes(f.options() & (kOverwrite | kInsert | kNumLock));
  const TextBoxPlace place{f.row, f.col, f.element.rows, f.element.cols, f.attr, f.selected, f.options()};
  std::string text = FieldText(f);
  for (;;) {
    if (!f.run_through()) {
      TextBoxEditor editor(text, place);
      const Leave leave = editor.Run();
      if (leave == Leave::kBackward) return leave;
      text = editor.text();
      if (AlertEnded()) {
        f.entry.pending_text = text;
        return Leave::kForward;
      }
    }
    if ((f.options() & kRequired) && AllBlank(text)) {
      CoverUntilKey(f, f.element.rows);
      continue;
    }
    StoreFieldText(f, text);
    f.entry.pending_text.reset();
    if (f.var) f.var->RecordLineWidth(uint16_t(f.element.cols));
    DrawTextBox(place, FieldText(f), 0, false, f.attr);
    return Leave::kForward;
  }
}

void DisplayTextBox(FieldRun& f) {
  const TextBoxPlace place{f.row, f.col, f.element.rows, f.element.cols, f.attr, f.selected, f.options()};
  DrawTextBox(place, FieldText(f), 0, false, f.attr);
}

std::string TextBoxScreenText(const FieldRun& f) {
  std::string text;
  for (int r = 0; r < f.element.rows; ++r)
    for (int c = 0; c < f.element.cols; ++c) text.push_back(char(Video().at(f.row + r, f.col + c).ch));
  const std::size_t len = FieldText(f).size();
  if (text.size() > len) text.resize(len);
  return text;
}

}  // namespace lenslog
