#include "app/equipment_form.h"

#include "app/form_message.h"
#include "app/procedures.h"
#include "app/tests/item_fixture.h"
#include "engine/format/datafile.h"
#include "engine/ops/sequence.h"

namespace lenslog {
namespace {

using namespace keys;

class FormTest : public ItemFixture {
 protected:
  // Opens the form on record n in the given mode.
  void OpenOn(uint32_t n, int16_t action) {
    ASSERT_EQ(Get(ITM_FILE, n), ErrorCode::kNone);
    ACTION = action;
    DATA_UPD();
  }
};

TEST_F(FormTest, AddModeStaysOpenForRecordAfterRecord) {
  ACTION = action::kAdd;
  for (std::string_view dept : {"camera", "lighting", "darkroom"}) {
    Type(dept);
    Key(kEnter);
    Type("nikon");
    Key(kCtrlEnter);
  }
  Key(kEsc);  // the blank fourth form: back past the department to field 1
  DATA_UPD();
  EXPECT_EQ(ACTION, action::kAdd);
  EXPECT_EQ(Records(ITM_FILE), 3u);
  EXPECT_EQ(Field(Record(2).DEPT), "LIGHTING");
  EXPECT_EQ(Field(Record(3).MAKE), "NIKON");
  EXPECT_EQ(LastFormAdditions().records, 3u);
  EXPECT_EQ(LastFormAdditions().last, 3u);
}

TEST_F(FormTest, EveryFieldReachesTheRecordAndItsNotes) {
  ACTION = action::kAdd;
  for (std::string_view text : {"studio", "hasselblad", "500cm", "sn-1", "medium format body"}) {
    Type(text);
    Key(kEnter);
  }
  Type("122599");  // a date is typed over its digit positions
  Key(kEnter);
  SetInsertMode(true);  // calculator entry: digits come in from the right
  Type("1234.5");
  Key(kEnter);
  for (std::string_view text : {"b&h photo", "sam ruiz", "420 ninth ave", "floor 2", "new york",
                                "ny", "10001", "212-444-6615"}) {
    Type(text);
    Key(kEnter);
  }
  Type("serviced in may, new film back and a strap that is long enough to wrap");
  Keys({kCtrlEnter, kEsc});
  DATA_UPD();
  const ItmRecord r = Record(1);
  EXPECT_EQ(Field(r.DEPT), "STUDIO");
  EXPECT_EQ(Field(r.DISC), "MEDIUM FORMAT BODY");
  EXPECT_EQ(std::string(r.PURCHASED, 8), "12/25/99");
  EXPECT_EQ(Cents(r), 123450);
  EXPECT_EQ(Field(r.VENDER), "B&H PHOTO");
  EXPECT_EQ(Field(r.STATE), "NY");
  EXPECT_EQ(Field(r.ZIP), "10001");  // left as typed: no upper case
  EXPECT_EQ(Field(r.PHONE), "212-444-6615");
  // The word that did not fit the 70 columns was wrapped to the next line.
  const std::string first_line =
      "SERVICED IN MAY, NEW FILM BACK AND A STRAP THAT IS LONG ENOUGH TO";
  EXPECT_EQ(Field(ITM_NOTES), first_line + std::string(70 - first_line.size(), ' ') + "WRAP");
  // The data header on disk keeps the width of the box the notes were
  // accepted in.
  ITM_FILE.Close();
  ASSERT_EQ(Open(ITM_FILE), ErrorCode::kNone);
  EXPECT_EQ(ITM_FILE.header().memo_width, 70);
}

TEST_F(FormTest, MessageLineShowsTheModeCentredInThirtyColumns) {
  const uint32_t n = AddItem({"CAMERA", "NIKON"});
  struct Case {
    int16_t action;
    std::string line;
  };
  const Case cases[] = {
      {1, "     Record will be Added     "},
      {2, "    Record will be Changed    "},
      {3, "     Press Enter to Delete    "},
  };
  for (const Case& c : cases) {
    SetMessage("previous");
    const int before = Queued();
    Key(kCtrlEsc);
    OpenOn(n, c.action);
    EXPECT_EQ(Seen(before, 1, 26, 30), c.line) << c.action;
    EXPECT_EQ(SeenAttr(before, 1, 26), 0x0E);
    EXPECT_EQ(SeenAttr(before, 1, 25), 0x00);
    EXPECT_EQ(Seen(before, 1, 24, 1), "\xCD");
  }
}

TEST_F(FormTest, CtrlEnterWritesAChangeAtOnce) {
  const uint32_t n = AddItem({"CAMERA", "NIKON", "BODY", 5000});
  Key(kEnter);
  Type("canon");
  Key(kCtrlEnter);
  OpenOn(n, 2);
  EXPECT_EQ(ACTION, 0);
  EXPECT_EQ(Pointer(ITM_FILE), n);
  EXPECT_EQ(Field(Record(n).MAKE), "CANON");
  EXPECT_EQ(Cents(Record(n)), 5000);
}

TEST_F(FormTest, CtrlEnterWithABlankDepartmentWritesNothing) {
  ACTION = action::kAdd;
  Keys({kCtrlEnter, 'q', kEsc});  // the blocks wait for a key; Esc goes back
  DATA_UPD();
  EXPECT_EQ(Records(ITM_FILE), 0u);
  EXPECT_EQ(ACTION, action::kAdd);
  EXPECT_GE(bell_.beeps, 1);
}

TEST_F(FormTest, EscLeavesAChangeUnwritten) {
  const uint32_t n = AddItem({"CAMERA", "NIKON"});
  Type("x");
  Keys({kEsc, kEsc});  // restores the field, then goes back
  OpenOn(n, 2);
  EXPECT_EQ(ACTION, action::kChange);
  EXPECT_EQ(Field(Record(n).DEPT), "CAMERA");
}

TEST_F(FormTest, OnlyEnterAndCtrlEnterConfirmADelete) {
  struct Case {
    std::initializer_list<KeyCode> keys;
    bool deleted;
    int beeps;
  };
  const Case cases[] = {
      {{kEnter}, true, 0},
      {{kCtrlEnter}, true, 0},
      {{kEsc}, false, 0},
      {{kUp, kEnter}, true, 0},         // Up waits again
      {{'y', kDown, kEnter}, true, 2},  // other keys beep
      {{kUp, 'n', kCtrlEsc}, false, 1},
  };
  for (const Case& c : cases) {
    const uint32_t n = AddItem({"CAMERA", "NIKON"});
    bell_.beeps = 0;
    Keys(c.keys);
    OpenOn(n, 3);
    EXPECT_EQ(Get(ITM_FILE, n) != ErrorCode::kNone, c.deleted) << c.keys.size();
    EXPECT_EQ(ACTION, c.deleted ? 0 : 3);
    EXPECT_EQ(bell_.beeps, c.beeps);
  }
}

// A record opened and saved without typing keeps its bytes, whatever the
// fields would make of them: lower case in upper-case fields, blanks before
// a left-justified text, a date written otherwise than the field writes it
// or not a date at all, a negative cost, a cost too large to show, notes
// with 0x00 in them.
TEST_F(FormTest, OpenAndSaveWithoutTypingKeepsTheRecordBytes) {
  struct Stored {
    const char* dept;
    const char* make;
    const char* purchased;
    int64_t cost_cents;
    std::string notes;
  };
  const Stored records[] = {
      {"camera", "  nikon", "01/05/91", -1250, "cleaned"},
      {"Studio", "hasselblad", "13/45/91", 99999999999, std::string("a\0b", 3)},
      {"DARKROOM", "", "", 0, ""},
  };
  const std::initializer_list<KeyCode> scripts[] = {
      {kCtrlEnter},
      {kEnter, kEnter, kEnter, kEnter, kEnter, kEnter, kEnter, kEnter, kCtrlEnter},
  };
  for (const Stored& stored : records) {
    for (const auto& keys : scripts) {
      Clear(ITM_FILE);
      Put(ITM.DEPT, stored.dept);
      Put(ITM.MAKE, stored.make);
      for (auto* field : {ITM.MODEL, ITM.SN, ITM.CITY}) std::memcpy(field, "fill  ", 6);
      Put(ITM.STATE, "ny");
      Put(ITM.PURCHASED, stored.purchased);
      Put(ITM_NOTES, stored.notes);
      ASSERT_TRUE(PackDecimal(Decimal::FromCents(stored.cost_cents), ITM.COST).ok());
      ASSERT_EQ(Add(ITM_FILE), ErrorCode::kNone);
      const uint32_t n = Pointer(ITM_FILE);
      const ItmRecord before = Record(n);
      const std::string notes_before = Field(ITM_NOTES);
      Keys(keys);
      OpenOn(n, 2);
      EXPECT_EQ(ACTION, 0) << stored.dept;
      const ItmRecord after = Record(n);
      EXPECT_EQ(std::memcmp(&before, &after, sizeof before), 0) << stored.dept << " " << keys.size();
      EXPECT_EQ(Field(ITM_NOTES), notes_before) << stored.dept;
    }
  }
}

// The cost shows its sign, so what the field shows reads back signed.
TEST_F(FormTest, ANegativeCostTypedIsSavedNegative) {
  const uint32_t n = AddItem({"CAMERA", "NIKON", "BODY", 5000});
  Keys({kEnter, kEnter, kEnter, kEnter, kEnter, kEnter});
  const int typed_from = Queued();
  SetInsertMode(true);
  Type("5-");
  Key(kCtrlEnter);
  OpenOn(n, 2);
  EXPECT_EQ(Cents(Record(n)), -500);
  EXPECT_EQ(Seen(typed_from + 2, 9, 61, 13), "       -$5.00");
}

}  // namespace
}  // namespace lenslog
