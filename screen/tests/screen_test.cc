/*
 * Opens windows on a headless display and checks the characters and attributes that end up in
 * video memory. It covers where a window goes, how its elements are painted and coloured, what
 * closing brings back, and the drawing and position calls that also work with no screen open. The
 * last shown area and the colour override are state shared by the whole program, so they are reset
 * before each ScreenTest. A Screen closes when it goes out of scope, and the nested blocks rely on
 * that.
 */
#include "screen/screen.h"

#include <gtest/gtest.h>

#include "platform/display.h"
#include "platform/video_text.h"
#include "screen/colour.h"
#include "screen/screen_state.h"

namespace lenslog {
namespace {

using enum ElementKind;

using namespace std::string_view_literals;

// Has its own set-up because no key is read here, so the clock, keyboard and bell are not needed.
class ScreenTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // Dots instead of blanks make a cell that was never touched differ from one that was cleared.
    Video().Fill(Cell{'.', 0x07});
    SetLastArea({});
    DropColourOverride();
    SetDisplay(&display_);
  }
  // The display is a member of the fixture, so the pointer to it must be dropped before it is
  // destroyed.
  void TearDown() override { SetDisplay(nullptr); }

  // Columns count from 1 but the string from 0, so substr(76) starts at column 77.
  static std::string Row(int row) { return RowBytes(Video(), row); }
  static uint8_t AttrAt(int row, int col) { return Video().at(row, col).attr; }

  HeadlessDisplay display_;
};

TEST(PlaceWindowTest, AnchorsBelowAboveOrCentred) {
  // A top or left of 0 means that none is given and the place is worked out from the anchor.
  struct Case {
    DisplayArea anchor;
    int rows, cols, top, left;
    WindowPlace want;
  };
  // The first case would need rows 23 to 28 below, so it ends at row 21 instead: 22 - 6 = 16. Its
  // 60 columns are centred at (80 - 60) / 2 + 1 = 11. In the fourth, 30 columns ending at column
  // 70 start at 41.
  const Case cases[] = {
      // After a 10-character text at row 22, column 40: does not fit below,
      // fits above; does not fit right of it and is wider than 40: centred.
      {{22, 40, 10}, 6, 60, 0, 0, {16, 11}},
      // Fits below and to the right of the anchor area.
      {{5, 10, 8}, 6, 20, 0, 0, {6, 18}},
      // Fits neither below nor above: centred vertically.
      {{12, 1, 0}, 20, 10, 0, 0, {3, 1}},
      // Narrower than the anchor column: ends at the anchor column.
      {{3, 70, 10}, 4, 30, 0, 0, {4, 41}},
      // A given top row and left column.
      {{22, 40, 10}, 6, 60, 5, 3, {5, 3}},
      // Nothing used yet: the top left corner.
      {{0, 0, 0}, 10, 40, 0, 0, {1, 1}},
  };
  for (const Case& c : cases) {
    const WindowPlace got = PlaceWindow(c.anchor, c.rows, c.cols, c.top, c.left);
    EXPECT_EQ(got.top, c.want.top) << c.anchor.row << "," << c.anchor.col;
    EXPECT_EQ(got.left, c.want.left) << c.anchor.row << "," << c.anchor.col;
  }
}

// The text becomes the anchor, with the same numbers as the first placement case. The window
// covers rows 16 to 21 and columns 11 to 70, so the checks take two opposite corners and a cell
// just outside each.
TEST_F(ScreenTest, WindowOpensWhereTheLastShowLeftOff) {
  static constexpr ScreenDecl kWindow{.colour = 0x30, .rows = 6, .cols = 60};
  Show(22, 40, "0123456789");
  Screen s = Screen::Open(kWindow);
  EXPECT_EQ(ScreenRow(), 16);
  EXPECT_EQ(ScreenCol(), 11);
  EXPECT_EQ(AttrAt(16, 11), 0x30);
  EXPECT_EQ(Video().at(16, 11).ch, ' ');
  EXPECT_EQ(AttrAt(21, 70), 0x30);
  EXPECT_EQ(AttrAt(22, 70), 0x07);
  EXPECT_EQ(AttrAt(16, 10), 0x07);
}

