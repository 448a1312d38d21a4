/*
 * Runs the main menu procedure on scripted keys and checks what it drew and how it ended. The keys
 * must be queued before MAIN() is called, because the call returns only once the menu has ended
 * and its screen is closed. The display is therefore judged from looks kept during the run or, for
 * the bar, by an idle hook that samples it while the menu waits. Whether an owner record exists
 * decides if the menu or the owner form is met first.
 */
#include <gtest/gtest.h>

#include <cstring>

#include "app/procedures.h"
#include "app/program.h"
#include "app/tests/app_fixture.h"
#include "engine/ops/records.h"
#include "screen/centre.h"

namespace lenslog {
namespace {

using namespace keys;

class MainMenuTest : public AppFixture {
 protected:
  // The colour override covers only the opening of the files. It is dropped before any test body
  // runs, so the attributes checked later are the menu's own.
  void SetUp() override {
    AppFixture::SetUp();
    SetColourOverride(7, 0);
    G_OPENFILES();
    DropColourOverride();
  }
  // Each text is copied at its own length, so it must fit its field. CON is blanked again after
  // the add, so that a name shown by the menu cannot be a leftover of this buffer.
  void AddOwner(std::string_view name, std::string_view company) {
    std::memset(&CON, ' ', sizeof CON);
    std::memcpy(CON.NAME, name.data(), name.size());
    std::memcpy(CON.COMPANY, company.data(), company.size());
    ASSERT_EQ(Add(CON_FILE), ErrorCode::kNone);
    std::memset(&CON, ' ', sizeof CON);
  }
};

constexpr const char* kItems[] = {
    "Records Listed By Make  ", "Records Listed By Dept  ", "Records Listed By Vendor",
    "Print Report By Make   ",  "Print Report By Dept   ",  "Print Report By Vendor ",
    "Utilities Menu        ",   "Quit Equipment Program ",
};
// Runs parallel to kItems: the item at index i stands in row kItemRows[i]. Rows 12 and 16 are left
// out because they separate the groups of items.
constexpr int kItemRows[] = {9, 10, 11, 13, 14, 15, 17, 18};

// The item the bar is on, from 1; 0 when none.
int BarOn(const Look& look) {
  int on = 0;
  for (int i = 0; i < 8; ++i) {
    // A second row in the bar's colour turns the result into -1, which no expected position
    // equals. With rows 9 and 10 both lit, the value goes from 1 to -1 and stays there.
    if (look.Attr(kItemRows[i], 27) == 0x03) on = on == 0 ? i + 1 : -1;
  }
  return on;
}

TEST_F(MainMenuTest, TheScreenAsItIsDrawn) {
  AddOwner("Jane Doe", "Acme Photo");
  Keys({kEsc});
  MAIN();
  const Look& look = LastLook();
  struct Case {
    int row, col;
    std::string text;
    uint8_t attr;
  };
  // The frame spans columns 24 to 52 (a border, 27 cells, a border) and rows 7 to 20. Its shadow
  // falls in column 53 from row 8 and in row 21 from column 26, so column 25 of that row must
  // still show the background.
  const Case cases[] = {
      {1, 1, "\xC9" + std::string(78, '\xCD') + "\xBB", 0x09},
      {24, 1, "\xC8" + std::string(78, '\xCD') + "\xBC", 0x09},
      {12, 1, "\xBA", 0x09},
      {12, 80, "\xBA", 0x09},
      {2, 2, "\xB0\xB0\xB0\xB0", 0x3F},
      {3, 5, "\xB0", 0x07},  // the square's shadow
      {5, 5, "\xB0", 0x07},
      {2, 6, "\xB3", 0x09},
      {5, 6, "\xC0" + std::string(73, '\xC4'), 0x09},
      {6, 2, "\xB0\xB0\xB0", 0x3F},
      {6, 5, std::string(73, '\xB0'), 0x07},
      {6, 78, "\xB0\xB0", 0x3F},
      {7, 2, std::string(22, '\xB0'), 0x3F},
      {23, 2, std::string(78, '\xB0'), 0x3F},
      {7, 24, "\xDA" + std::string(27, '\xC4') + "\xBF", 0x3F},
      {12, 24, "\xB3", 0x3F},
      {12, 25, std::string(27, ' '), 0x30},
      {12, 52, "\xB3", 0x3F},
      {20, 24, "\xC0" + std::string(27, '\xC4') + "\xD9", 0x3F},
      {8, 53, "\xB0", 0x07},
      {20, 53, "\xB0", 0x07},
      {21, 26, std::string(28, '\xB0'), 0x07},
      {21, 25, "\xB0", 0x3F},
      {2, 22, Centre("Jane Doe", 40), 0x03},
      {3, 22, Centre("Acme Photo", 40), 0x03},
      {2, 7, std::string(15, ' '), 0x09},
      {4, 8, " 2:05PM", 0x0E},
      {4, 26, "Lenslog", 0x0E},
      {4, 70, "12/20/26", 0x0E},
      {4, 78, " ", 0x0E},
      {4, 79, " ", 0x09},
      {25, 70, "<F1> Help", 0x03},
      {25, 1, std::string(69, ' '), 0x09},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(look.Text(c.row, c.col, int(c.text.size())), c.text) << c.row << "," << c.col;
    for (int i = 0; i < int(c.text.size()); ++i)
      EXPECT_EQ(look.Attr(c.row, c.col + i), c.attr) << c.row << "," << c.col + i;
  }
  for (int i = 0; i < 8; ++i) {
    EXPECT_EQ(look.Text(kItemRows[i], 27, int(std::strlen(kItems[i]))), kItems[i]);
    // Column 26 keeps the panel's colour even in the row under the bar, since the bar starts at
    // column 27.
    EXPECT_EQ(look.Attr(kItemRows[i], 26), 0x30);
  }
  EXPECT_EQ(OpenScreenCount(), 0);  // the screen closes with the menu
}

TEST_F(MainMenuTest, TheBarMovesWrapsAndFindsByFirstLetter) {
  AddOwner("x", "y");
  struct Step {
    KeyCode key;
    int bar;  // the item under the bar after the key
  };
  const Step steps[] = {
      {kDown, 2}, {kDown, 3}, {kDown, 4}, {kDown, 5}, {kDown, 6}, {kDown, 7}, {kDown, 8},
      {kDown, 1},  // down on the last item wraps to the first
      {kUp, 8},    {kHome, 1},
      {'P', 4},    // the first item after the bar that begins with P, not chosen
      {'p', 5},    {kEnd, 8},
  };
  // The list starts with 1 because the bar is seen on the first item before any key is read.
  std::vector<int> expected = {1};
  for (const Step& s : steps) {
    Keys({s.key});
    expected.push_back(s.bar);
  }
  Keys({kEsc});
  std::vector<int> bars;
  keys_.SetIdleHook([&] {
    const int bar = BarOn(Look::Now());
    // The hook can run many times during one wait, so equal neighbours are stored once. For that
    // reason each step above must move the bar to a different item; a key that left it in place
    // would add an expected entry that is never recorded.
    if (bars.empty() || bars.back() != bar) bars.push_back(bar);
  });
  MAIN();
  EXPECT_EQ(bars, expected);
}

TEST_F(MainMenuTest, EscCtrlEscAndTheQuitItemEndTheMenu) {
  AddOwner("x", "y");
  // The letter Q only moves the bar to the quit item, so it needs Enter after it, just as End
  // does.
  const std::initializer_list<KeyCode> endings[] = {{kEsc}, {kCtrlEsc}, {kEnd, kEnter}, {'Q', kEnter}, {kEnd, kCtrlEnter}};
  for (const auto& keys : endings) {
    Keys(keys);
    MAIN();
    // No key may be left over: a menu that ended too early would leave the rest of its sequence
    // queued.
    EXPECT_EQ(keys_.Remaining(), 0u);
    EXPECT_EQ(OpenScreenCount(), 0);
  }
}

TEST_F(MainMenuTest, WithoutAnOwnerTheOwnerFormComesFirst) {
  // However the owner form is left without saving, the menu follows.
  for (KeyCode leave : {kEsc, kCtrlEsc}) {
    // Without this, the second pass could find the owner form among the looks of the first.
    display_.looks.clear();
    // The first key leaves the owner form, the Esc after it ends the menu.
    Keys({leave, kEsc});
    MAIN();
    EXPECT_EQ(keys_.Remaining(), 0u);
    EXPECT_TRUE(LookWith("  Your Name   :").Shows("  Your Company:"));
    EXPECT_EQ(Records(CON_FILE), 0u);
    const Look& menu = LastLook();
    EXPECT_EQ(menu.Text(9, 27, 24), kItems[0]);
    EXPECT_FALSE(menu.Shows("Your Name"));
    EXPECT_EQ(menu.Text(2, 22, 40), std::string(40, ' '));
    EXPECT_EQ(menu.Text(3, 22, 40), std::string(40, ' '));
  }
}

}  // namespace
}  // namespace lenslog
