// Any sequence of keys into a form with every kind of field: the entry loop
// must neither crash nor read or write outside its texts, and every call
// must return once the keys run out (Ctrl-Esc, an alert key, then ends each
// field).
#include <array>
#include <cstddef>
#include <cstdint>
#include <string>

#include "picture/picture.h"
#include "platform/clock.h"
#include "platform/keyboard.h"
#include "platform/scripted_keyboard.h"
#include "screen/entry.h"
#include "screen/screen.h"

namespace lenslog {
namespace {

using enum ElementKind;


// The order of this table carries meaning: the repeated text and the list name their kRepeat
// element by its position from zero, 11, while the loop below compares Accept's result with 15,
// the last entry's position from one. Adding or removing an element means adjusting these numbers,
// the 12 given to AssignDisplayText and, among the menu items, item_count.
constexpr Element kElements[] = {
    {.kind = kEntry, .row = 1, .col = 1},
    {.kind = kEntry, .options = kRequired | kUpperCase | kLeftJustify, .colour = 0x31, .row = 2,
     .col = 2, .selected_colour = 0x13, .picture = Slot(5), .variable = Slot(0)},
    {.kind = kEntry, .options = kNumLock, .colour = 0x31, .row = 3, .col = 2,
     .selected_colour = 0x13, .picture = Slot(6), .variable = Slot(1)},
    {.kind = kEntry, .options = kRequired | kOverwrite | kAutoAdvance, .colour = 0x31, .row = 4,
     .col = 2, .selected_colour = 0x13, .picture = Slot(7), .variable = Slot(2)},
    {.kind = kTextBox, .options = kUpperCase | kWordWrap, .colour = 0x31, .row = 5, .col = 2,
     .selected_colour = 0x13, .variable = Slot(3), .rows = 3, .cols = 10},
    {.kind = kMenu, .options = kWrap | kChooseOnHotKey, .row = 9, .col = 2, .variable = Slot(8),
     .item_count = 4},
    {.kind = kMenuItem, .options = kStoredText, .colour = 0x30, .row = 10, .col = 2,
     .selected_colour = 0x03, .text = "Alpha"},
    {.kind = kMenuItem, .options = kStoredText, .colour = 0x30, .row = 10, .col = 12,
     .selected_colour = 0x03, .text = "Beta "},
    {.kind = kMenuItem, .options = kStoredText, .colour = 0x30, .row = 11, .col = 2,
     .selected_colour = 0x03, .text = "     "},
    {.kind = kMenuItem, .options = kStoredText, .colour = 0x30, .row = 12, .col = 7,
     .selected_colour = 0x03, .text = "Gamma"},
    {.kind = kPause, .colour = 0x4F, .row = 13, .col = 2, .selected_colour = 0x4F,
     .variable = Txt("Sure?")},
    {.kind = kRepeat, .down = 5, .index = Slot(9)},
    {.kind = kText, .colour = 0x30, .row = 14, .col = 2, .repeat = 11, .slot_length = 10},
    {.kind = kList, .colour = 0x30, .row = 14, .col = 2, .repeat = 11, .selected_colour = 0x03,
     .variable = Slot(4), .cols = 10},
    {.kind = kEntry, .row = 20, .col = 1},
};
constexpr ScreenDecl kForm{.colour = 0x10, .rows = 22, .cols = 40, .top = Num(1), .left = Num(1),
                           .help = Txt("FUZZ"), .elements = kElements};

}  // namespace
}  // namespace lenslog

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace lenslog;
  // Static, so the pictures are compiled on the first input only and later inputs share them
  // unchanged.
  static const Picture kText8 = CompilePicture("@S8").value();
  static const Picture kCost = CompilePicture("@N$13.2").value();
  static const Picture kDate = CompilePicture("@D1").value();
  std::string name(12, ' ');
  double cost = 0;
  int32_t date = 0;
  // The text box has 3 rows of 10, 30 cells, but this buffer holds only 25 characters, so the
  // box's last cells have no storage behind them.
  std::array<char, 25> notes;
  notes.fill(' ');
  int16_t chosen = 0, index = 1;
  uint16_t width = 0;
  std::string menu(8, ' ');
  // Slot(n) in kElements is an index into this array: 0 to 4, 8 and 9 are variables, 5 to 7
  // pictures.
  Operand area[] = {Var::Text(name), Var::Real(&cost), Var::Long(&date), Var::Memo(notes, &width),
                    Var::Short(&chosen), &kText8, &kCost, &kDate, Var::Text(menu), Var::Short(&index)};

  FixedClock clock;
  SetClock(&clock);
  ScriptedKeyboard keys(clock);
  // Two bytes make one 12-bit key code, low byte first: 0x3B, 0xF1 gives 0x13B. An odd last byte
  // is ignored, and i + 1 < size also holds for empty input, where size - 1 would wrap.
  for (size_t i = 0; i + 1 < size; i += 2) keys.Key(KeyCode(data[i] | ((data[i + 1] & 0x0F) << 8)));
  keys.SetWhenEmpty(keys::kCtrlEsc);
  SetKeyboard(&keys);
  Alert();
  Alert(keys::kCtrlEsc);
  Alert(keys::kCtrlEnter);
  SetInsertMode(false);
  {
    // The inner block destroys the screen while its variables, the keyboard and the clock still
    // exist.
    Screen screen = Screen::Open(kForm, area);
    AssignDisplayText(12, "one", 1);
    AssignDisplayText(12, "two", 2);
    // The bound grows with the input: 10 bytes give 5 keys and at most 140 calls.
    for (size_t calls = 0; calls < 4 * size + 100; ++calls) {
      const int field = Accept();
      // Both tests are needed, since the input itself can contain Ctrl-Esc with keys still to
      // come.
      if (keys.Remaining() == 0 && LastKey() == keys::kCtrlEsc) break;
      if (LastKey() == keys::kCtrlEnter) {
        UpdateFields();
        Select(0);
        SelectRunThrough();
      } else if (field == 15 || (field == 1 && LastKey() != 0)) {
        Select(2);
      }
    }
  }
  // The keyboard and clock are locals, so the global pointers must not outlive this call.
  SetKeyboard(nullptr);
  SetClock(nullptr);
  return 0;
}