// The texts need the sv suffix because a plain C string would end at the zero byte. The literal is
// split before B and C because both are hex digits and would be read as part of the escape.
TEST_F(ScreenTest, CodedTextRunsAndTransparentCells) {
  static constexpr Element kElements[] = {
      {.kind = kText, .options = kStoredText | kRunLength, .colour = 0x09, .row = 1, .col = 1,
       .text = "\xC9\xFF\xCD\x06\xBB"sv},
      {.kind = kText, .options = kStoredText | kRunLength, .colour = 0x0E, .row = 2, .col = 1,
       .text = "A\xFF\x00\x03" "B\x00" "C"sv},
  };
  // On a transparent screen, opening leaves the characters beneath in place, which is why row 1
  // still ends in dots and row 2 shows digits between its letters. Only their colour changes.
  static constexpr ScreenDecl kBox{.options = kScreenStandard | kScreenTransparent, .colour = 0x09, .rows = 2, .cols = 10, .top = Num(1), .left = Num(1),
                                   .elements = kElements};
  Show(2, 1, "0123456789");
  Screen s = Screen::Open(kBox);
  EXPECT_EQ(Row(1).substr(0, 10), "\xC9\xCD\xCD\xCD\xCD\xCD\xCD\xBB..");
  EXPECT_EQ(Row(2).substr(0, 10), "A123B5C789");
  EXPECT_EQ(AttrAt(2, 1), 0x0E);
  EXPECT_EQ(AttrAt(2, 2), 0x09);  // transparent: the window recolours it
  EXPECT_EQ(AttrAt(2, 5), 0x0E);
}

constexpr Element kColourful[] = {
    {.kind = kText, .options = kStoredText, .colour = 0x0E, .row = 1, .col = 1, .text = "Title"},
    {.kind = kMenuItem, .options = kStoredText, .colour = 0x30, .row = 2, .col = 1,
     .selected_colour = 0x4F, .text = "Item"},
};
constexpr ScreenDecl kColourfulScreen{.colour = 0x1F, .rows = 2, .cols = 10, .top = Num(1), .left = Num(1),
                                      .elements = kColourful};

// The override is set before opening, so the elements take it as they are painted. Foreground 7 on
// background 1 gives 0x17, and the selected colour swaps the two to 0x71.
TEST_F(ScreenTest, OverrideColoursEveryElementAndReversesTheSelected) {
  SetColourOverride(7, 1);
  Screen s = Screen::Open(kColourfulScreen);
  const ScreenRecord* rec = CurrentScreen();
  for (int c = 1; c <= 10; ++c) {
    EXPECT_EQ(AttrAt(1, c), 0x17) << c;
    EXPECT_EQ(AttrAt(2, c), 0x17) << c;
  }
  EXPECT_EQ(rec->selected[1], 0x71);
  Show(5, 1, "X");
  EXPECT_EQ(AttrAt(5, 1), 0x17);
}

// The mapped attributes are read back from video memory itself, so the mapping is done when
// painting and not left to the display.
TEST_F(ScreenTest, MonochromeDisplayMapsEveryAttribute) {
  display_.monochrome = true;
  Screen s = Screen::Open(kColourfulScreen);
  EXPECT_EQ(AttrAt(1, 1), 0x0F);  // yellow on black: light grey, bright kept
  EXPECT_EQ(AttrAt(2, 1), 0x70);  // black on cyan
  EXPECT_EQ(AttrAt(1, 9), 0x0F);  // the window's white on blue
}

// The upper window covers rows 6 to 10 and columns 10 to 29, and so hides the text shown at row 7.
// Closing it must bring that text back, not just the lower window's background.
TEST_F(ScreenTest, ClosingRestoresExactlyWhatLayBeneath) {
  static constexpr ScreenDecl kLower{.colour = 0x1F, .rows = 10, .cols = 40, .top = Num(3), .left = Num(5)};
  static constexpr ScreenDecl kUpper{.colour = 0x4E, .rows = 5, .cols = 20, .top = Num(6), .left = Num(10)};
  Video().cursor() = Cursor{7, 7, true, CursorShape::kUnderline};
  {
    Screen lower = Screen::Open(kLower);
    Show(7, 12, "shown after");
    const std::string before = ScreenDump(Video(), true);
    const Cursor cursor_before = Video().cursor();
    {
      Screen upper = Screen::Open(kUpper);
      // Moves the cursor while the upper window is open, so the later comparison proves that
      // closing restores it.
      SetCursor(8, 12);
      EXPECT_NE(ScreenDump(Video(), true), before);
      EXPECT_EQ(OpenScreenCount(), 2);
    }
    EXPECT_EQ(ScreenDump(Video(), true), before);
    EXPECT_EQ(Video().cursor(), cursor_before);
    EXPECT_EQ(OpenScreenCount(), 1);
  }
  EXPECT_EQ(Row(3), std::string(80, '.'));
  EXPECT_EQ(OpenScreenCount(), 0);
}

