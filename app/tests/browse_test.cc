#include "app/browse.h"

#include <string>
#include <vector>

#include "app/procedures.h"
#include "app/tests/item_fixture.h"
#include "platform/ctrl_break.h"

namespace lenslog {
namespace {

using namespace keys;

class BrowseTest : public ItemFixture {
 protected:
  // Items DEPT01, DEPT02, ... (or with another prefix) each of the make
  // MAKE and the cost of n dollars.
  void AddNumbered(int count, const std::string& prefix = "DEPT") {
    for (int i = 1; i <= count; ++i) {
      const std::string n = (i < 10 ? "0" : "") + std::to_string(i);
      AddItem({prefix + n, "MAKE", "ITEM " + n, i * 100});
    }
  }
  // The department shown on list row `row` (1 to 10) after key n.
  std::string DeptOnRow(int n, int row) { return Trim(Seen(n, 9 + row, 5, 10)); }
  // The list row the bar is on after key n, 0 when none.
  int BarRow(int n) {
    for (int row = 1; row <= 10; ++row)
      if (SeenAttr(n, 9 + row, 40) == 0x07) return row;
    return 0;
  }
  std::string PresentValue(int n) { return Seen(n, 20, 66, 10); }
  // Runs SHO_DEPT over the keys queued, leaving with Esc.
  void RunDept() {
    Key(kEsc);
    SHO_DEPT();
  }
};

TEST_F(BrowseTest, AnEmptyFileOpensTheFormAndEndsWhenNothingIsAdded) {
  ACTION = 7;
  keys_.Key(kEsc, 1000);
  ++queued_;
  SHO_DEPT();
  EXPECT_EQ(Seen(0, 3, 6, 11), " EQUIPMENT ");
  EXPECT_EQ(Seen(0, 1, 26, 30), "     Record will be Added     ");
  EXPECT_EQ(ACTION, 7);
  EXPECT_EQ(Records(ITM_FILE), 0u);
  EXPECT_EQ(OpenScreenCount(), 0);
}

TEST_F(BrowseTest, RecordsAddedToAnEmptyFileShowInDepartmentOrderWithTheirTotal) {
  SetInsertMode(true);  // costs typed as on a calculator
  const std::pair<std::string_view, std::string_view> items[] = {
      {"studio", "1200.50"}, {"camera", "99.99"}, {"lighting", "15000"}};
  for (const auto& [dept, cost] : items) {
    Type(dept);
    Keys({kEnter, kEnter, kEnter, kEnter, kEnter, kEnter});
    Type(cost);
    Key(kCtrlEnter);
  }
  Key(kEsc);  // leaves the form
  const int shown = Queued();
  RunDept();
  EXPECT_EQ(DeptOnRow(shown, 1), "CAMERA");
  EXPECT_EQ(DeptOnRow(shown, 2), "LIGHTING");
  EXPECT_EQ(DeptOnRow(shown, 3), "STUDIO");
  EXPECT_EQ(DeptOnRow(shown, 4), "");
  EXPECT_EQ(Seen(shown, 10, 64, 13), "       $99.99");
  EXPECT_EQ(PresentValue(shown), "$16,300.49");
  EXPECT_EQ(Records(ITM_FILE), 3u);
}

TEST_F(BrowseTest, ACtrlBreakWhileTheTotalIsCountedStopsTheCountUntilEnter) {
  AddNumbered(12);  // $1 to $12, notes on every third
  for (uint32_t n : {3u, 12u}) {
    ASSERT_EQ(Get(ITM_FILE, n), ErrorCode::kNone);
    ASSERT_EQ(Delete(ITM_FILE), ErrorCode::kNone);
  }
  RaiseBreakFromSignal();
  Key(kEnter);  // goes on from the stop prompt
  RunDept();
  EXPECT_NE(Seen(0, 13, 18, 46).find("'Ctrl-Break'"), std::string::npos);
  EXPECT_EQ(DeptOnRow(0, 1), "");  // the prompt came before the first page
  EXPECT_EQ(DeptOnRow(1, 1), "DEPT01");
  EXPECT_EQ(PresentValue(1), "    $63.00");
  EXPECT_FALSE(BreakPending());
}

TEST_F(BrowseTest, ScreenAndColoursOfTheDepartmentList) {
  AddItem({"CAMERA", "NIKON", "BODY", 123456});
  const int shown = Queued();
  RunDept();
  EXPECT_EQ(Seen(shown, 3, 24, 38), "Photography Equipment Listed By \"DEPT\"");
  EXPECT_EQ(Seen(shown, 8, 5, 4), "Dept");
  EXPECT_EQ(Seen(shown, 20, 6, 16), "Look Up \"DEPT\": ");
  EXPECT_EQ(Seen(shown, 20, 51, 25), "Present Value:  $1,234.56");
  EXPECT_EQ(Seen(shown, 25, 1, 17), "<INS> Add Records");
  EXPECT_EQ(Seen(shown, 1, 1, 2), "\xC9\xCD");
  EXPECT_EQ(Seen(shown, 6, 2, 3), "\xB0\xB0\xB0");
  // The department column over the grey area, the others over the cyan;
  // the bar is the reverse of the grey.
  EXPECT_EQ(SeenAttr(shown, 11, 5), 0x70);
  EXPECT_EQ(SeenAttr(shown, 11, 18), 0x30);
  EXPECT_EQ(SeenAttr(shown, 11, 64), 0x30);
  EXPECT_EQ(SeenAttr(shown, 10, 5), 0x07);
  EXPECT_EQ(SeenAttr(shown, 10, 76), 0x07);
  EXPECT_EQ(SeenAttr(shown, 3, 24), 0x0E);
  EXPECT_EQ(SeenAttr(shown, 1, 1), 0x09);
}

TEST_F(BrowseTest, FewerThanAPageLeavesBlankRowsTheBarNeverRestsOn) {
  AddNumbered(3);
  Keys({kUp, kDown, kDown});  // Up on the first record does nothing
  const int on_third = Queued();
  Key(kDown);  // over the blank rows to row 10: nothing follows, back to row 1
  const int after = Queued();
  RunDept();
  EXPECT_EQ(BarRow(1), 1);
  EXPECT_EQ(DeptOnRow(1, 1), "DEPT01");
  EXPECT_EQ(BarRow(on_third), 3);
  EXPECT_EQ(BarRow(after), 1);
  EXPECT_EQ(DeptOnRow(after, 1), "DEPT01");
  EXPECT_EQ(DeptOnRow(after, 4), "");
}

TEST_F(BrowseTest, DownAndUpAtTheEdgesScrollOneEntry) {
  AddNumbered(11);
  Keys({kEnd, kDown});
  const int scrolled = Queued();
  Key(kDown);  // the last record is on row 10 now: nothing more
  const int at_end = Queued();
  Keys({kHome, kUp});
  const int back = Queued();
  RunDept();
  EXPECT_EQ(DeptOnRow(scrolled, 1), "DEPT02");
  EXPECT_EQ(DeptOnRow(scrolled, 10), "DEPT11");
  EXPECT_EQ(Seen(scrolled, 19, 64, 13), "       $11.00");
  EXPECT_EQ(BarRow(scrolled), 10);
  EXPECT_EQ(DeptOnRow(at_end, 10), "DEPT11");
  EXPECT_EQ(BarRow(at_end), 10);
  EXPECT_EQ(DeptOnRow(back, 1), "DEPT01");
  EXPECT_EQ(DeptOnRow(back, 10), "DEPT10");
  EXPECT_EQ(BarRow(back), 1);
}

TEST_F(BrowseTest, PagingStopsAtTheEndsAndKeepsTheRow) {
  AddNumbered(15);
  struct Step {
    KeyCode key;
    std::string first_row;
    int bar;
  };
  const std::vector<Step> steps = {
      {kDown, "DEPT01", 2},      {kPgDn, "DEPT06", 2},  // within the last ten: the last ten
      {kPgDn, "DEPT06", 2},      {kPgUp, "DEPT01", 2},     {kPgUp, "DEPT01", 2},
      {kCtrlPgDn, "DEPT06", 10}, {kCtrlPgUp, "DEPT01", 1},
  };
  for (const Step& s : steps) Key(s.key);
  RunDept();
  for (size_t i = 0; i < steps.size(); ++i) {
    EXPECT_EQ(DeptOnRow(int(i) + 1, 1), steps[i].first_row) << i;
    EXPECT_EQ(BarRow(int(i) + 1), steps[i].bar) << i;
  }
}

TEST_F(BrowseTest, TheLocatorSearchesOnceForAWordTypedQuickly) {
  for (const char* dept : {"CAMERA", "PAPER", "PRINT", "PROPS", "STUDIO"}) AddItem({dept});
  AddNumbered(10, "X");  // after them all
  Type("pr", 1000);      // slowly: a search for P, then one for PR
  const int slow = Queued();
  Key(kCtrlPgUp);  // the first page; the locator emptied
  Key('p', 1000);
  Key('r', 100);  // quickly: no search for P, one for PR
  const int fast = Queued();
  RunDept();
  EXPECT_EQ(DeptOnRow(slow - 1, 1), "PAPER");
  EXPECT_EQ(DeptOnRow(slow, 1), "PRINT");
  EXPECT_EQ(Seen(slow, 20, 22, 10), "pr        ");
  EXPECT_EQ(BarRow(slow), 1);
  EXPECT_EQ(Seen(fast - 1, 20, 22, 10), "p         ");
  EXPECT_EQ(DeptOnRow(fast - 1, 1), "CAMERA");
  EXPECT_EQ(DeptOnRow(fast, 1), "PRINT");
}

TEST_F(BrowseTest, LocatorKeys) {
  for (const char* dept : {"CAMERA", "PAPER", "PRINT", "STUDIO"}) AddItem({dept});
  AddNumbered(12, "X");
  Type("prinxxxxxxx", 10);  // the eleventh character is ignored
  const int eleven = Queued();
  Keys({kBackspace, kBackspace, kBackspace, kBackspace, kBackspace, kBackspace});
  const int shortened = Queued();  // "prin" again: searched again
  Key(kPgUp);                      // empties the locator
  const int emptied = Queued();
  Type("zz", 1000);
  const int beyond = Queued();
  RunDept();
  EXPECT_EQ(Seen(eleven, 20, 22, 10), "prinxxxxxx");
  EXPECT_EQ(DeptOnRow(eleven, 1), "STUDIO");  // beyond PRINXXXXXX: the last page
  EXPECT_EQ(Seen(shortened, 20, 22, 10), "prin      ");
  EXPECT_EQ(DeptOnRow(shortened, 1), "PRINT");
  EXPECT_EQ(Seen(emptied, 20, 22, 10), std::string(10, ' '));
  // Beyond the last department: the last page, the last record selected.
  EXPECT_EQ(DeptOnRow(beyond, 1), "X03");
  EXPECT_EQ(DeptOnRow(beyond, 10), "X12");
  EXPECT_EQ(BarRow(beyond), 10);
}

TEST_F(BrowseTest, PresentValueFollowsChangesAndDeletes) {
  SetInsertMode(true);
  AddItem({"CAMERA", "", "", 10000});
  AddItem({"LIGHTING", "", "", 25050});
  AddItem({"STUDIO", "", "", 100000});
  const int opened = Queued();
  // Change the cost of LIGHTING to 300.00.
  Keys({kDown, kEnter, kEnter, kEnter, kEnter, kEnter, kEnter, kEnter});
  Type("300");
  Key(kCtrlEnter);
  const int changed = Queued();
  Keys({kHome, kDel, kEnter});  // delete CAMERA
  const int deleted = Queued();
  Keys({kEnter, kEsc});  // a form left with Esc changes nothing
  const int left = Queued();
  Type("s", 1000);
  const int searched = Queued();
  RunDept();
  EXPECT_EQ(PresentValue(opened), " $1,350.50");
  EXPECT_EQ(PresentValue(changed), " $1,400.00");
  EXPECT_EQ(BarRow(changed), 2);  // on the changed record
  EXPECT_EQ(PresentValue(deleted), " $1,300.00");
  EXPECT_EQ(DeptOnRow(deleted, 1), "LIGHTING");
  EXPECT_EQ(DeptOnRow(deleted, 3), "");
  EXPECT_EQ(PresentValue(left), " $1,300.00");
  EXPECT_EQ(PresentValue(searched), " $1,300.00");
  EXPECT_EQ(Records(ITM_FILE), 2u);
}

// A record whose make and model are blanked leaves the make list but stays
// on file: its new cost still counts in the total.
TEST_F(BrowseTest, ARecordChangedOutOfTheListKeepsItsCostInTheTotal) {
  SetInsertMode(true);
  AddItem({"DEPT", "CANON", "", 10000, "", "F1"});
  AddItem({"DEPT", "NIKON", "", 25000, "", "F3"});
  const int opened = Queued();
  Keys({kEnter, kEnter, kCtrlHome, kEnter, kCtrlHome, kEnter, kEnter, kEnter, kEnter});
  Type("400");
  Key(kCtrlEnter);
  const int changed = Queued();
  Key(kEsc);
  MAKE_SHO();
  EXPECT_EQ(Seen(opened, 20, 65, 10), "   $350.00");
  EXPECT_EQ(Field(Record(1).MAKE), "");
  EXPECT_EQ(Cents(Record(1)), 40000);
  EXPECT_EQ(Trim(Seen(changed, 9, 7, 30)), "NIKON           F3");
  EXPECT_EQ(Seen(changed, 20, 65, 10), "   $650.00");
}

TEST_F(BrowseTest, RecordsAddedThroughInsShowAtOnceWithTheirCosts) {
  SetInsertMode(true);
  AddNumbered(12);
  Key(kIns);
  for (std::string_view dept : {"aaa", "zzz"}) {
    Type(dept);
    Keys({kEnter, kEnter, kEnter, kEnter, kEnter, kEnter});
    Type("5");
    Key(kCtrlEnter);
  }
  Key(kEsc);
  const int shown = Queued();
  RunDept();
  EXPECT_EQ(PresentValue(shown), "    $88.00");
  // The page is at the last one added.
  EXPECT_EQ(DeptOnRow(shown, 10), "ZZZ");
  EXPECT_EQ(BarRow(shown), 10);
}

TEST_F(BrowseTest, TheMakeListShowsElevenRowsByMakeAndModel) {
  for (int i = 12; i >= 1; --i) {
    const std::string n = (i < 10 ? "0" : "") + std::to_string(i);
    AddItem({"DEPT", "MAKE" + std::string(i % 2 ? "A" : "B"), "", 100, "", "M" + n});
  }
  const int shown = Queued();
  Key('m');
  Type("akeb");
  const int found = Queued();
  Key(kEsc);
  MAKE_SHO();
  EXPECT_EQ(Seen(shown, 3, 21, 46), "Photography Equipment Records Listed By \"MAKE\"");
  EXPECT_EQ(Trim(Seen(shown, 9, 7, 30)), "MAKEA           M01");
  EXPECT_EQ(Trim(Seen(shown, 19, 7, 30)), "MAKEB           M10");
  EXPECT_EQ(Seen(shown, 20, 65, 10), "    $12.00");
  EXPECT_EQ(SeenAttr(shown, 9, 30), 0x03);
  // MAKEB's first model: the last six records, shown on the last page.
  EXPECT_EQ(Trim(Seen(found, 9, 7, 30)), "MAKEA           M03");
  EXPECT_EQ(SeenAttr(found, 14, 30), 0x03);
  EXPECT_EQ(Trim(Seen(found, 14, 7, 30)), "MAKEB           M02");
}

TEST_F(BrowseTest, TheVendorListPagesTwoEntriesOfFiveLines) {
  AddItem({"DEPT", "NIKON", "", 100, "ADORAMA"});
  AddItem({"DEPT", "CANON", "", 200, "B&H PHOTO"});
  AddItem({"DEPT", "LEICA", "", 300, "KEH CAMERA"});
  const int shown = Queued();
  Key(kDown);
  Key(kPgDn);
  const int paged = Queued();
  Keys({kUp, kUp});  // the top entry: back by one entry
  const int up = Queued();
  Key(kEsc);
  SHO_VENDER();
  EXPECT_EQ(Trim(Seen(shown, 8, 10, 30)), "ADORAMA");
  EXPECT_EQ(Trim(Seen(shown, 10, 10, 21)), "Make :NIKON");
  EXPECT_EQ(Seen(shown, 12, 16, 13), "        $1.00");
  EXPECT_EQ(Trim(Seen(shown, 13, 10, 30)), "B&H PHOTO");
  EXPECT_EQ(SeenAttr(shown, 8, 40), 0x30);
  EXPECT_EQ(SeenAttr(shown, 13, 40), 0x03);
  EXPECT_EQ(Trim(Seen(paged, 8, 10, 30)), "B&H PHOTO");
  EXPECT_EQ(Trim(Seen(paged, 13, 10, 30)), "KEH CAMERA");
  EXPECT_EQ(SeenAttr(paged, 13, 40), 0x30);  // the selector stays on the second entry
  EXPECT_EQ(Trim(Seen(up, 8, 10, 30)), "ADORAMA");
  EXPECT_EQ(Trim(Seen(up, 13, 10, 30)), "B&H PHOTO");
}

TEST_F(BrowseTest, CtrlBreakStopsAFindWhichThenSaysSoAndKeepsTheBar) {
  AddNumbered(3);
  Key(kDown);
  Key(F(3));
  Type("ITEM 03");
  Key(kEnter);
  keys_.Break(0);  // while the file is searched
  const int prompt = Queued();
  Key(kEnter);  // the stop prompt: go on
  const int stopped = Queued();
  Key(kEsc);
  const int back = Queued();
  RunDept();
  EXPECT_NE(Seen(prompt, 13, 18, 46).find("'Ctrl-Break'"), std::string::npos);
  EXPECT_EQ(Seen(stopped, 20, 6, 13), "Find: ITEM 03");
  EXPECT_EQ(Seen(stopped, 20, 43, 7), "Stopped");
  EXPECT_EQ(BarRow(back), 2);
  EXPECT_FALSE(BreakPending());
}

}  // namespace
}  // namespace lenslog
