// The browse lists: their screens and what differs between them.
#include <array>
#include <string>

#include "app/browse.h"
#include "app/procedures.h"
#include "app/screen_builder.h"

namespace lenslog {
namespace {

using namespace decl;

constexpr uint8_t kFrame = 0x09;
constexpr uint8_t kTitle = 0x0E;
constexpr uint8_t kShading = 0x3F;
constexpr char kShade = '\xB0';

std::string Run(char ch, int count) { return ScreenBuilder::Run(ch, count); }

// The double-line box from row 1 to `bottom` over the 80 columns.
void DoubleBox(ScreenBuilder& b, int bottom) {
  b.Text(1, 1, kFrame, "\xC9" + Run('\xCD', 78) + "\xBB");
  const uint16_t sides = b.Repeat(bottom - 2);
  b.Text(2, 1, kFrame, "\xBA", sides);
  b.Text(2, 80, kFrame, "\xBA", sides);
  b.Text(bottom, 1, kFrame, "\xC8" + Run('\xCD', 78) + "\xBC");
}

// The title panel: a line down column `col` on rows 2 to 4 and along row 5
// to column 79, the title area from `area_col` and the title.
void TitlePanel(ScreenBuilder& b, int col, int area_col, int title_col, std::string title) {
  b.TextRows(2, col, 3, kFrame, "\xB3");
  b.Text(5, col, kFrame, "\xC0" + Run('\xC4', 79 - col));
  b.TextRows(2, area_col, 3, kTitle, Run(' ', 80 - area_col));
  b.Text(3, title_col, kTitle, std::move(title));
}

// The key names on row 25 and what they do.
void KeyLine(ScreenBuilder& b, std::array<int, 4> key_cols, std::array<int, 4> text_cols,
             std::string_view change_text) {
  static constexpr std::array<std::string_view, 4> kKeys = {"<INS>", "<DEL>", "<ENTER>", "<F1>"};
  const std::array<std::string_view, 4> texts = {" Add Records", " Delete Records", change_text, " Help"};
  for (size_t i = 0; i < 4; ++i) {
    b.Text(25, key_cols[i], kTitle, std::string(kKeys[i]));
    b.Text(25, text_cols[i], 0x03, std::string(texts[i]));
  }
}

Element ListField(int row, int col, uint8_t colour, uint16_t picture, uint16_t repeat, uint16_t options = 0) {
  return Display(uint8_t(row), uint8_t(col), colour, Slot(picture), options, repeat);
}

constexpr ScreenDecl kBrowseHeader{.colour = 0x1F, .rows = 25, .cols = 80, .top = Num(1), .left = Num(1),
                                   .help = Txt("TABLE")};

struct BuiltBrowse {
  BuiltScreen screen;
  BrowseTable table;
};

BuiltBrowse BuildDept() {
  ScreenBuilder b;
  BrowseTable t;
  // The colours the list fields take from under their first cells.
  b.Add(ColourArea(6, 5, 17, 57, 0x70));
  b.Add(ColourArea(8, 6, 5, 61, 0x30));
  DoubleBox(b, 23);
  b.TextRows(2, 2, 19, kShading, Run(kShade, 3));
  b.TextRows(6, 77, 17, kShading, Run(kShade, 3));
  b.TextRows(6, 2, 2, kShading, Run(kShade, 78));
  b.TextRows(21, 2, 2, kShading, Run(kShade, 78));
  // The list panel's shadow.
  b.TextRows(10, 77, 12, 0x07, std::string(1, kShade));
  b.Text(21, 6, 0x07, Run(kShade, 72));
  TitlePanel(b, 5, 6, 24, "Photography Equipment Listed By \"DEPT\"");
  b.Text(8, 5, 0x30, "Dept");
  b.Text(8, 18, 0x30, "Make");
  b.Text(8, 36, 0x30, "Description");
  b.Text(8, 64, 0x30, "Item Cost");
  b.TextRows(9, 5, 12, 0x30, Run(' ', 72));
  b.Text(20, 6, 0x30, "Look Up \"DEPT\": ");
  t.locator_element = b.Add(TextSlot(20, 22, 0x30, 10));
  b.Text(20, 51, 0x30, "Present Value: ");
  t.present_value_element = b.Add(Display(20, 66, 0x30, Slot(kPicPresentValue)));
  b.Text(24, 1, 0x03, Run(' ', 80));
  KeyLine(b, {1, 22, 45, 71}, {6, 27, 52, 75}, " Change or View");

  const uint16_t rows = b.Repeat(10, Slot(kSelectorSlot));
  t.page_fields = {
      {LENSLOG_ITM_FIELD(DEPT), b.Add(ListField(10, 5, 0x30, kPicS10, rows, kUseColourMap))},
      {LENSLOG_ITM_FIELD(MAKE), b.Add(ListField(10, 18, 0x30, kPicS15, rows, kUseColourMap))},
      {LENSLOG_ITM_FIELD(DISC), b.Add(ListField(10, 36, 0x30, kPicS25, rows, kUseColourMap))},
      {LENSLOG_ITM_FIELD(COST), b.Add(ListField(10, 64, 0x30, kPicCost, rows, kUseColourMap)), true},
  };
  b.Add(Pseudo(20, 76));
  b.Add(Pseudo(20, 76));
  b.Add(List(10, 5, 0x30, 0x03, 1, 72, Slot(kSelectorSlot), rows, kUseColourMap | kSelectedReverse));

  t.key = BY_DEPT;
  t.key_fields = {LENSLOG_ITM_FIELD(DEPT), LENSLOG_ITM_FIELD(MAKE)};
  t.page_size = 10;
  t.lines_per_entry = 1;
  t.list = {10, 5, 10, 72};
  t.locator_field = LENSLOG_ITM_FIELD(DEPT);
  t.locator_row = 20;
  t.locator_col = 22;
  return {b.Finish(kBrowseHeader), std::move(t)};
}

// The table refers to its screen once both have their place.
const BrowseTable& Ready(BuiltBrowse& built) {
  built.table.screen = &built.screen.decl;
  return built.table;
}

}  // namespace

void SHO_DEPT() {
  static BuiltBrowse dept = BuildDept();
  RunBrowse(Ready(dept));
}

}  // namespace lenslog
