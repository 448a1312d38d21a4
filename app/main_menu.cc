// MAIN: the main menu, with the owner's name and company, the time and the
// date, and the eight choices of the program.
#include <string>
#include <string_view>

#include "app/declarations.h"
#include "app/palette.h"
#include "app/procedures.h"
#include "base/errors.h"
#include "engine/ops/records.h"
#include "picture/calendar.h"
#include "picture/picture.h"
#include "platform/keys.h"
#include "screen/centre.h"
#include "screen/entry.h"
#include "screen/screen.h"
#include "screen/windows.h"

namespace lenslog {
namespace {

using enum ElementKind;
using namespace palette;

using namespace std::string_view_literals;

// The data area: the text of the item last chosen and the pictures.
enum DataSlot : uint16_t { kChoiceSlot, kTextPictureSlot, kTimePictureSlot, kDatePictureSlot };

// The elements the menu assigns to, by their place in the table.
enum : uint16_t { kNameElement, kCompanyElement, kTimeElement, kDateElement };

// The frame, the shaded background with its square and the menu box, each
// shadow in 0x07; the texts use run-length codes (0xFF, character, count).
constexpr Element kMainElements[] = {
    {.kind = kDisplay, .colour = kCyan, .row = 2, .col = 22, .picture = Slot(kTextPictureSlot)},
    {.kind = kDisplay, .colour = kCyan, .row = 3, .col = 22, .picture = Slot(kTextPictureSlot)},
    {.kind = kDisplay, .colour = kYellow, .row = 4, .col = 8, .picture = Slot(kTimePictureSlot)},
    {.kind = kDisplay, .colour = kYellow, .row = 4, .col = 70, .picture = Slot(kDatePictureSlot)},
    // The double frame of the screen, rows 1 to 24.
    {.kind = kText, .options = kStoredText | kRunLength, .colour = kBrightBlue, .row = 1, .col = 1,
     .text = "\xC9\xFF\xCD\x4E\xBB"},
    {.kind = kRepeat, .down = 22, .across = 2, .col_step = 79},
    {.kind = kText, .options = kStoredText, .colour = kBrightBlue, .row = 2, .col = 1, .repeat = 5,
     .text = "\xBA"},
    {.kind = kText, .options = kStoredText | kRunLength, .colour = kBrightBlue, .row = 24, .col = 1,
     .text = "\xC8\xFF\xCD\x4E\xBC"},
    // The shading of rows 7 to 23.
    {.kind = kRepeat, .down = 17},
    {.kind = kText, .options = kStoredText | kRunLength, .colour = kBrightWhiteOnCyan, .row = 7,
     .col = 2, .repeat = 8, .text = "\xFF\xB0\x4E"},
    // The shaded square of rows 2 to 5 and its shadow down to row 6.
    {.kind = kRepeat, .down = 5},
    {.kind = kText, .options = kStoredText, .colour = kBrightWhiteOnCyan, .row = 2, .col = 2,
     .repeat = 10, .text = "\xB0\xB0\xB0"},
    {.kind = kText, .options = kStoredText, .colour = kBrightWhiteOnCyan, .row = 2, .col = 5,
     .text = "\xB0"},
    {.kind = kRepeat, .down = 3},
    {.kind = kText, .options = kStoredText, .colour = kWhite, .row = 3, .col = 5, .repeat = 13,
     .text = "\xB0"},
    {.kind = kText, .options = kStoredText | kRunLength, .colour = kWhite, .row = 6, .col = 5,
     .text = "\xFF\xB0\x49"},
    {.kind = kText, .options = kStoredText, .colour = kBrightWhiteOnCyan, .row = 6, .col = 78,
     .text = "\xB0\xB0"},
    // The heading's lines beside and below it.
    {.kind = kRepeat, .down = 3},
    {.kind = kText, .options = kStoredText, .colour = kBrightBlue, .row = 2, .col = 6, .repeat = 17,
     .text = "\xB3"},
    {.kind = kText, .options = kStoredText | kRunLength, .colour = kBrightBlue, .row = 5, .col = 6,
     .text = "\xC0\xFF\xC4\x49"},
    // The menu box, rows 7 to 20, columns 24 to 52, and its shadow.
    {.kind = kText, .options = kStoredText | kRunLength, .colour = kBrightWhiteOnCyan, .row = 7,
     .col = 24, .text = "\xDA\xFF\xC4\x1B\xBF"},
    {.kind = kRepeat, .down = 12, .across = 2, .col_step = 28},
    {.kind = kText, .options = kStoredText, .colour = kBrightWhiteOnCyan, .row = 8, .col = 24,
     .repeat = 21, .text = "\xB3"},
    {.kind = kRepeat, .down = 12},
    {.kind = kText, .options = kStoredText | kRunLength, .colour = kBlackOnCyan, .row = 8,
     .col = 25, .repeat = 23, .text = "\xFF \x1B"},
    {.kind = kText, .options = kStoredText | kRunLength, .colour = kBrightWhiteOnCyan, .row = 20,
     .col = 24, .text = "\xC0\xFF\xC4\x1B\xD9"},
    {.kind = kRepeat, .down = 13},
    {.kind = kText, .options = kStoredText, .colour = kWhite, .row = 8, .col = 53, .repeat = 26,
     .text = "\xB0"},
    {.kind = kText, .options = kStoredText | kRunLength, .colour = kWhite, .row = 21, .col = 26,
     .text = "\xFF\xB0\x1C"},
    {.kind = kText, .options = kStoredText, .colour = kYellow, .row = 4, .col = 26,
     .text = "Lenslog"},
    {.kind = kText, .options = kStoredText, .colour = kCyan, .row = 25, .col = 70,
     .text = "<F1> Help"},
    // Two pseudo-fields before the menu: Esc in the menu comes back to the
    // first, which ends the program.
    {.kind = kEntry, .colour = kYellow, .row = 4, .col = 78, .selected_colour = kYellow},
    {.kind = kEntry, .colour = kYellow, .row = 4, .col = 78, .selected_colour = kYellow},
    {.kind = kMenu, .options = kWrap, .row = 4, .col = 78, .variable = Slot(kChoiceSlot),
     .item_count = 8},
    {.kind = kMenuItem, .options = kStoredText, .colour = kBlackOnCyan, .row = 9, .col = 27,
     .selected_colour = kCyan, .text = "Records Listed By Make  "},
    {.kind = kMenuItem, .options = kStoredText, .colour = kBlackOnCyan, .row = 10, .col = 27,
     .selected_colour = kCyan, .text = "Records Listed By Dept  "},
    {.kind = kMenuItem, .options = kStoredText, .colour = kBlackOnCyan, .row = 11, .col = 27,
     .selected_colour = kCyan, .text = "Records Listed By Vendor"},
    {.kind = kMenuItem, .options = kStoredText, .colour = kBlackOnCyan, .row = 13, .col = 27,
     .selected_colour = kCyan, .text = "Print Report By Make   "},
    {.kind = kMenuItem, .options = kStoredText, .colour = kBlackOnCyan, .row = 14, .col = 27,
     .selected_colour = kCyan, .text = "Print Report By Dept   "},
    {.kind = kMenuItem, .options = kStoredText, .colour = kBlackOnCyan, .row = 15, .col = 27,
     .selected_colour = kCyan, .text = "Print Report By Vendor "},
    {.kind = kMenuItem, .options = kStoredText, .colour = kBlackOnCyan, .row = 17, .col = 27,
     .selected_colour = kCyan, .text = "Utilities Menu        "},
    {.kind = kMenuItem, .options = kStoredText, .colour = kBlackOnCyan, .row = 18, .col = 27,
     .selected_colour = kCyan, .text = "Quit Equipment Program "},
    {.kind = kText, .options = kStoredText, .colour = kYellow, .row = 4, .col = 78, .text = " "},
};

// Each repeated text names the repeat just before it.
constexpr bool RepeatsInPlace() {
  for (const Element& e : kMainElements) {
    if (e.repeat != kNoElement && kMainElements[e.repeat].kind != ElementKind::kRepeat) return false;
  }
  return true;
}
static_assert(RepeatsInPlace());

constexpr ScreenDecl kMainScreen{.colour = kBrightBlue,
                                 .rows = 25,
                                 .cols = 80,
                                 .top = Num(1),
                                 .left = Num(1),
                                 .help = Txt("LENSLG"),
                                 .elements = kMainElements};

enum Field { kStartField = 1, kBackField = 2, kMenuField = 3 };

enum Item { kByMake = 1, kByDept, kByVendor, kReportMake, kReportDept, kReportVendor, kUtilities, kQuit };

template <size_t N>
std::string_view FieldText(const char (&field)[N]) {
  return std::string_view(field, N);
}

// The heading as it is at this pass of the loop: it is not kept up to date
// while the menu waits.
void ShowHeading() {
  AssignDisplayText(kNameElement, Centre(FieldText(CON.NAME), 40));
  AssignDisplayText(kCompanyElement, Centre(FieldText(CON.COMPANY), 40));
  AssignDisplay(kTimeElement, NowTimeValue());
  AssignDisplay(kDateElement, TodayDayNumber());
}

// Runs the procedure of a menu item; false for the item that quits.
bool RunChoice(int choice) {
  switch (choice) {
    case kByMake: MAKE_SHO(); break;
    case kByDept: SHO_DEPT(); break;
    case kByVendor: SHO_VENDER(); break;
    case kReportMake: RPT_MAKE(); break;
    case kReportDept: DEPT_RPT(); break;
    case kReportVendor: RPT_VENDER(); break;
    case kUtilities: OPT_MENU(); break;
    case kQuit: return false;
    default: break;  // left forward without a choice
  }
  return true;
}

}  // namespace

void MAIN() {
  std::string menu_choice(32, ' ');
  const Operand data[] = {Var::Text(menu_choice), &pictures::Text40(), &pictures::Time(), &pictures::Date1()};
  Screen screen = Screen::Open(kMainScreen, data);
  HideCursor();
  Get(CON_FILE, 1);
  if (!ErrorText().empty()) {
    // A new or emptied control file: the owner form first. However it was
    // left, the menu follows, with blank lines when nothing was saved.
    UPD_CONTROL();
    ClearLastKey();
  }
  for (;;) {
    BreakCheck();
    ShowHeading();
    Alert();
    Alert(keys::kCtrlEsc);
    Alert(keys::kCtrlEnter);
    const int field = Accept();
    BreakCheck();
    if (LastKey() == keys::kCtrlEsc) return;
    if (LastKey() == keys::kCtrlEnter) {
      UpdateFields();
      Select(0);
      SelectRunThrough();
      continue;
    }
    switch (field) {
      case kStartField:
        if (LastKey() == keys::kEsc) return;
        break;
      case kBackField:
        Select(LastKey() == keys::kEsc ? kStartField : kMenuField);
        break;
      case kMenuField:
        if (!RunChoice(Choice())) return;
        break;
      default:
        break;
    }
  }
}

}  // namespace lenslog
