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

using namespace std::string_view_literals;

// The form edits these variables through the operands in EditForm. They are globals because main
// writes them out after the screens are gone.
std::string name(20, ' ');
double cost = 0;
// Eight characters with no terminating zero; whoever prints them must give the length.
std::array<char, 8> bought{' ', ' ', '/', ' ', ' ', '/', ' ', ' '};
// Sixty characters, the 2 rows of 30 columns of the form's text box. It starts as zero bytes until
// main fills it with blanks.
std::array<char, 60> notes;

// The order matters: leaving out the plain texts, the elements are fields 1 to 6, and EditForm
// tests for 1 and 6 and selects 2 (the name). Slot(n) is an index into EditForm's data array, so
// both must change together.
constexpr Element kFormElements[] = {
    {.kind = ElementKind::kText, .options = kStoredText | kRunLength, .colour = 0x1F, .row = 1,
     .col = 1, .text = "\xC9\xFF\xCD\x3A\xBB"sv},
    {.kind = ElementKind::kText, .options = kStoredText | kRunLength, .colour = 0x1F, .row = 8,
     .col = 1, .text = "\xC8\xFF\xCD\x3A\xBC"sv},
    {.kind = ElementKind::kText, .options = kStoredText, .colour = 0x1F, .row = 2, .col = 3,
     .text = "Name:"},
    {.kind = ElementKind::kText, .options = kStoredText, .colour = 0x1F, .row = 3, .col = 3,
     .text = "Cost:"},
    {.kind = ElementKind::kText, .options = kStoredText, .colour = 0x1F, .row = 4, .col = 3,
     .text = "Bought:"},
    {.kind = ElementKind::kText, .options = kStoredText, .colour = 0x1F, .row = 5, .col = 3,
     .text = "Notes:"},
    {.kind = ElementKind::kEntry, .row = 1, .col = 50},
    {.kind = ElementKind::kEntry, .options = kRequired | kUpperCase | kLeftJustify, .colour = 0x31,
     .row = 2, .col = 12, .selected_colour = 0x13, .picture = Slot(1), .variable = Slot(0)},
    {.kind = ElementKind::kEntry, .options = kNumLock, .colour = 0x31, .row = 3, .col = 12,
     .selected_colour = 0x13, .picture = Slot(3), .variable = Slot(2)},
    {.kind = ElementKind::kEntry, .options = kOverwrite, .colour = 0x31, .row = 4, .col = 12,
     .selected_colour = 0x13, .picture = Slot(5), .variable = Slot(4)},
    {.kind = ElementKind::kTextBox, .options = kUpperCase | kWordWrap, .colour = 0x31, .row = 5,
     .col = 12, .selected_colour = 0x13, .variable = Slot(6), .rows = 2, .cols = 30},
    {.kind = ElementKind::kEntry, .row = 7, .col = 50},
};
constexpr ScreenDecl kForm{.colour = 0x1F, .rows = 8, .cols = 60, .top = Num(8), .left = Num(10),
                           .help = Txt("DATA"), .elements = kFormElements};

// The form as the equipment form runs it: pseudo-field 1 and Esc leave,
// Ctrl-Enter takes every field and runs the rest through, the last
// pseudo-field is the write step.
void EditForm() {
  // Variables and their pictures in Slot order: 0 and 1 are the name, 2 and 3 the cost, 4 and 5
  // the date, 6 the notes, which have no picture. Declared before the screen, so the array
  // outlives it.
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
    // Tested before the field number, so Ctrl-Esc leaves from whichever field was active. Nothing
    // here restores earlier values; the variables keep what they hold.
    if (LastKey() == keys::kCtrlEsc) return;
    // The continue skips the field tests below. Without it, Ctrl-Enter at field 1 would go on to
    // Select(2) and replace the Select(0) made here.
    if (LastKey() == keys::kCtrlEnter) {
      UpdateFields();
      Select(0);
      SelectRunThrough();
      continue;
    }
    // Esc at the first pseudo-field ends the form; any other key there sends the user on to the
    // name.
    if (field == 1) {
      if (LastKey() == keys::kEsc) return;
      Select(2);
    }
    if (field == 6) return;
  }
}

