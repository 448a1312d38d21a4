// Screen structures: the constant description of every screen of the
// program, compiled in as C++ tables. Opening a screen (screen/screen.h)
// draws one as a window and makes its fields the ones the entry loop runs.
//
// A screen is a header and a list of elements that follow each other in
// order. Every element has a common part (kind, option bits, colour, row and
// column relative to the window, and the repeat it belongs to) and the
// fields of its kind:
//
//   KIND              FIELDS OF THE KIND
//   kRepeat     0x09  down, across, row_step, col_step, index (variable);
//                     the group of fields it repeats is found when the
//                     screen opens
//   kMenuItem   0x0A  selected_colour, help, value, hot_key, text
//   kText       0x0B  with kStoredText: text; without: an empty text slot of
//                     slot_length characters that the procedure fills
//   kDisplay    0x0C  picture
//   kEntry      0x32  selected_colour, help, picture (none: a pseudo-field),
//                     back (the field to go back to), variable
//   kMenu       0x33  as kEntry without a picture, then item_count: the next
//                     item_count kMenuItem elements are its items
//   kPause      0x34  as kEntry; variable is the prompt text
//   kList       0x35  as kEntry, then rows and cols of the bar
//   kColourArea 0x36  rows, cols
//   kTextBox    0x37  as kEntry, then rows and cols
//
// References to constants and variables (Ref) are either constants held in
// the table or slots of the data area the opening procedure hands over
// (screen/operand.h), so that one constant table serves every call.
//
// Tables are written with designated initializers, naming the fields an
// element's kind uses; a field not named keeps its default below. A stored
// text carries kStoredText (and kRunLength when it is run-length coded); an
// entry field without a picture is a pseudo-field.
#pragma once

#include <cstdint>
#include <span>
#include <string_view>

namespace lenslog {

enum class ElementKind : uint8_t {
  kRepeat = 0x09,
  kMenuItem = 0x0A,
  kText = 0x0B,
  kDisplay = 0x0C,
  kEntry = 0x32,
  kMenu = 0x33,
  kPause = 0x34,
  kList = 0x35,
  kColourArea = 0x36,
  kTextBox = 0x37,
};

// Header option bits.
inline constexpr uint16_t kScreenDefaultColour = 0x0001;  // take DefaultColour()
inline constexpr uint16_t kScreenBlink = 0x0002;
inline constexpr uint16_t kScreenReverse = 0x0004;
inline constexpr uint16_t kScreenBright = 0x0008;
inline constexpr uint16_t kScreenTransparent = 0x0010;  // not cleared, only recoloured
inline constexpr uint16_t kScreenStandard = 0x0040;     // what every screen of the program carries

// Element option bits (low byte).
inline constexpr uint16_t kUseColourMap = 0x0001;  // colour from the colour area beneath
inline constexpr uint16_t kBlink = 0x0002;
inline constexpr uint16_t kReverse = 0x0004;
inline constexpr uint16_t kBright = 0x0008;
inline constexpr uint16_t kStoredText = 0x0020;      // the text is in the table
inline constexpr uint16_t kSelectedReverse = 0x0040;  // highlight = reverse of the normal colour
inline constexpr uint16_t kRunLength = 0x0080;        // 0xFF, character, count = a run

// Field option bits (high byte) of entry fields, pause fields, text boxes.
inline constexpr uint16_t kRequired = 0x0100;
inline constexpr uint16_t kUpperCase = 0x0200;
inline constexpr uint16_t kLeftJustify = 0x0400;  // in a text box: word wrap
inline constexpr uint16_t kWordWrap = 0x0400;
inline constexpr uint16_t kNumLock = 0x0800;
inline constexpr uint16_t kAutoAdvance = 0x1000;  // in a text box: complete on typing past the end
inline constexpr uint16_t kOverwrite = 0x2000;
inline constexpr uint16_t kInsert = 0x4000;
// Menu and list option bits (high byte).
inline constexpr uint16_t kWrap = 0x0100;
inline constexpr uint16_t kChooseOnHotKey = 0x1000;

inline constexpr uint16_t kNoElement = 0xFFFF;

// A reference to a constant or a variable: none, a number or a text held in
// the table, or slot `slot` of the opening procedure's data area.
struct Ref {
  enum class Kind : uint8_t { kNone, kNumber, kText, kSlot };
  Kind kind = Kind::kNone;
  int32_t number = 0;
  std::string_view text{};
  uint16_t slot = 0;

  constexpr bool none() const { return kind == Kind::kNone; }
};

inline constexpr Ref kNoRef{};
constexpr Ref Num(int32_t n) { return Ref{Ref::Kind::kNumber, n, {}, 0}; }
constexpr Ref Txt(std::string_view t) { return Ref{Ref::Kind::kText, 0, t, 0}; }
constexpr Ref Slot(uint16_t s) { return Ref{Ref::Kind::kSlot, 0, {}, s}; }

struct Element {
  ElementKind kind = ElementKind::kText;
  uint16_t options = 0;
  uint8_t colour = 0x07;
  uint8_t row = 1;  // relative to the window, from 1
  uint8_t col = 1;
  uint16_t repeat = kNoElement;  // index of the kRepeat element, kNoElement: none

  // kRepeat
  uint8_t down = 1;
  uint8_t across = 1;
  uint8_t row_step = 1;
  uint8_t col_step = 1;
  Ref index{};  // the repeat's index variable (1-based cell)

  // fields and menu items
  uint8_t selected_colour = 0x07;
  Ref help{};
  Ref picture{};    // kEntry, kDisplay, kPause(none)
  Ref variable{};   // the field's variable; a pause field's prompt text
  uint16_t back = 0;  // the field to go back to (a field number), 0: the nearest visited
  Ref value{};      // kMenuItem
  Ref hot_key{};    // kMenuItem; none: the first non-blank character
  std::string_view text{};  // kText with kStoredText, kMenuItem
  uint8_t slot_length = 0;  // kText without kStoredText
  uint16_t item_count = 0;  // kMenu

  // kColourArea, kList (the bar), kTextBox
  uint8_t rows = 1;
  uint8_t cols = 1;
};

struct ScreenDecl {
  uint16_t options = kScreenStandard;
  uint8_t colour = 0x07;
  uint8_t rows = 0;  // 0: the whole display, closing every open screen first
  uint8_t cols = 0;  // 0: 80
  Ref top{};           // none: placed by the area last used
  Ref left{};
  Ref help{};          // the screen's help topic
  std::span<const Element> elements{};
};

}  // namespace lenslog