// The mapped text has no colour of its own: it takes 0x30 from the area under it, and kBright adds
// 8 to make 0x38. The repeat is named by its index among the elements, counted from 0.
TEST_F(ScreenTest, ColourAreasFeedTheColourMap) {
  static constexpr Element kElements[] = {
      {.kind = kColourArea, .colour = 0x30, .row = 2, .col = 2, .rows = 2, .cols = 5},
      {.kind = kText, .options = kStoredText | kUseColourMap | kBright, .colour = 0x00, .row = 3,
       .col = 3, .text = "ab"},
      {.kind = kRepeat, .down = 3, .across = 2, .col_step = 10},
      {.kind = kText, .options = kStoredText, .colour = 0x0E, .row = 1, .col = 1, .repeat = 2,
       .text = "r"},
  };
  static constexpr ScreenDecl kScreen{.colour = 0x07, .rows = 4, .cols = 30, .top = Num(1), .left = Num(1),
                                      .elements = kElements};
  Screen s = Screen::Open(kScreen);
  EXPECT_EQ(AttrAt(2, 2), 0x30);
  EXPECT_EQ(AttrAt(3, 6), 0x30);
  EXPECT_EQ(AttrAt(3, 3), 0x38);
  EXPECT_EQ(Row(3).substr(0, 4), "r ab");
  // The repeated text: down 3 then across 2, 10 columns apart.
  for (int row : {1, 2, 3}) {
    EXPECT_EQ(Video().at(row, 1).ch, 'r');
    EXPECT_EQ(Video().at(row, 11).ch, 'r');
  }
}

// Scrolling up by 2 turns A to E into C, D, E and two blanks; a negative count moves the rows
// down. Blank clears from row 24, column 79 to the display's corner, and a start at row 0, column
// 100 is brought in to row 1, column 80.
TEST_F(ScreenTest, BlankAndScrollStayWithinTheDisplay) {
  for (int r = 1; r <= 5; ++r) Show(r, 1, std::string(1, char('A' + r - 1)));
  Scroll(1, 1, 5, 1, 2);
  EXPECT_EQ(Video().at(1, 1).ch, 'C');
  EXPECT_EQ(Video().at(3, 1).ch, 'E');
  EXPECT_EQ(Video().at(4, 1).ch, ' ');
  Scroll(1, 1, 5, 1, -1);
  EXPECT_EQ(Video().at(1, 1).ch, ' ');
  EXPECT_EQ(Video().at(2, 1).ch, 'C');
  Blank(24, 79);
  EXPECT_EQ(Row(25).substr(76), "..  ");
  EXPECT_EQ(Row(23), std::string(80, '.'));
  EXPECT_EQ(AttrAt(25, 80), 0x07);
  Blank(0, 100, 1, 5);
  EXPECT_EQ(Video().at(1, 80).ch, ' ');
}

}  // namespace
}  // namespace lenslog

namespace lenslog {
namespace {


// Field numbers skip the repeat, so the entry is 1 and the text box 2. Positions are on the
// display: row 5 + 2 - 1 = 6 and column 7 + 3 - 1 = 9. A field that does not exist gives 0, and
// with no screen open the size is the display's.
TEST_F(ScreenTest, PositionQueries) {
  static constexpr Element kElements[] = {
      {.kind = kRepeat, .down = 4},
      {.kind = kEntry, .colour = 0x31, .row = 2, .col = 3, .repeat = 0, .selected_colour = 0x13},
      {.kind = kTextBox, .colour = 0x31, .row = 6, .col = 3, .selected_colour = 0x13, .rows = 3,
       .cols = 12},
  };
  static constexpr ScreenDecl kScreen{.colour = 0x30, .rows = 10, .cols = 20, .top = Num(5), .left = Num(7),
                                      .elements = kElements};
  EXPECT_EQ(FieldRow(1), 0);
  EXPECT_EQ(ScreenRows(), 25);
  Screen s = Screen::Open(kScreen);
  EXPECT_EQ(ScreenRow(), 5);
  EXPECT_EQ(ScreenCol(), 7);
  EXPECT_EQ(ScreenRows(), 10);
  EXPECT_EQ(ScreenCols(), 20);
  EXPECT_EQ(FieldRow(1), 6);
  EXPECT_EQ(FieldCol(1), 9);
  EXPECT_EQ(FieldRows(1), 4);  // the repeat's cells
  EXPECT_EQ(FieldRows(2), 3);
  EXPECT_EQ(FieldCols(2), 12);
  EXPECT_EQ(FieldRow(3), 0);
  EXPECT_EQ(BackgroundAt(5, 7), 3);
  EXPECT_EQ(BackgroundAt(1, 1), 0);
}

}  // namespace
}  // namespace lenslog
