// MAIN: the main menu, with the owner's name and company, the time and the
// date, and the eight choices of the program.
#include <string>
#include <string_view>

#include "app/declarations.h"
#include "app/procedures.h"
#include "engine/records.h"
#include "picture/calendar.h"
#include "picture/picture.h"
#include "platform/keys.h"
#include "runtime/errors.h"
#include "screen/centre.h"
#include "screen/entry.h"
#include "screen/screen.h"
#include "screen/windows.h"

namespace lenslog {
namespace {

using namespace decl;
using namespace std::string_view_literals;

// The data area: the text of the item last chosen and the pictures.
enum DataSlot : uint16_t { kChoiceSlot, kTextPictureSlot, kTimePictureSlot, kDatePictureSlot };

// The elements the menu assigns to, by their place in the table.
enum : uint16_t { kNameElement, kCompanyElement, kTimeElement, kDateElement };

// The frame, the shaded background with its square and the menu box, each
// shadow in 0x07; the texts use run-length codes (0xFF, character, count).
constexpr Element kMainElements[] = {
    Display(2, 22, 0x03, Slot(kTextPictureSlot)),
    Display(3, 22, 0x03, Slot(kTextPictureSlot)),
    Display(4, 8, 0x0E, Slot(kTimePictureSlot)),
    Display(4, 70, 0x0E, Slot(kDatePictureSlot)),
    // The double frame of the screen, rows 1 to 24.
    CodedText(1, 1, 0x09, "\xC9\xFF\xCD\x4E\xBB"),
    Repeat(22, 2, 1, 79, kNoRef),
    Text(2, 1, 0x09, "\xBA", 0, 5),
    CodedText(24, 1, 0x09, "\xC8\xFF\xCD\x4E\xBC"),
    // The shading of rows 7 to 23.
    Repeat(17, 1, 1, 1, kNoRef),
    CodedText(7, 2, 0x3F, "\xFF\xB0\x4E", 0, 8),
    // The shaded square of rows 2 to 5 and its shadow down to row 6.
    Repeat(5, 1, 1, 1, kNoRef),
    Text(2, 2, 0x3F, "\xB0\xB0\xB0", 0, 10),
    Text(2, 5, 0x3F, "\xB0"),
    Repeat(3, 1, 1, 1, kNoRef),
    Text(3, 5, 0x07, "\xB0", 0, 13),
    CodedText(6, 5, 0x07, "\xFF\xB0\x49"),
    Text(6, 78, 0x3F, "\xB0\xB0"),
    // The heading's lines beside and below it.
    Repeat(3, 1, 1, 1, kNoRef),
    Text(2, 6, 0x09, "\xB3", 0, 17),
    CodedText(5, 6, 0x09, "\xC0\xFF\xC4\x49"),
    // The menu box, rows 7 to 20, columns 24 to 52, and its shadow.
    CodedText(7, 24, 0x3F, "\xDA\xFF\xC4\x1B\xBF"),
    Repeat(12, 2, 1, 28, kNoRef),
    Text(8, 24, 0x3F, "\xB3", 0, 21),
    Repeat(12, 1, 1, 1, kNoRef),
    CodedText(8, 25, 0x30, "\xFF \x1B", 0, 23),
    CodedText(20, 24, 0x3F, "\xC0\xFF\xC4\x1B\xD9"),
    Repeat(13, 1, 1, 1, kNoRef),
    Text(8, 53, 0x07, "\xB0", 0, 26),
    CodedText(21, 26, 0x07, "\xFF\xB0\x1C"),
    Text(4, 26, 0x0E, "Lenslog"),
    Text(25, 70, 0x03, "<F1> Help"),
    // Two pseudo-fields before the menu: Esc in the menu comes back to the
    // first, which ends the program.
    Entry(4, 78, 0x0E, 0x0E, kNoRef, kNoRef),
    Entry(4, 78, 0x0E, 0x0E, kNoRef, kNoRef),
    Menu(4, 78, Slot(kChoiceSlot), 8, kWrap),
    MenuItem(9, 27, 0x30, 0x03, "Records Listed By Make  "),
    MenuItem(10, 27, 0x30, 0x03, "Records Listed By Dept  "),
    MenuItem(11, 27, 0x30, 0x03, "Records Listed By Vendor"),
    MenuItem(13, 27, 0x30, 0x03, "Print Report By Make   "),
    MenuItem(14, 27, 0x30, 0x03, "Print Report By Dept   "),
    MenuItem(15, 27, 0x30, 0x03, "Print Report By Vendor "),
    MenuItem(17, 27, 0x30, 0x03, "Utilities Menu        "),
    MenuItem(18, 27, 0x30, 0x03, "Quit Equipment Program "),
    Text(4, 78, 0x0E, " "),
};

// Each repeated text names the repeat just before it.
constexpr bool RepeatsInPlace() {
  for (const Element& e : kMainElements) {
    if (e.repeat != kNoElement && kMainElements[e.repeat].kind != ElementKind::kRepeat) return false;
  }
  return true;
}
static_assert(RepeatsInPlace());

constexpr ScreenDecl kMainScreen{.colour = 0x09,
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