// Globals, so what one run of the list leaves in them is still there when the list is opened
// again.
int16_t row = 1;
int16_t picked = 0;
// The text and the list both name repeat 0 and cover the same place, row 2, column 3, 20 wide.
// Slot(0) is row and Slot(1) is picked in ShowList's data.
constexpr Element kListElements[] = {
    {.kind = ElementKind::kRepeat, .down = 6, .index = Slot(0)},
    {.kind = ElementKind::kText, .colour = 0x30, .row = 2, .col = 3, .repeat = 0,
     .slot_length = 20},
    {.kind = ElementKind::kList, .colour = 0x30, .row = 2, .col = 3, .repeat = 0,
     .selected_colour = 0x0E, .variable = Slot(1), .cols = 20},
};
constexpr ScreenDecl kList{.colour = 0x30, .rows = 8, .cols = 26, .top = Num(6), .left = Num(50),
                           .elements = kListElements};

// Fills three of the six repeat slots, then waits for a single Accept: whatever ends that ends the
// list.
void ShowList() {
  const Operand data[] = {Var::Short(&row), Var::Short(&picked)};
  Screen screen = Screen::Open(kList, data);
  HideCursor();
  AssignDisplayText(1, "Nikon F3", 1);
  AssignDisplayText(1, "Hasselblad 500", 2);
  AssignDisplayText(1, "Leica M6", 3);
  Accept();
  // Choice and LastKey are read before Menu calls Accept again. The trailing blanks cover digits
  // left by a longer earlier message.
  Show(25, 1, "Picked " + std::to_string(Choice()) + " with " + std::to_string(LastKey()) + "   ");
}

// Sixteen characters, the same width as the padded item texts below.
std::string menu_choice(16, ' ');
// The entry is field 1 and the menu field 2. item_count must match the items that follow, and
// their order gives the choice numbers in Menu's switch.
constexpr Element kMenuElements[] = {
    {.kind = ElementKind::kText, .options = kStoredText, .colour = 0x0E, .row = 1, .col = 2,
     .text = "Screen demo"},
    {.kind = ElementKind::kEntry, .row = 1, .col = 1},
    {.kind = ElementKind::kMenu, .options = kWrap, .row = 1, .col = 1, .variable = Slot(0),
     .item_count = 3},
    {.kind = ElementKind::kMenuItem, .options = kStoredText, .colour = 0x30, .row = 3, .col = 3,
     .selected_colour = 0x03, .text = "Edit The Form   "},
    {.kind = ElementKind::kMenuItem, .options = kStoredText, .colour = 0x30, .row = 4, .col = 3,
     .selected_colour = 0x03, .text = "Show The List   "},
    {.kind = ElementKind::kMenuItem, .options = kStoredText, .colour = 0x30, .row = 5, .col = 3,
     .selected_colour = 0x03, .text = "Quit The Demo   "},
};
constexpr ScreenDecl kMenu{.colour = 0x30, .rows = 6, .cols = 20, .top = Num(1), .left = Num(1),
                           .help = Txt("DEMO"), .elements = kMenuElements};

void Menu() {
  const Operand data[] = {Var::Text(menu_choice)};
  Screen screen = Screen::Open(kMenu, data);
  HideCursor();
  // The alert keys are asked for again on each pass, since EditForm makes Alert calls of its own.
  // The keys are tested only right after this loop's Accept, so an Esc that ended the form does
  // not end the menu too.
  for (;;) {
    Alert();
    Alert(keys::kCtrlEsc);
    const int field = Accept();
    if (LastKey() == keys::kCtrlEsc) return;
    // Field 1 is not a menu pick, so the continue keeps Choice from being acted on.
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

// Returns 2 for wrong arguments, 1 when the terminal or the result file cannot be opened, and 0
// once the result is written.
int main(int argc, char** argv) {
  using namespace lenslog;
  if (argc != 2) {
    std::fprintf(stderr, "usage: screendemo RESULT-FILE\n");
    return 2;
  }
  // Must come before the menu: with the initial zero bytes, %.60s below would stop at once and
  // print empty notes for an untouched form.
  notes.fill(' ');
  {
    // The enclosing block destroys the terminal before the result file is opened.
    std::unique_ptr<Terminal> terminal =
        Terminal::OpenOrSayWhy("screendemo", TerminalSettingsFromEnvironment(false));
    if (!terminal) return 1;
    terminal->Install();
    Video().Fill({' ', 0x07});
    Menu();
  }
  // Opened only after the menu has ended, so an existing file keeps its contents until then.
  std::FILE* out = std::fopen(argv[1], "w");
  if (out == nullptr) return 1;
  // The precisions are needed because bought and notes have no terminating zero. A cost of 12.5 is
  // written as 12.50.
  std::fprintf(out, "name=[%s]\ncost=%.2f\nbought=[%.8s]\nnotes=[%.60s]\n", name.c_str(), cost, bought.data(),
               notes.data());
  std::fclose(out);
  return 0;
}
