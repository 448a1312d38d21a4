/*
 * Drives menu and list fields end to end: keys are queued on the scripted keyboard first, then
 * Accept runs the field and returns the number of the field it ended on. Choice then gives the
 * item or row chosen, or 0 when the field ended without one. The fixtures bind their own variables
 * to the screen through data_, so a test sees both the choice and what was stored. Position
 * carries over from one Accept to the next while a screen stays open, so the order of runs within
 * a test matters.
 */
#include <string>

#include "screen/screen_state.h"
#include "screen/tests/screen_fixture.h"

namespace lenslog {
namespace {

using enum ElementKind;

using namespace keys;

// The main menu's shape: eight items in one column, with wrap-around.
constexpr Element kMenuElements[] = {
    {.kind = kEntry, .row = 4, .col = 78},
    {.kind = kMenu, .options = kWrap, .row = 4, .col = 78, .variable = Slot(0), .item_count = 8},
    {.kind = kMenuItem, .options = kStoredText, .colour = 0x30, .row = 9, .col = 27,
     .selected_colour = 0x03, .text = "Records Listed By Make  "},
    {.kind = kMenuItem, .options = kStoredText, .colour = 0x30, .row = 10, .col = 27,
     .selected_colour = 0x03, .text = "Records Listed By Dept  "},
    {.kind = kMenuItem, .options = kStoredText, .colour = 0x30, .row = 11, .col = 27,
     .selected_colour = 0x03, .text = "Records Listed By Vendor"},
    {.kind = kMenuItem, .options = kStoredText, .colour = 0x30, .row = 13, .col = 27,
     .selected_colour = 0x03, .text = "Print Report By Make   "},
    {.kind = kMenuItem, .options = kStoredText, .colour = 0x30, .row = 14, .col = 27,
     .selected_colour = 0x03, .text = "Print Report By Dept   "},
    {.kind = kMenuItem, .options = kStoredText, .colour = 0x30, .row = 15, .col = 27,
     .selected_colour = 0x03, .text = "Print Report By Vendor "},
    {.kind = kMenuItem, .options = kStoredText, .colour = 0x30, .row = 17, .col = 27,
     .selected_colour = 0x03, .text = "Utilities Menu        "},
    {.kind = kMenuItem, .options = kStoredText, .colour = 0x30, .row = 18, .col = 27,
     .selected_colour = 0x03, .text = "Quit Equipment Program "},
};
// The window's top left corner is at 1,1, so the rows and columns of the elements are also display
// positions, which lets AttrAt(10, 27) read the second item directly.
constexpr ScreenDecl kMenuScreen{.colour = 0x09, .rows = 25, .cols = 80, .top = Num(1), .left = Num(1),
                                 .help = Txt("LENSLG"), .elements = kMenuElements};

// Field 1 is the entry without a variable and field 2 is the menu; the tests select field 2 so
// that the keys reach the menu at once.
class MenuTest : public ScreenFixture {
 protected:
  // Runs the menu field with the keys and returns the choice.
  int Run(std::initializer_list<KeyCode> keys) {
    // The keys must be queued before Accept, which reads them as it runs. Each list ends with the
    // key that completes the menu.
    keys_.Press(keys);
    Select(2);
    EXPECT_EQ(Accept(), 2);
    return Choice();
  }
  // Must be declared before data_, whose initializer uses it. At 32 characters it is wider than
  // the 24 of an item, so a stored choice shows its padding with blanks.
  std::string choice_ = std::string(32, ' ');
  Operand data_[1] = {Var::Text(choice_)};
};

// All cases run on one open screen, each starting from the item the case before it chose, so they
// can't be reordered or removed singly.
TEST_F(MenuTest, BarMovesByPlaceAndWraps) {
  Screen s = Screen::Open(kMenuScreen, data_);
  struct Case {
    std::initializer_list<KeyCode> keys;
    int choice;
  };
  // Right starts on item 3 at row 11: row 10 is one row away and row 13 two, so it reaches item 2.
  // Left from row 10 finds rows 9 and 11 equally near and takes item 1. The two Shift-Tabs start
  // on item 2 and go through 1 to 8.
  const Case cases[] = {
      {{kEnter}, 1},
      {{kUp, kEnter}, 8},          // up from the first wraps to the last
      {{kDown, kEnter}, 1},        // the bar starts on the item last chosen
      {{kDown, kDown, kEnter}, 3},
      {{kRight, kEnter}, 2},       // no item beside it: the nearest item of all
      {{kLeft, kEnter}, 1},        // ... the first of two as near
      {{kEnd, kEnter}, 8},
      {{kHome, kTab, kEnter}, 2},
      {{kShiftTab, kShiftTab, kEnter}, 8},
      {{kTab, kEnter}, 1},
  };
  for (const Case& c : cases) EXPECT_EQ(Run(c.keys), c.choice);
  // The last case chose item 1, whose text is stored with blanks up to the variable's 32
  // characters.
  EXPECT_EQ(choice_, "Records Listed By Make          ");
  EXPECT_EQ(bell_.beeps, 0);
}

// The search ignores case and starts after the bar: P from item 1 finds 4, and two more from there
// find 5 and then 6. The beeps are counted across the whole test.
TEST_F(MenuTest, FirstLetterSearch) {
  Screen s = Screen::Open(kMenuScreen, data_);
  EXPECT_EQ(Run({'p', kEnter}), 4);
  EXPECT_EQ(Run({'P', 'p', kEnter}), 6);
  EXPECT_EQ(Run({'x', kEnter}), 6);  // no item starts with X
  EXPECT_EQ(bell_.beeps, 1);
  EXPECT_EQ(Run({'q', 'q', kEnter}), 8);  // the only Q: beep and stay
  EXPECT_EQ(bell_.beeps, 2);
}

TEST_F(MenuTest, BarIsPaintedWhileTheMenuWaits) {
  Screen s = Screen::Open(kMenuScreen, data_);
  uint8_t bar = 0, other = 0;
  // The bar can be seen only during the wait, since the item has its normal colour again after
  // Accept. The hook overwrites its samples, so those left at the end were taken after Down had
  // moved the bar to row 10.
  keys_.SetIdleHook([&] {
    bar = AttrAt(10, 27);
    other = AttrAt(9, 27);
  });
  keys_.Key(kDown).Key(kEnter, 100);
  Select(2);
  Accept();
  EXPECT_EQ(bar, 0x03);
  EXPECT_EQ(other, 0x30);
  EXPECT_EQ(AttrAt(10, 27), 0x30);
}

// Down has moved the bar to item 2, yet Esc stores nothing: the variable keeps its blanks, the
// choice is 0 and Accept ends on field 1.
TEST_F(MenuTest, EscGoesBackOverThePseudoField) {
  Screen s = Screen::Open(kMenuScreen, data_);
  keys_.Press({kDown, kEsc});
  Select(2);
  EXPECT_EQ(Accept(), 1);
  EXPECT_EQ(LastKey(), kEsc);
  EXPECT_EQ(Choice(), 0);
  EXPECT_EQ(choice_, std::string(32, ' '));
}

// Ctrl-Enter ends the menu only as an alerted key here, and leaves the bar on item 3 without
// storing it. The second Accept gets no new keys: the run-through completes the menu by itself and
// stores the text under the bar.
TEST_F(MenuTest, CtrlEnterEndsWithoutAChoiceAndTheRunThroughChoosesTheBar) {
  Screen s = Screen::Open(kMenuScreen, data_);
  Alert(kCtrlEnter);
  keys_.Press({kDown, kDown, kCtrlEnter});
  Select(2);
  EXPECT_EQ(Accept(), 2);
  EXPECT_EQ(Choice(), 0);
  EXPECT_EQ(LastKey(), kCtrlEnter);
  EXPECT_EQ(choice_, std::string(32, ' '));
  UpdateFields();
  Select(0);
  SelectRunThrough();
  EXPECT_EQ(Accept(), 2);
  EXPECT_EQ(Choice(), 3);
  EXPECT_EQ(choice_, "Records Listed By Vendor        ");
}

// The menu lacks kWrap, yet Right still wraps within the row. With the blank third item passed
// over, three Rights go from item 1 to 2, 1 and 2. Tab does not wrap and ends the menu.
TEST_F(MenuTest, ItemsOnOneRowWrapSideways) {
  static constexpr Element kRow[] = {
      {.kind = kMenu, .row = 1, .col = 1, .item_count = 3},
      {.kind = kMenuItem, .options = kStoredText, .colour = 0x30, .row = 2, .col = 1,
       .selected_colour = 0x03, .text = "Yes"},
      {.kind = kMenuItem, .options = kStoredText, .colour = 0x30, .row = 2, .col = 20,
       .selected_colour = 0x03, .text = "No"},
      {.kind = kMenuItem, .options = kStoredText, .colour = 0x30, .row = 2, .col = 40,
       .selected_colour = 0x03, .text = "   "},  // empty: passed over
  };
  static constexpr ScreenDecl kScreen{.colour = 0x07, .rows = 3, .cols = 60, .top = Num(1), .left = Num(1),
                                      .elements = kRow};
  Screen s = Screen::Open(kScreen);
  keys_.Press({kRight, kRight, kRight, kEnter});
  EXPECT_EQ(Accept(), 1);
  EXPECT_EQ(Choice(), 2);
  keys_.Press({kTab, kTab});  // past the last item without wrap-around: forward, no choice
  EXPECT_EQ(Accept(), 1);
  EXPECT_EQ(Choice(), 0);
}

// A list of 10 rows over a repeat, as a browse has.
constexpr Element kListElements[] = {
    {.kind = kRepeat, .down = 10, .index = Slot(0)},
    {.kind = kText, .colour = 0x30, .row = 2, .col = 2, .repeat = 0, .slot_length = 20},
    {.kind = kList, .colour = 0x30, .row = 2, .col = 2, .repeat = 0, .selected_colour = 0x03,
     .variable = Slot(1), .cols = 20},
};
constexpr ScreenDecl kListScreen{.colour = 0x30, .rows = 12, .cols = 30, .top = Num(1), .left = Num(1),
                                 .elements = kListElements};

// Slot 0 is the index of the repeat and slot 1 the list's own variable. The tests read both,
// because they can be set even when Choice is 0.
class ListTest : public ScreenFixture {
 protected:
  // Writes all ten cells, not just the filled ones, so that no text stays in a row meant to be
  // empty. Fill(3) gives "row 1" to "row 3" and seven empty cells.
  void Fill(int rows) {
    for (int cell = 1; cell <= 10; ++cell) AssignDisplayText(1, cell <= rows ? "row " + std::to_string(cell) : "", cell);
  }
  int16_t index_ = 0;
  int16_t chosen_ = 0;
  Operand data_[2] = {Var::Short(&index_), Var::Short(&chosen_)};
};

TEST_F(ListTest, DownPassesOverEmptyRowsAndCompletesOnTheLast) {
  Screen s = Screen::Open(kListScreen, data_);
  Fill(3);
  // The bar starts on the cell the index holds, so this puts it on the last filled row. Down then
  // finds cells 4 to 10 empty and completes on 10.
  index_ = 3;
  keys_.Press({kDown});
  EXPECT_EQ(Accept(), 1);
  EXPECT_EQ(LastKey(), kDown);
  EXPECT_EQ(Choice(), 0);
  EXPECT_EQ(chosen_, 10);
  EXPECT_EQ(index_, 10);
  // Run again: row 10 is empty, the bar comes back to row 1.
  keys_.Press({kDown, kEnter});
  EXPECT_EQ(Accept(), 1);
  EXPECT_EQ(Choice(), 2);
  EXPECT_EQ(index_, 2);
}

// The cases share index_, so each one starts on the cell the previous case ended on. The two Ups,
// for example, start on cell 2: the first moves to 1 and the second completes.
TEST_F(ListTest, KeysOfTheList) {
  Screen s = Screen::Open(kListScreen, data_);
  Fill(3);
  struct Case {
    std::initializer_list<KeyCode> keys;
    int choice;
    int cell;
  };
  const Case cases[] = {
      {{kEnter}, 1, 1},
      {{kEnd, kEnter}, 3, 3},     // the last cell is empty: back to the last filled
      {{kHome, kPgDn}, 1, 1},     // completing keys choose
      {{kTab, 'x'}, 2, 2},
      {{kUp, kUp}, 0, 1},         // the top row: completes, no choice
      {{kDown, kLeft, kEnter}, 1, 1},  // one column: Left moves as Shift-Tab
      {{kDown, kDown, kRight}, 0, 10},  // ... Right as Tab, on past the last filled row
  };
  for (const Case& c : cases) {
    keys_.Press(c.keys);
    EXPECT_EQ(Accept(), 1);
    EXPECT_EQ(Choice(), c.choice);
    EXPECT_EQ(index_, c.cell);
  }
}

// No keys are queued: with nothing to put the bar on, the list must complete without reading one,
// and its field is not marked as visited.
TEST_F(ListTest, AllRowsEmptyCompletesAtOnce) {
  Screen s = Screen::Open(kListScreen, data_);
  Fill(0);
  EXPECT_EQ(Accept(), 1);
  EXPECT_EQ(Choice(), 0);
  EXPECT_FALSE(CurrentScreen()->fields[0].visited);
}

// Cells are numbered down each column first, so 1 to 3 stand at column 1 and 4 to 6 at column 11.
// Right therefore adds 3 to the cell number, from 1 to 4, and wraps back to 1.
TEST_F(ListTest, ColumnsAcross) {
  static constexpr Element kGrid[] = {
      {.kind = kRepeat, .down = 3, .across = 2, .col_step = 10, .index = Slot(0)},
      {.kind = kText, .colour = 0x30, .row = 1, .col = 1, .repeat = 0, .slot_length = 5},
      {.kind = kList, .colour = 0x30, .row = 1, .col = 1, .repeat = 0, .selected_colour = 0x03,
       .variable = Slot(1), .cols = 5},
  };
  static constexpr ScreenDecl kScreen{.colour = 0x30, .rows = 3, .cols = 20, .top = Num(1), .left = Num(1),
                                      .elements = kGrid};
  Screen s = Screen::Open(kScreen, data_);
  for (int cell = 1; cell <= 6; ++cell) AssignDisplayText(1, "c" + std::to_string(cell), cell);
  EXPECT_EQ(Text(3, 11, 2), "c6");
  keys_.Press({kRight, kEnter});
  EXPECT_EQ(Accept(), 1);
  EXPECT_EQ(Choice(), 4);
  keys_.Press({kRight, kEnter});  // from the last column to the first
  EXPECT_EQ(Accept(), 1);
  EXPECT_EQ(Choice(), 1);
  // Left wraps from cell 1 to cell 4 in the other column, and Down goes on to 5.
  keys_.Press({kLeft, kDown, kEnter});
  EXPECT_EQ(Accept(), 1);
  EXPECT_EQ(Choice(), 5);
}

}  // namespace
}  // namespace lenslog
