// screendemo: a menu, a form and a list run by the entry loop on a real
// terminal, driven the way the program's procedures drive their screens.
// When it ends it writes what the form holds to the file named by its
// argument.
//
//   screendemo RESULT-FILE
#include <array>
#include <cstdio>
#include <memory>
#include <string>

#include "picture/picture.h"
#include "platform/terminal.h"
#include "screen/entry.h"
#include "screen/screen.h"

namespace lenslog {
namespace {

using namespace decl;
using namespace std::string_view_literals;

std::string name(20, ' ');
double cost = 0;
std::array<char, 8> bought{' ', ' ', '/', ' ', ' ', '/', ' ', ' '};
std::array<char, 60> notes;

constexpr Element kFormElements[] = {
    CodedText(1, 1, 0x1F, "\xC9\xFF\xCD\x3A\xBB"sv),
    CodedText(8, 1, 0x1F, "\xC8\xFF\xCD\x3A\xBC"sv),
    Text(2, 3, 0x1F, "Name:"),
    Text(3, 3, 0x1F, "Cost:"),
    Text(4, 3, 0x1F, "Bought:"),
    Text(5, 3, 0x1F, "Notes:"),
    Pseudo(1, 50),
    Entry(2, 12, 0x31, 0x13, Slot(1), Slot(0), kRequired | kUpperCase | kLeftJustify),
    Entry(3, 12, 0x31, 0x13, Slot(3), Slot(2), kNumLock),
    Entry(4, 12, 0x31, 0x13, Slot(5), Slot(4), kOverwrite),
    TextBox(5, 12, 0x31, 0x13, 2, 30, Slot(6), kUpperCase | kWordWrap),
    Pseudo(7, 50),
};
constexpr ScreenDecl kForm{.colour = 0x1F, .rows = 8, .cols = 60, .top = Num(8), .left = Num(10),
                           .help = Txt("DATA"), .elements = kFormElements};

// The form as the equipment form runs it: pseudo-field 1 and Esc leave,
// Ctrl-Enter takes every field and runs the rest through, the last
// pseudo-field is the write step.
void EditForm() {
  const Operand data[] = {Var::Text(name),   &pictures::Path(), Var::Real(&cost), &pictures::Cost(),
                          Var::Text(bought), &pictures::Date1(), Var::Text(notes)};
  Screen screen = Screen::Open(kForm, data);
  HideCursor();
  DisplayFields();
  for (;;) {
    Alert();
    Alert(keys::kCtrlEsc);
    Alert(keys::kCtrlEnter);
    const int field = Accept();
    if (LastKey() == keys::kCtrlEsc) return;
    if (LastKey() == keys::kCtrlEnter) {
      UpdateFields();
      Select(0);
      SelectRunThrough();
      continue;
    }
    if (field == 1) {
      if (LastKey() == keys::kEsc) return;
      Select(2);
    }
    if (field == 6) return;
  }
}

int16_t row = 1;
int16_t picked = 0;
constexpr Element kListElements[] = {
    Repeat(6, 1, 1, 1, Slot(0)),
    TextSlot(2, 3, 0x30, 20, 0, 0),
    List(2, 3, 0x30, 0x0E, 1, 20, Slot(1), 0),
};
constexpr ScreenDecl kList{.colour = 0x30, .rows = 8, .cols = 26, .top = Num(6), .left = Num(50),
                           .elements = kListElements};

void ShowList() {
  const Operand data[] = {Var::Short(&row), Var::Short(&picked)};
  Screen screen = Screen::Open(kList, data);
  HideCursor();
  AssignDisplayText(1, "Nikon F3", 1);
  AssignDisplayText(1, "Hasselblad 500", 2);
  AssignDisplayText(1, "Leica M6", 3);
  Accept();
  Show(25, 1, "Picked " + std::to_string(Choice()) + " with " + std::to_string(LastKey()) + "   ");
}

std::string menu_choice(16, ' ');
constexpr Element kMenuElements[] = {
    Text(1, 2, 0x0E, "Screen demo"),
    Pseudo(1, 1),
    Menu(1, 1, Slot(0), 3, kWrap),
    MenuItem(3, 3, 0x30, 0x03, "Edit The Form   "),
    MenuItem(4, 3, 0x30, 0x03, "Show The List   "),
    MenuItem(5, 3, 0x30, 0x03, "Quit The Demo   "),
};
constexpr ScreenDecl kMenu{.colour = 0x30, .rows = 6, .cols = 20, .top = Num(1), .left = Num(1),
                           .help = Txt("DEMO"), .elements = kMenuElements};

void Menu() {
  const Operand data[] = {Var::Text(menu_choice)};
  Screen screen = Screen::Open(kMenu, data);
  HideCursor();
  for (;;) {
    Alert();
    Alert(keys::kCtrlEsc);
    const int field = Accept();
    if (LastKey() == keys::kCtrlEsc) return;
    if (field == 1) {
      if (LastKey() == keys::kEsc) return;
      Select(2);
      continue;
    }
    switch (Choice()) {
      case 1: EditForm(); break;
      case 2: ShowList(); break;
      case 3: return;
      default: break;
    }
  }
}

}  // namespace
}  // namespace lenslog

int main(int argc, char** argv) {
  using namespace lenslog;
  if (argc != 2) {
    std::fprintf(stderr, "usage: screendemo RESULT-FILE\n");
    return 2;
  }
  notes.fill(' ');
  {
    Result<std::unique_ptr<Terminal>> terminal = Terminal::Open(TerminalSettingsFromEnvironment(false));
    if (!terminal.ok()) {
      std::fprintf(stderr, "screendemo: standard input and output must be a terminal\n");
      return 1;
    }
    (*terminal)->Install();
    Video().Fill({' ', 0x07});
    Menu();
  }
  std::FILE* out = std::fopen(argv[1], "w");
  if (out == nullptr) return 1;
  std::fprintf(out, "name=[%s]\ncost=%.2f\nbought=[%.8s]\nnotes=[%.60s]\n", name.c_str(), cost, bought.data(),
               notes.data());
  std::fclose(out);
  return 0;
}
