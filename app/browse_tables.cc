// The three browse lists: their screens and what differs between them.
#include <array>
#include <string>

#include "app/browse.h"
#include "app/palette.h"
#include "app/procedures.h"
#include "app/screen_builder.h"

namespace lenslog {
namespace {

using enum ElementKind;
using namespace palette;

constexpr uint8_t kFrame = kBrightBlue;
constexpr uint8_t kTitle = kYellow;
constexpr uint8_t kShading = kBrightWhiteOnCyan;
constexpr char kShade = '\xB0';

std::string Run(char ch, int count) {
  return ScreenBuilder::Run(ch, count);
}

// The double-line box from row 1 to `bottom` over the 80 columns.
void DoubleBox(ScreenBuilder& b, int bottom) {
  // A corner, 78 bars and a corner fill columns 1 to 80. The sides then run from row 2 to the row
  // above `bottom`, which is 21 rows for a bottom of 23.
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
  // The blanks stop at column 79 to spare the box's side at column 80: an `area_col` of 6 gives 74
  // of them. The title shares row 3 with them and so comes after.
  b.TextRows(2, area_col, 3, kTitle, Run(' ', 80 - area_col));
  b.Text(3, title_col, kTitle, std::move(title));
}

// The key names on row 25 and what they do.
void KeyLine(ScreenBuilder& b, std::array<int, 4> key_cols, std::array<int, 4> text_cols,
             std::string_view change_text) {
  static constexpr std::array<std::string_view, 4> kKeys = {"<INS>", "<DEL>", "<ENTER>", "<F1>"};
  // A leading space parts each fixed text from its key name, while `change_text` brings its own if
  // needed: " Change or View" at column 52 and "Change or View" at column 53 both put the C in
  // column 53.
  const std::array<std::string_view, 4> texts = {" Add Records", " Delete Records", change_text,
                                                 " Help"};
  for (size_t i = 0; i < 4; ++i) {
    b.Text(25, key_cols[i], kTitle, std::string(kKeys[i]));
    b.Text(25, text_cols[i], kCyan, std::string(texts[i]));
  }
}

Element ListField(int row, int col, uint8_t colour, uint16_t picture, uint16_t repeat,
                  uint16_t options = 0) {
  return Element{.kind = kDisplay, .options = options, .colour = colour, .row = uint8_t(row),
                 .col = uint8_t(col), .repeat = repeat, .picture = Slot(picture)};
}

constexpr ScreenDecl kBrowseHeader{.colour = kBrightWhiteOnBlue,
                                   .rows = 25,
                                   .cols = 80,
                                   .top = Num(1),
                                   .left = Num(1),
                                   .help = Txt("TABLE")};

// The table's two screen pointers stay null while this is built and returned by value, because
// they would not follow the screens if those were moved. Ready sets them afterwards.
struct BuiltBrowse {
  BuiltScreen screen;
  BuiltScreen find_prompt;
  BrowseTable table;
};

// The find prompt: one row from (row, col) in the colour of the locator's
// row, the text's field highlighted in `field` while it is edited.
constexpr int kFindPromptWidth = 46;
BuiltScreen FindPrompt(int row, int col, uint8_t colour, uint8_t field, BrowseTable& t) {
  ScreenBuilder b;
  b.Text(1, 1, colour, "Find:");
  // Columns count from the prompt's own left edge: "Find:" takes 1 to 5, the 30 characters of text
  // 7 to 36 and the notice 38 to 46. "Not found", the longest notice, fills its nine cells.
  t.find_notice_element = b.Add({.kind = kText, .colour = colour, .row = 1, .col = 38, .slot_length = 9});
  b.Add({.kind = kEntry, .colour = colour, .row = 1, .col = 7, .selected_colour = field,
         .picture = Slot(kPicS30), .variable = Slot(kFindTextSlot)});
  return b.Finish({.colour = colour, .rows = 1, .cols = kFindPromptWidth, .top = Num(row),
                   .left = Num(col), .help = Txt("TABLE")});
}

BuiltBrowse BuildDept() {
  ScreenBuilder b;
  BrowseTable t;
  // The colours the list fields take from under their first cells.
  b.Add({.kind = kColourArea, .colour = kBlackOnWhite, .row = 6, .col = 5, .rows = 17, .cols = 57});
  // This area spans columns 6 to 66 of rows 8 to 12, so it lies under the first cells of Make,
  // Description and Item Cost at columns 18, 36 and 64. Dept starts at column 5, which the area
  // above covers alone.
  b.Add({.kind = kColourArea, .colour = kBlackOnCyan, .row = 8, .col = 6, .rows = 5, .cols = 61});
  DoubleBox(b, 23);
  // The four strips of shade leave rows 8 to 20 of columns 5 to 76 free for the list panel:
  // columns 2 to 4 and 77 to 79 at its sides, rows 6 to 7 above it and rows 21 to 22 below.
  b.TextRows(2, 2, 19, kShading, Run(kShade, 3));
  b.TextRows(6, 77, 17, kShading, Run(kShade, 3));
  b.TextRows(6, 2, 2, kShading, Run(kShade, 78));
  b.TextRows(21, 2, 2, kShading, Run(kShade, 78));
  // The list panel's shadow.
  b.TextRows(10, 77, 12, kWhite, std::string(1, kShade));
  b.Text(21, 6, kWhite, Run(kShade, 72));
  TitlePanel(b, 5, 6, 24, "Photography Equipment Listed By \"DEPT\"");
  b.Text(8, 5, kBlackOnCyan, "Dept");
  b.Text(8, 18, kBlackOnCyan, "Make");
  b.Text(8, 36, kBlackOnCyan, "Description");
  b.Text(8, 64, kBlackOnCyan, "Item Cost");
  b.TextRows(9, 5, 12, kBlackOnCyan, Run(' ', 72));
  b.Text(20, 6, kBlackOnCyan, "Look Up \"DEPT\": ");
  // The label ends at column 21 and the typed text starts at 22. `locator_col` must agree with
  // this column, since the browse places the cursor from it but shows the text through this
  // element.
  t.locator_element = b.Add({.kind = kText, .colour = kBlackOnCyan, .row = 20, .col = 22,
                             .slot_length = 10});
  b.Text(20, 51, kBlackOnCyan, "Present Value: ");
  t.present_value_element = b.Add({.kind = kDisplay, .colour = kBlackOnCyan, .row = 20, .col = 66,
                                   .picture = Slot(kPicPresentValue)});
  b.Text(24, 1, kCyan, Run(' ', 80));
  KeyLine(b, {1, 22, 45, 71}, {6, 27, 52, 75}, " Change or View");

  const uint16_t rows = b.Repeat(10, Slot(kSelectorSlot));
  // Each row pairs a record field with the number Add returns for its element. The flag on the
  // last makes the browse format the cost from cents instead of showing the field's own bytes.
  t.page_fields = {
      {LENSLOG_ITM_FIELD(DEPT),
       b.Add(ListField(10, 5, kBlackOnCyan, kPicS10, rows, kUseColourMap))},
      {LENSLOG_ITM_FIELD(MAKE),
       b.Add(ListField(10, 18, kBlackOnCyan, kPicS15, rows, kUseColourMap))},
      {LENSLOG_ITM_FIELD(DISC),
       b.Add(ListField(10, 36, kBlackOnCyan, kPicS25, rows, kUseColourMap))},
      {LENSLOG_ITM_FIELD(COST),
       b.Add(ListField(10, 64, kBlackOnCyan, kPicCost, rows, kUseColourMap)), true},
  };
  // The order of these three decides their field numbers: the two pseudo-fields are
  // kBrowseFirstPass and kBrowseLocatorStart, and the list is kBrowseList. The browse loop
  // branches on those numbers, so another field put before the list would misdirect it.
  b.Add({.kind = kEntry, .row = 20, .col = 76});
  b.Add({.kind = kEntry, .row = 20, .col = 76});
  b.Add(
      {.kind = kList, .options = kUseColourMap | kSelectedReverse, .colour = kBlackOnCyan,
       .row = 10, .col = 5, .repeat = rows, .selected_colour = kCyan,
       .variable = Slot(kSelectorSlot), .cols = 72});

  t.key = BY_DEPT;
  // These are copied from a page entry into the record buffer before the key is positioned. A
  // component of the key left out here would keep whatever value the buffer held, and paging would
  // resume at the wrong place.
  t.key_fields = {LENSLOG_ITM_FIELD(DEPT), LENSLOG_ITM_FIELD(MAKE)};
  t.page_size = 10;
  t.lines_per_entry = 1;
  // The height must equal `page_size` times `lines_per_entry`, here 10 times 1, because unused
  // entries are blanked in steps of that many lines from the top row.
  t.list = {10, 5, 10, 72};
  t.locator_field = LENSLOG_ITM_FIELD(DEPT);
  t.locator_row = 20;
  t.locator_col = 22;
  // This call also stores the notice's element number in `t`, so it must come before `t` is moved
  // into the result.
  BuiltScreen prompt = FindPrompt(20, 6, kBlackOnCyan, kCyan, t);
  return {b.Finish(kBrowseHeader), std::move(prompt), std::move(t)};
}

// What the make and vendor screens share: the box, shading over its inside
// and the title panel from column 6, its line joining the box's right side.
void MakeOrVendorFrame(ScreenBuilder& b, int bottom, int area_col, int title_col,
                       std::string title) {
  DoubleBox(b, bottom);
  b.TextRows(2, 2, bottom - 2, kShading, Run(kShade, 78));
  TitlePanel(b, 6, area_col, title_col, std::move(title));
  // This replaces the side piece that DoubleBox put on row 5, so it has to come after the box.
  b.Text(5, 80, kFrame, "\xB9");
}

BuiltBrowse BuildMake() {
  ScreenBuilder b;
  BrowseTable t;
  MakeOrVendorFrame(b, 23, 7, 21, "Photography Equipment Records Listed By \"MAKE\"");
  // The panel's 13 rows are the headings on row 7, an empty row 8 and the eleven entries on rows 9
  // to 19. The locator's row 20 lies below it.
  b.TextRows(7, 7, 13, kBlackOnCyan, Run(' ', 69));
  b.Text(7, 7, kBlackOnCyan, "Make");
  b.Text(7, 23, kBlackOnCyan, "Model");
  b.Text(7, 40, kBlackOnCyan, "Description");
  b.Text(7, 66, kBlackOnCyan, "Dept");
  b.Text(20, 8, kBlackOnCyan, "Look Up \"MAKE\" :");
  t.locator_element = b.Add({.kind = kText, .colour = kBlackOnCyan, .row = 20, .col = 24,
                             .slot_length = 15});
  b.Text(20, 50, kBlackOnCyan, "Present Value:");
  t.present_value_element = b.Add({.kind = kDisplay, .colour = kBlackOnCyan, .row = 20, .col = 65,
                                   .picture = Slot(kPicPresentValue)});
  b.Text(24, 35, kTitle, Run(' ', 46));
  KeyLine(b, {1, 22, 45, 70}, {6, 27, 53, 74}, "Change or View");

  const uint16_t rows = b.Repeat(11, Slot(kSelectorSlot));
  t.page_fields = {
      {LENSLOG_ITM_FIELD(MAKE), b.Add(ListField(9, 7, kBlackOnCyan, kPicS15, rows))},
      {LENSLOG_ITM_FIELD(MODEL), b.Add(ListField(9, 23, kBlackOnCyan, kPicS15, rows))},
      {LENSLOG_ITM_FIELD(DISC), b.Add(ListField(9, 40, kBlackOnCyan, kPicS25, rows))},
      {LENSLOG_ITM_FIELD(DEPT), b.Add(ListField(9, 66, kBlackOnCyan, kPicS10, rows))},
  };
  b.Add({.kind = kEntry, .row = 20, .col = 75});
  b.Add({.kind = kEntry, .row = 20, .col = 75});
  b.Add({.kind = kList, .colour = kBlackOnCyan, .row = 9, .col = 7, .repeat = rows,
         .selected_colour = kCyan, .variable = Slot(kSelectorSlot), .cols = 69});

  t.key = BY_MAKE;
  t.key_fields = {LENSLOG_ITM_FIELD(MAKE), LENSLOG_ITM_FIELD(MODEL)};
  t.page_size = 11;
  t.lines_per_entry = 1;
  t.list = {9, 7, 11, 69};
  t.locator_field = LENSLOG_ITM_FIELD(MAKE);
  t.locator_row = 20;
  t.locator_col = 24;
  BuiltScreen prompt = FindPrompt(20, 8, kBlackOnCyan, kCyan, t);
  return {b.Finish(kBrowseHeader), std::move(prompt), std::move(t)};
}

BuiltBrowse BuildVendor() {
  ScreenBuilder b;
  // `present_value_element` keeps its default of kNoElement here, which makes the browse skip
  // summing the costs at the start and adjusting the total after edits.
  BrowseTable t;
  constexpr uint8_t kListColour = kCyan;
  MakeOrVendorFrame(b, 24, 10, 19, "Photography Equipment Records Listed By \"VENDOR\"");
  b.TextRows(7, 9, 15, kListColour, Run(' ', 65));
  b.Text(7, 8, kListColour, "\xDA" + Run('\xC4', 64) + "\xBF");
  const uint16_t sides = b.Repeat(14);
  b.Text(8, 8, kListColour, "\xB3", sides);
  b.Text(8, 73, kListColour, "\xB3", sides);
  b.Text(22, 8, kListColour, "\xC0" + Run('\xC4', 64) + "\xD9");
  b.Text(10, 10, kListColour, "Make :");
  b.Text(11, 10, kListColour, "Model:");
  b.Text(12, 10, kListColour, "Cost :");
  b.Text(21, 11, kTitle, "Look Up \"VENDORS\" ");
  t.locator_element = b.Add({.kind = kText, .colour = kListColour, .row = 21, .col = 29,
                             .slot_length = 30});
  KeyLine(b, {2, 23, 46, 72}, {7, 28, 53, 76}, " Change or View");

  const uint16_t entries = b.Repeat(2, Slot(kSelectorSlot), 5);
  auto field = [&](ItmField f, int line, int col, uint16_t picture, bool cost = false) {
    const uint16_t element = b.Add(ListField(7 + line, col, kListColour, picture, entries));
    t.page_fields.push_back({f, element, cost});
  };
  field(LENSLOG_ITM_FIELD(VENDER), 1, 10, kPicS30);
  field(LENSLOG_ITM_FIELD(ADDRESS1), 1, 42, kPicS30);
  field(LENSLOG_ITM_FIELD(CONTACT), 2, 10, kPicS30);
  field(LENSLOG_ITM_FIELD(ADDRESS2), 2, 42, kPicS30);
  field(LENSLOG_ITM_FIELD(MAKE), 3, 16, kPicS15);
  field(LENSLOG_ITM_FIELD(CITY), 3, 42, kPicS30);
  field(LENSLOG_ITM_FIELD(MODEL), 4, 16, kPicS15);
  field(LENSLOG_ITM_FIELD(STATE), 4, 42, kPicS2);
  field(LENSLOG_ITM_FIELD(ZIP), 4, 45, kPicS15);
  field(LENSLOG_ITM_FIELD(COST), 5, 16, kPicCost, true);
  field(LENSLOG_ITM_FIELD(PHONE), 5, 42, kPicS20);
  b.Add({.kind = kEntry, .row = 21, .col = 59});
  b.Add({.kind = kEntry, .row = 21, .col = 59});
  b.Add({.kind = kList, .colour = kListColour, .row = 8, .col = 9, .repeat = entries,
         .selected_colour = kBlackOnCyan, .variable = Slot(kSelectorSlot), .rows = 5, .cols = 64});

  t.key = BY_VENDER;
  // Many records can share a vendor. The browse passes the entry's record number along with this
  // value, which tells such records apart when it resumes from one of them.
  t.key_fields = {LENSLOG_ITM_FIELD(VENDER)};
  t.page_size = 2;
  t.lines_per_entry = 5;
  // Two entries of five lines make the ten rows: the second starts at 8 + 1 * 5 = 13 and ends on
  // row 17.
  t.list = {8, 9, 10, 64};
  t.locator_field = LENSLOG_ITM_FIELD(VENDER);
  t.locator_row = 21;
  t.locator_col = 29;
  BuiltScreen prompt = FindPrompt(21, 11, kListColour, kBlackOnCyan, t);
  return {b.Finish(kBrowseHeader), std::move(prompt), std::move(t)};
}

// The table refers to its screen once both have their place.
const BrowseTable& Ready(BuiltBrowse& built) {
  // The pointers lead into `built` itself, so it must stay where it is and outlive the browse. The
  // callers keep it in a static for that reason.
  built.table.screen = &built.screen.decl;
  built.table.find_prompt = &built.find_prompt.decl;
  return built.table;
}

}  // namespace

void SHO_DEPT() {
  // The screens are built on the first call and reused by later ones. What the operator changes,
  // such as the selection or the locator, lives in the Browse object and starts afresh each time.
  static BuiltBrowse dept = BuildDept();
  RunBrowse(Ready(dept));
}

void MAKE_SHO() {
  static BuiltBrowse make = BuildMake();
  RunBrowse(Ready(make));
}

void SHO_VENDER() {
  static BuiltBrowse vendor = BuildVendor();
  RunBrowse(Ready(vendor));
}

}  // namespace lenslog
