/*
 * Edits a picture's text one key at a time and reads the value back from that text. Key clears
 * result_, Handle dispatches to the helpers, and these record refusals in result_ and return a
 * Leave when the field is done. In calculator entry the digits live in integer_ and fraction_, and
 * Render lays them into text_; in place, text_ is changed directly at digits_[cursor_]. A switch
 * of mode must therefore carry the position or the digits across, which EnterInPlace and the Ins
 * key do.
 */
#include "screen/picture_editor.h"

#include <algorithm>

#include "screen/screen_decl.h"

namespace lenslog {
namespace {

bool IsDigitChar(KeyCode k) { return k >= '0' && k <= '9'; }

std::string StripLeadingZeros(std::string s) {
  const std::size_t p = s.find_first_not_of('0');
  return p == std::string::npos ? std::string() : s.substr(p);
}

}  // namespace

PictureEditor::PictureEditor(const Picture& picture, double value, const PictureEditorPlace& place, bool insert)
    : picture_(picture), place_(place), text_(Format(picture, value)), original_(text_), calculator_(insert) {
  for (int pos = 1; pos <= picture_.width; ++pos)
    if (picture_.cell(pos).role() == kCellDigit) digits_.push_back(std::size_t(pos - 1));
  // Without a decimal point this stays one past the last digit, so all digits count as integer
  // part. With digit cells 0, 1, 2, 4, 5 and the point at position 4, the cells below 3 are
  // counted and decimals_from_ is 3.
  decimals_from_ = digits_.size();
  if (IsNumber() && picture_.point_pos > 0) {
    decimals_from_ = std::size_t(std::count_if(digits_.begin(), digits_.end(),
                                               [&](std::size_t c) { return int(c) < picture_.point_pos - 1; }));
  }
  // Comes last because it reads digits_ to take the calculator's digits from the text.
  Restore();
}

bool PictureEditor::IsNumber() const { return picture_.picture_kind() == PictureKind::kNumeric; }

double PictureEditor::value() const { return signed_value_ ? *signed_value_ : Read(picture_, text_); }

// Back to the value the field started with, in the mode it started in.
void PictureEditor::Restore() {
  text_ = original_;
  typed_ = false;
  in_fraction_ = false;
  cursor_ = 0;
  TakeDigitsFromText();
}

// The calculator's digits from the text shown.
void PictureEditor::TakeDigitsFromText() {
  if (IsNumber()) {
    const std::string d = ReadDecimal(picture_, text_);
    negative_ = !d.empty() && d[0] == '-';
    const std::string unsigned_d = negative_ ? d.substr(1) : d;
    integer_ = StripLeadingZeros(unsigned_d.substr(0, unsigned_d.find('.')));
  } else {
    integer_.clear();
    for (std::size_t c : digits_) integer_.push_back(text_[c]);
  }
  // The decimals are not carried over: from 12.50 the calculator holds only 12, and its next
  // Render lays out that.
  fraction_.clear();
}

// Calculator entry has no cursor of its own; the cell follows from what was entered. With digit
// cells 0, 1, 2, 4, 5 and decimals_from_ 3, integer digits enter at cell 2, and after one decimal
// the cursor is on cell 5. A full fraction keeps it on the last digit.
std::size_t PictureEditor::cursor_cell() const {
  if (digits_.empty()) return 0;
  if (!calculator_) return digits_[std::min(cursor_, digits_.size() - 1)];
  if (!IsNumber() || decimals_from_ == 0) return digits_.back();
  if (!in_fraction_) return digits_[decimals_from_ - 1];
  return digits_[std::min(decimals_from_ + fraction_.size(), digits_.size() - 1)];
}

void PictureEditor::EnterInPlace() {
  if (!calculator_) return;
  // Taken before the mode changes, since cursor_cell answers differently in each mode. The search
  // then turns the cell into an index, so the cursor does not jump.
  const std::size_t cell = cursor_cell();
  calculator_ = false;
  cursor_ = std::size_t(std::find(digits_.begin(), digits_.end(), cell) - digits_.begin());
}

// The calculator's digits laid into the picture.
void PictureEditor::Render() {
  if (IsNumber()) {
    std::string d = negative_ ? "-" : "";
    d += integer_.empty() ? "0" : integer_;
    if (!fraction_.empty()) d += "." + fraction_;
    text_ = FormatDecimal(picture_, d);
    return;
  }
  // The digits sit at the right end, so 1225 in six digit cells fills the last four. The others
  // must be blanked first or old digits would remain in front.
  ClearDigits(0);
  const std::size_t n = std::min(integer_.size(), digits_.size());
  for (std::size_t i = 0; i < n; ++i)
    text_[digits_[digits_.size() - n + i]] = integer_[integer_.size() - n + i];
}

void PictureEditor::ClearDigits(std::size_t from_cell) {
  for (std::size_t c : digits_)
    if (c >= from_cell) text_[c] = ' ';
}

std::optional<Leave> PictureEditor::Complete() {
  const PictureKind kind = picture_.picture_kind();
  const bool dated = kind == PictureKind::kDate || kind == PictureKind::kTime;
  // A required date or time that reads as 0 keeps the user in the field, in place at the first
  // digit, and also halts a run-through.
  if (dated && (place_.options & kRequired) && value() == 0) {
    Refuse();
    EnterInPlace();
    cursor_ = 0;
    result_.stop_run_through = true;
    return std::nullopt;
  }
  return Leave::kForward;
}

std::optional<Leave> PictureEditor::CalculatorDigit(char d) {
  // The first digit replaces the starting value, sign included. Backspace, the point and Ins set
  // typed_ themselves, so that a digit after them adds to what is there.
  if (!typed_) {
    typed_ = true;
    integer_.clear();
    fraction_.clear();
    in_fraction_ = false;
    negative_ = false;
  }
  const bool auto_advance = place_.options & kAutoAdvance;
  if (IsNumber() && in_fraction_) {
    if (fraction_.size() >= picture_.decimals) {
      Refuse();
      return std::nullopt;
    }
    fraction_.push_back(d);
    Render();
    return (auto_advance && fraction_.size() == picture_.decimals) ? Complete() : std::nullopt;
  }
  const std::size_t room = IsNumber() ? picture_.integer_digits : digits_.size();
  std::string next = integer_ + d;
  // Leading zeros must not use up room: 0 followed by 5 is held as 5.
  if (IsNumber()) next = StripLeadingZeros(next);
  if (next.size() > room) {
    if (!IsNumber()) {
      // A date or time drops its oldest digit instead of refusing: with six cells, 122599 followed
      // by 7 becomes 225997.
      next.erase(0, next.size() - room);
    } else {
      Refuse();
      return std::nullopt;
    }
  }
  integer_ = next;
  Render();
  // A number with decimals is not full when its integer part is, because the point may still
  // follow; it completes when the last decimal is typed.
  const bool full = IsNumber() ? (integer_.size() == room && picture_.decimals == 0) : integer_.size() >= room;
  return (auto_advance && full) ? Complete() : std::nullopt;
}

std::optional<Leave> PictureEditor::InPlaceDigit(char d) {
  if (digits_.empty()) {
    Refuse();
    return std::nullopt;
  }
  text_[digits_[cursor_]] = d;
  // On the last digit the cursor stays, so further digits overwrite that cell unless auto-advance
  // leaves the field.
  if (cursor_ + 1 < digits_.size()) {
    ++cursor_;
    return std::nullopt;
  }
  return (place_.options & kAutoAdvance) ? Complete() : std::nullopt;
}

std::optional<Leave> PictureEditor::Digit(char d) {
  return calculator_ ? CalculatorDigit(d) : InPlaceDigit(d);
}

void PictureEditor::Point() {
  if (!IsNumber() || picture_.decimals == 0 || decimals_from_ >= digits_.size()) {
    Refuse();
    return;
  }
  if (calculator_) {
    if (in_fraction_) {
      Refuse();
      return;
    }
    // The integer part is kept even when the point is the first key, so only the decimals are
    // entered anew.
    typed_ = true;
    in_fraction_ = true;
    fraction_.clear();
    return;
  }
  if (cursor_ >= decimals_from_) {
    Refuse();
    return;
  }
  cursor_ = decimals_from_;
}

// Moves past the next fixed character `c`, searching from just after the
// digit last passed: a separator the cursor has just stepped over by itself
// is the one typed ("12/25/99" typed in full lands where "122599" does).
void PictureEditor::FixedCharacter(char c) {
  const std::size_t cell = cursor_cell();
  const auto at = std::find(digits_.begin(), digits_.end(), cell);
  // With digit cells 0, 1, 3, 4, 6, 7 and "/" in cells 2 and 5, typing 12 puts the cursor on cell
  // 3. The search then starts at cell 2, right after the digit in cell 1, finds that "/" and
  // leaves the cursor on cell 3.
  const std::size_t from = (at != digits_.end() && at != digits_.begin()) ? *(at - 1) + 1 : cell;
  for (int pos = int(from) + 1; pos <= picture_.width; ++pos) {
    const PictureCell& fixed = picture_.cell(pos);
    if (fixed.role() == kCellDigit || char(fixed.ch) != c) continue;
    EnterInPlace();
    // pos counts from 1 and the digit cells from 0, so the cell numbered pos is the one just after
    // the fixed character.
    const auto next = std::find_if(digits_.begin(), digits_.end(), [&](std::size_t d) { return int(d) >= pos; });
    if (next != digits_.end()) cursor_ = std::size_t(next - digits_.begin());
    return;
  }
  Refuse();
}

void PictureEditor::Backspace() {
  if (!calculator_) {
    if (cursor_ == 0) return;
    --cursor_;
    text_[digits_[cursor_]] = ' ';
    return;
  }
  typed_ = true;
  if (in_fraction_ && !fraction_.empty()) {
    fraction_.pop_back();
  } else if (in_fraction_) {
    // With no decimals left, this press only returns to the integer part; the next one removes a
    // digit there.
    in_fraction_ = false;
  } else if (!integer_.empty()) {
    integer_.pop_back();
  }
  Render();
}

std::optional<Leave> PictureEditor::Signed(bool negative) {
  double v = value();
  // The key sets the sign rather than toggling it: minus turns 5 into -5 and leaves -5 alone.
  if ((v < 0) != negative) v = -v;
  text_ = Format(picture_, v);
  signed_value_ = v;  // kept even where the picture shows no sign
  return Leave::kForward;
}

// Walks left until a literal or the decimal point lies between two neighbouring digits; cells of
// other roles do not split a group. With digit cells 0, 1, 3, 4 and a literal in cell 2, index 3
// gives 2.
std::size_t PictureEditor::GroupStart(std::size_t index) const {
  while (index > 0) {
    const std::size_t a = digits_[index - 1], b = digits_[index];
    bool split = false;
    for (std::size_t c = a + 1; c < b; ++c) {
      const uint8_t role = picture_.cell(int(c) + 1).role();
      split = split || role == kCellLiteral || role == kCellPoint;
    }
    if (split) break;
    --index;
  }
  return index;
}

void PictureEditor::Tab() {
  EnterInPlace();
  if (digits_.empty() || cursor_ + 1 >= digits_.size()) {
    Refuse();
    return;
  }
  for (std::size_t i = cursor_ + 1; i < digits_.size(); ++i) {
    if (GroupStart(i) == i) {
      cursor_ = i;
      return;
    }
  }
  cursor_ = digits_.size() - 1;
}

void PictureEditor::ShiftTab() {
  EnterInPlace();
  if (cursor_ == 0) {
    Refuse();
    return;
  }
  const std::size_t start = GroupStart(cursor_);
  // From inside a group this goes to its start, and from a start to that of the group before.
  // cursor_ is above 0 here, so the subtraction cannot wrap.
  cursor_ = start < cursor_ ? start : GroupStart(cursor_ - 1);
}

EditResult PictureEditor::Key(KeyCode key) {
  result_ = EditResult{};
  result_.leave = Handle(key);
  return result_;
}

std::optional<Leave> PictureEditor::Handle(KeyCode key) {
  using namespace keys;
  switch (key) {
    case kEnter:
    case kDown:
      return Complete();
    case kEsc:
      // The first Esc undoes the changes and stays; with nothing to undo, Esc leaves backward.
      if (text_ != original_) {
        const bool mode = calculator_;
        Restore();
        calculator_ = mode;
        return std::nullopt;
      }
      return Leave::kBackward;
    case kUp:
      Restore();
      return Leave::kBackward;
    case kIns:
      result_.toggle_insert = true;
      if (calculator_) {
        EnterInPlace();
      } else {
        // The digits typed in place exist only in text_, so they must be read into the calculator
        // before Render rewrites the text from them.
        TakeDigitsFromText();
        Render();
        calculator_ = true;
        typed_ = true;
        in_fraction_ = false;
      }
      return std::nullopt;
    case kLeft:
      EnterInPlace();
      if (cursor_ == 0) {
        Refuse();
      } else {
        --cursor_;
      }
      return std::nullopt;
    case kRight:
      EnterInPlace();
      if (cursor_ + 1 >= digits_.size()) {
        Refuse();
      } else {
        ++cursor_;
      }
      return std::nullopt;
    case kEnd:
      EnterInPlace();
      cursor_ = digits_.empty() ? 0 : digits_.size() - 1;
      return std::nullopt;
    case kHome:
      EnterInPlace();
      cursor_ = 0;
      return std::nullopt;
    case kTab:
      Tab();
      return std::nullopt;
    case kShiftTab:
      ShiftTab();
      return std::nullopt;
    case kBackspace:
      Backspace();
      return std::nullopt;
    case kCtrlHome:
      ClearDigits(0);
      integer_.clear();
      fraction_.clear();
      in_fraction_ = false;
      typed_ = true;
      cursor_ = 0;
      return std::nullopt;
    case kCtrlEnd:
      ClearDigits(cursor_cell());
      return std::nullopt;
    case kKeypadMinus:
      if (IsNumber()) return Signed(true);
      break;
    case kKeypadPlus:
      if (IsNumber()) return Signed(false);
      break;
    default:
      break;
  }
  // Signs are tested before fixed characters. In a date, "-" falls through and can match a
  // separator of the picture.
  if (IsNumber() && (key == '-' || key == '+')) return Signed(key == '-');
  if (IsDigitChar(key)) return Digit(char(key));
  if (key == ' ' && calculator_) return Digit('0');
  // Plain char may be signed; the cast keeps a point character above 127 equal to its key code.
  if (IsNumber() && key == KeyCode(uint8_t(picture_.point_char))) {
    Point();
    return std::nullopt;
  }
  if (key >= 32 && key <= 255) {
    FixedCharacter(char(key));
    return std::nullopt;
  }
  Refuse();
  return std::nullopt;
}

}  // namespace lenslog
