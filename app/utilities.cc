// OPT_MENU: the utilities screen. It shows the owner's name and company,
// the date and time, the memory still available, the number of equipment
// records and the current directory, all taken anew on every pass, and
// offers the rebuild of the keys, the optimize of the data file and the
// owner form.
#include <string>
#include <string_view>

#include "app/declarations.h"
#include "app/menu_loop.h"
#include "app/palette.h"
#include "app/procedures.h"
#include "app/rebuild_screens.h"
#include "app/screen_builder.h"
#include "base/cp437.h"
#include "engine/format/file_names.h"
#include "engine/ops/records.h"
#include "picture/calendar.h"
#include "picture/picture.h"
#include "platform/memory.h"
#include "screen/screen.h"

namespace lenslog {
namespace {

using enum ElementKind;
using namespace palette;

constexpr uint8_t kShading = kBrightWhiteOnCyan;
constexpr uint8_t kSelected = kBlackOnCyan;
constexpr size_t kPathWidth = 30;
constexpr size_t kChoiceLength = 32;
constexpr char kShadeChar = '\xB0';

// The memory figure counts whole mebibytes: a figure in bytes or kilobytes
// would overflow the nine positions on any machine of today.
constexpr uint64_t kMemoryUnit = 1024 * 1024;

// The data area of the screen.
enum DataSlot : uint16_t { kChoiceSlot, kDateSlot, kTimeSlot, kCountSlot, kPathSlot };

// The places in the table of what each pass fills in.
struct Figures {
  uint16_t name, company, date, time, memory, records, path;
};

// A box with its shadow of 0xB0 in 0x07 one column right and one row down.
void ShadowedBox(ScreenBuilder& b, int row, int col, int rows, int cols, uint8_t frame) {
  b.SingleBox(row, col, rows, cols, frame, kWhite);
  b.TextRows(row + 1, col + cols, rows - 1, kWhite, std::string(1, kShadeChar));
  b.Text(row + rows, col + 1, kWhite, ScreenBuilder::Run(kShadeChar, cols));
}

// The double frame of rows 1 to 24 and the shading inside it.
void DrawBackground(ScreenBuilder& b) {
  b.Text(1, 1, kBrightBlue, "\xC9" + ScreenBuilder::Run('\xCD', 78) + "\xBB");
  b.TextRows(2, 1, 22, kBrightBlue, "\xBA");
  b.TextRows(2, 2, 22, kShading, ScreenBuilder::Run(kShadeChar, 78));
  b.TextRows(2, 80, 22, kBrightBlue, "\xBA");
  b.Text(24, 1, kBrightBlue, "\xC8" + ScreenBuilder::Run('\xCD', 78) + "\xBC");
}

void DrawPanels(ScreenBuilder& b) {
  ShadowedBox(b, 3, 3, 4, 44, kBrightBlue);   // owner
  ShadowedBox(b, 2, 49, 8, 28, kRed);   // date, time, memory
  ShadowedBox(b, 12, 43, 3, 32, kRed);  // record count
  ShadowedBox(b, 18, 42, 4, 33, kRed);  // path
  for (int row : {9, 14, 19}) ShadowedBox(b, row, 10, 3, 23, kBrightBlue);
  b.Text(3, 51, kBrightBlue, "The System Date:");
  b.Text(5, 51, kBrightBlue, "The System Time:");
  b.Text(7, 51, kBrightBlue, "Conventional Memory");
  b.Text(8, 61, kBrightBlue, "MiB");
  b.Text(13, 46, kBrightBlue, "Number Of Records");
  b.Text(19, 44, kBrightBlue, "Current Path ");
  b.Text(25, 3, kYellow, "<ESC>");
  b.Text(25, 8, kCyan, " Quit Utilities");
  b.Text(25, 70, kYellow, "<F1>");
  b.Text(25, 74, kCyan, " Help");
}

Figures AddFigures(ScreenBuilder& b) {
  return Figures{
      .name = b.Add({.kind = kText, .colour = kWhite, .row = 4, .col = 5, .slot_length = 40}),
      .company = b.Add({.kind = kText, .colour = kWhite, .row = 5, .col = 5, .slot_length = 40}),
      .date = b.Add({.kind = kDisplay, .colour = kWhite, .row = 4, .col = 51,
                     .picture = Slot(kDateSlot)}),
      .time = b.Add({.kind = kDisplay, .colour = kWhite, .row = 6, .col = 51,
                     .picture = Slot(kTimeSlot)}),
      .memory = b.Add({.kind = kDisplay, .colour = kWhite, .row = 8, .col = 51,
                       .picture = Slot(kCountSlot)}),
      .records = b.Add({.kind = kDisplay, .colour = kWhite, .row = 13, .col = 64,
                        .picture = Slot(kCountSlot)}),
      .path = b.Add({.kind = kDisplay, .colour = kWhite, .row = 20, .col = 44,
                     .picture = Slot(kPathSlot)}),
  };
}

void AddMenu(ScreenBuilder& b) {
  b.Add({.kind = kEntry, .row = 20, .col = 74});
  b.Add({.kind = kEntry, .row = 20, .col = 74});
  b.Add({.kind = kMenu, .row = 20, .col = 74, .variable = Slot(kChoiceSlot), .item_count = 3});
  b.Add({.kind = kMenuItem, .options = kStoredText, .colour = kCyan, .row = 10, .col = 12,
         .selected_colour = kSelected, .text = "Rebuild Indexes"});
  b.Add({.kind = kMenuItem, .options = kStoredText, .colour = kCyan, .row = 15, .col = 12,
         .selected_colour = kSelected, .text = "Optimize Data File"});
  b.Add({.kind = kMenuItem, .options = kStoredText, .colour = kCyan, .row = 20, .col = 12,
         .selected_colour = kSelected, .text = "Change Default Name"});
}

struct UtilitiesScreen {
  BuiltScreen table;
  Figures figures{};
};

UtilitiesScreen BuildUtilities() {
  ScreenBuilder b;
  DrawBackground(b);
  DrawPanels(b);
  const Figures figures = AddFigures(b);
  AddMenu(b);
  return UtilitiesScreen{b.Finish(ScreenDecl{.colour = kWhite,
                                             .rows = 25,
                                             .cols = 80,
                                             .top = Num(1),
                                             .left = Num(1),
                                             .help = Txt("OPT")}),
                         figures};
}

template <size_t N>
std::string_view FieldText(const char (&field)[N]) {
  return std::string_view(field, N);
}

// The directory in code page 437 (a character without a form as "?");
// one longer than the field shows its end, the part that tells it apart.
std::string PathShown(const std::string& path) {
  std::string text = Utf8ToCp437(path);
  if (text.size() <= kPathWidth) return text;
  return "..." + text.substr(text.size() - (kPathWidth - 3));
}

void ShowFigures(const Figures& f) {
  AssignDisplayText(f.name, FieldText(CON.NAME));
  AssignDisplayText(f.company, FieldText(CON.COMPANY));
  AssignDisplay(f.date, TodayDayNumber());
  AssignDisplay(f.time, NowTimeValue());
  AssignDisplay(f.memory, double(AvailableMemory() / kMemoryUnit));
  AssignDisplay(f.records, Records(ITM_FILE));
  AssignDisplayText(f.path, PathShown(DataDirectory()));
}

enum Item { kRebuild = 1, kOptimize, kChangeName };

}  // namespace

void OPT_MENU() {
  static const UtilitiesScreen screen = BuildUtilities();
  std::string choice(kChoiceLength, ' ');
  const Operand data[] = {Var::Text(choice), &pictures::Date4(), &pictures::Time(),
                          &pictures::Count(), &pictures::Path()};
  Screen open = Screen::Open(screen.table.decl, data);
  HideCursor();
  RunMenuLoop(
      choice, [&] { ShowFigures(screen.figures); },
      [](int item) {
        switch (item) {
          case kRebuild: INDEXMENU(); break;
          case kOptimize: PARKMENU(); break;
          case kChangeName: UPD_CONTROL(); break;
          default: break;
        }
        return true;
      });
}

}  // namespace lenslog
