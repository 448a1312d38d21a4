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

using namespace decl;

constexpr Element kElements[] = {
    Pseudo(1, 1),
    Entry(2, 2, 0x31, 0x13, Slot(5), Slot(0), kRequired | kUpperCase | kLeftJustify),
    Entry(3, 2, 0x31, 0x13, Slot(6), Slot(1), kNumLock),
    Entry(4, 2, 0x31, 0x13, Slot(7), Slot(2), kRequired | kOverwrite | kAutoAdvance),
    TextBox(5, 2, 0x31, 0x13, 3, 10, Slot(3), kUpperCase | kWordWrap),
    Menu(9, 2, Slot(8), 4, kWrap | kChooseOnHotKey),
    MenuItem(10, 2, 0x30, 0x03, "Alpha"),
    MenuItem(10, 12, 0x30, 0x03, "Beta "),
    MenuItem(11, 2, 0x30, 0x03, "     "),
    MenuItem(12, 7, 0x30, 0x03, "Gamma"),
    Pause(13, 2, 0x4F, Txt("Sure?")),
    Repeat(5, 1, 1, 1, Slot(9)),
    TextSlot(14, 2, 0x30, 10, 0, 11),
    List(14, 2, 0x30, 0x03, 1, 10, Slot(4), 11),
    Pseudo(20, 1),
};
constexpr ScreenDecl kForm{.colour = 0x10, .rows = 22, .cols = 40, .top = Num(1), .left = Num(1),
                           .help = Txt("FUZZ"), .elements = kElements};

}  // namespace
}  // namespace lenslog

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace lenslog;
  static const Picture kText8 = CompilePicture("@S8").value();
  static const Picture kCost = CompilePicture("@N$13.2").value();
  static const Picture kDate = CompilePicture("@D1").value();
  std::string name(12, ' ');
  double cost = 0;
  int32_t date = 0;
  std::array<char, 25> notes;
  notes.fill(' ');
  int16_t chosen = 0, index = 1;
  uint16_t width = 0;
  std::string menu(8, ' ');
  Operand area[] = {Var::Text(name), Var::Real(&cost), Var::Long(&date), Var::Memo(notes, &width),
                    Var::Short(&chosen), &kText8, &kCost, &kDate, Var::Text(menu), Var::Short(&index)};

  FixedClock clock;
  SetClock(&clock);
  ScriptedKeyboard keys(clock);
  for (size_t i = 0; i + 1 < size; i += 2) keys.Key(KeyCode(data[i] | ((data[i + 1] & 0x0F) << 8)));
  keys.SetWhenEmpty(keys::kCtrlEsc);
  SetKeyboard(&keys);
  Alert();
  Alert(keys::kCtrlEsc);
  Alert(keys::kCtrlEnter);
  SetInsertMode(false);
  {
    Screen screen = Screen::Open(kForm, area);
    AssignDisplayText(12, "one", 1);
    AssignDisplayText(12, "two", 2);
    for (size_t calls = 0; calls < 4 * size + 100; ++calls) {
      const int field = Accept();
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
  SetKeyboard(nullptr);
  SetClock(nullptr);
  return 0;
}
