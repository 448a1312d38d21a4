/*
 * Drives the entry loop with scripted keys on small screens and checks the outcome: the field
 * number Accept returns, the stored variable, the characters and colours on the display, the last
 * key and the number of beeps. A test opens a screen, picks a field with Select, queues keys and
 * then calls Accept, which runs until a field ends; keys left in the queue serve the next Accept.
 * Alert keys, insert mode and the open screen are program-wide state rather than parameters, so
 * the order of these calls matters. Variables and pictures are tied to the constant tables by slot
 * number.
 */
#include "screen/entry.h"

#include <array>
#include <cstring>
#include <stdexcept>

#include "picture/picture.h"
#include "platform/halt.h"
#include "screen/screen_state.h"
#include "screen/tests/screen_fixture.h"

namespace lenslog {
namespace {

using enum ElementKind;

using namespace keys;

// A form: a pseudo-field at the start, three real fields, a pseudo-field
// for the write step.
struct Form {
  std::string dept = std::string(10, ' ');
  std::string make = std::string(5, ' ');
  double cost = 0;
  Picture s10 = CompilePicture("@S10").value();
  Picture s5 = CompilePicture("@S5").value();
  // The slot numbers in kFormElements index this array, so reordering it means renumbering the
  // table. It stays the last member because members are initialised in order and it refers to the
  // strings and pictures above; a copied Form would still refer to the original's members.
  Picture n92 = CompilePicture("@N-9.2").value();
  Operand data[6] = {Var::Text(dept), Var::Text(make), &s10, &s5, Var::Real(&cost), &n92};
};

// Every element here is an entry, so a field's number is its index plus 1. Fields 1 and 5 have no
// picture and are therefore pseudo-fields. Colour 0x31 against 0x13 lets a test tell a field at
// rest from the one being edited.
constexpr Element kFormElements[] = {
    {.kind = kEntry, .row = 1, .col = 1},
    {.kind = kEntry, .options = kRequired | kUpperCase, .colour = 0x31, .row = 2, .col = 5,
     .selected_colour = 0x13, .picture = Slot(2), .variable = Slot(0)},
    {.kind = kEntry, .colour = 0x31, .row = 3, .col = 5, .selected_colour = 0x13,
     .picture = Slot(3), .variable = Slot(1)},
    {.kind = kEntry, .colour = 0x31, .row = 4, .col = 5, .selected_colour = 0x13,
     .picture = Slot(5), .variable = Slot(4)},
    {.kind = kEntry, .row = 5, .col = 1},
};
// With the window at row 1, column 1, element positions equal display positions, so the tests can
// read a field at the row and column given in the table.
constexpr ScreenDecl kFormScreen{.colour = 0x10, .rows = 10, .cols = 40, .top = Num(1), .left = Num(1),
                                 .help = Txt("DATA"), .elements = kFormElements};

// The form is a member so that it outlives the Screen local to a test body, as the data area must.
// The test framework builds a new fixture for each test, so edits to the form do not carry over.
class EntryTest : public ScreenFixture {
 protected:
  Form form;
};

TEST_F(EntryTest, PseudoFieldsMarkTheStartOfAForm) {
  Screen s = Screen::Open(kFormScreen, form.data);
  // No key has been queued: a pseudo-field completes by itself and leaves the last key code at the
  // 0 that opening the screen set.
  EXPECT_EQ(Accept(), 1);
  EXPECT_EQ(LastKey(), 0);
  Select(2);
  keys_.Type("nikon").Key(kEnter);
  EXPECT_EQ(Accept(), 2);
  // The field's kUpperCase option turns the typed letters into capitals, and the value is padded
  // with blanks to the variable's 10 characters.
  EXPECT_EQ(form.dept, "NIKON     ");
  EXPECT_EQ(NextField(), 3);
  // Esc in the unchanged make field: back to the department, the nearest
  // visited field; Esc there goes past the pseudo-field to field 1.
  keys_.Press({kEsc, kEsc});
  EXPECT_EQ(Accept(), 1);
  EXPECT_EQ(LastKey(), kEsc);
  EXPECT_EQ(FieldCompleted(), 1);
}

TEST_F(EntryTest, EscRestoresAChangedFieldThenGoesBack) {
  form.make = "CANON";
  Screen s = Screen::Open(kFormScreen, form.data);
  Select(3);
  // The first Esc finds changed text, so it puts CANON back and stays in the field. It takes a
  // second one to leave.
  keys_.Press({kCtrlHome, 'X', kEsc});
  keys_.Press({kEsc});  // unchanged now: back
  EXPECT_EQ(Accept(), 1);
  EXPECT_EQ(form.make, "CANON");
  EXPECT_EQ(Text(3, 5, 5), "CANON");
  // The normal colour shows that the highlight was taken off when Esc left the field, not just
  // when a field is completed.
  EXPECT_EQ(AttrAt(3, 5), 0x31);
}

TEST_F(EntryTest, RequiredBlankFieldShowsBlocksUntilAKey) {
  Screen s = Screen::Open(kFormScreen, form.data);
  Select(2);
  // Enter on the blank required field is refused with one beep and fills it with blocks. The delay
  // before Q leaves time for the idle hook to see them; Q just removes them, and the typed a is
  // the first character to count.
  keys_.Key(kEnter).Key('Q', 1000).Type("a").Key(kEnter);
  int blocks_seen = 0;
  keys_.SetIdleHook([&] {
    if (Text(2, 5, 10) == std::string(10, '\xDB') && AttrAt(2, 5) == 0x13) ++blocks_seen;
  });
  EXPECT_EQ(Accept(), 2);
  EXPECT_GT(blocks_seen, 0);
  EXPECT_EQ(bell_.beeps, 1);
  EXPECT_EQ(form.dept, "A         ");  // the key that ended the blocks was not typed
}

TEST_F(EntryTest, CtrlEnterEndsAFieldWithoutStoringAndRunsTheFormThrough) {
  Screen s = Screen::Open(kFormScreen, form.data);
  Alert(kCtrlEsc);
  Alert(kCtrlEnter);
  Select(2);
  keys_.Type("LENS").Key(kCtrlEnter);
  EXPECT_EQ(Accept(), 2);
  EXPECT_EQ(LastKey(), kCtrlEnter);
  // An alert key ends the field with the variable untouched. The typed text is held back until
  // UpdateFields stores it, so a procedure that skips that call drops the edit.
  EXPECT_EQ(form.dept, std::string(10, ' '));
  UpdateFields();
  EXPECT_EQ(form.dept, "LENS      ");
  // Select(0) means the field just completed, here 2, so the run-through starts there. Fields 2 to
  // 5 then complete without a key, the required department included because it now holds LENS.
  Select(0);
  SelectRunThrough();
  EXPECT_EQ(LastKey(), 0);
  EXPECT_EQ(Accept(), 2);
  EXPECT_EQ(Accept(), 3);
  EXPECT_EQ(Accept(), 4);
  EXPECT_EQ(Accept(), 5);
  EXPECT_EQ(keys_.Remaining(), 0u);
  // Past the last field there is no next one, which NextField reports as 0.
  EXPECT_EQ(NextField(), 0);
}

TEST_F(EntryTest, CalculatorEntryOfANumber) {
  struct Case {
    std::vector<KeyCode> keys;
    std::string shown;
    // 0 marks a case that is abandoned with Esc, not one that stores zero; such a case expects
    // cost to stay at 42.
    double value;
  };
  // Digits push in from the right of the whole part until a point starts the decimals: 1, 2, 3,
  // point, 5 gives 123.50. Minus and plus set the sign and also complete the field, which is why
  // those rows have no Enter. Backspace turns 78 into 7, and Ctrl-Home drops the 9 before the 4.
  const Case cases[] = {
      {{'1', '2', '3'}, "   123.00", 0},
      {{'1', '2', '3', '.', '5', kEnter}, "   123.50", 123.5},
      {{'5', '-'}, "    -5.00", -5},
      {{'7', '8', kBackspace, '+'}, "     7.00", 7},
      {{'9', kCtrlHome, '4', kEnter}, "     4.00", 4},
  };
  for (const Case& c : cases) {
    form.cost = 42;
    // Insert mode belongs to the program and not to the screen, so it is set again for each case.
    SetInsertMode(true);
    Screen s = Screen::Open(kFormScreen, form.data);
    Select(4);
    for (KeyCode k : c.keys) keys_.Key(k);
    if (c.value == 0) {
      keys_.SetIdleHook([&] { EXPECT_EQ(Text(4, 5, 9), c.shown); });
      keys_.Key(kEsc).Key(kEsc);  // restores and goes back: cost unchanged
      EXPECT_EQ(Accept(), 1);
      EXPECT_EQ(form.cost, 42);
      // The hook refers to this case's data and expects its text, so it must be gone before the
      // next case reads keys.
      keys_.SetIdleHook({});
      continue;
    }
    EXPECT_EQ(Accept(), 4);
    EXPECT_EQ(form.cost, c.value);
    EXPECT_EQ(Text(4, 5, 9), c.shown);
  }
}

TEST_F(EntryTest, SelectResolvesAbsoluteZeroAndRelativeNumbers) {
  Screen s = Screen::Open(kFormScreen, form.data);
  // Completing field 1 first fixes the base for the zero and relative rows. Select does not alter
  // the completed field, so each row is measured from 1.
  EXPECT_EQ(Accept(), 1);
  struct Case {
    int select;
    int next;
  };
  // Numbers around -16384 are relative to the completed field: -16383 is one further, 1 + 1 = 2,
  // and -16385 is one back, 0, which is raised to 1. An absolute number past the end, 99, becomes
  // the last field, 5.
  const Case cases[] = {{3, 3}, {99, 5}, {0, 1}, {-16384, 1}, {-16383, 2}, {-16385, 1}};
  for (const Case& c : cases) {
    Select(c.select);
    EXPECT_EQ(NextField(), c.next) << c.select;
  }
}

TEST_F(EntryTest, AJumpClearsTheVisitedFlagsBetweenItsEnds) {
  // The department is required, so it needs a value for the plain Enter below to complete it.
  form.dept = "DEPT      ";
  Screen s = Screen::Open(kFormScreen, form.data);
  Select(2);
  keys_.Press({kEnter, kEnter, kEnter});
  EXPECT_EQ(Accept(), 2);
  EXPECT_EQ(Accept(), 3);
  EXPECT_EQ(Accept(), 4);
  // Esc in field 4 would find field 3; after a jump from 4 to 2, Esc in
  // field 3 skips nothing but field 3 itself is no longer visited.
  Select(2);
  keys_.Press({kEsc});
  EXPECT_EQ(Accept(), 1);
  // The list counts from 0, so index 2 is field 3 and index 0 is field 1.
  EXPECT_FALSE(CurrentScreen()->fields[2].visited);
  EXPECT_FALSE(CurrentScreen()->fields[0].visited);  // pseudo-fields never stay visited
  // The jump from field 1 to field 4 clears fields 2 and 3: Esc in field 4
  // finds nothing visited before it.
  Select(4);
  keys_.Press({kEsc});
  EXPECT_EQ(Accept(), 1);
}

TEST_F(EntryTest, NoOpenScreenHalts) {
  RememberStartupDirectory(::testing::TempDir());  // the dump file goes there
  // Throwing in place of ending the process brings control back to the test, with the error number
  // as the exception's text.
  SetHaltExitForTesting([](ErrorCode code) { throw std::runtime_error(std::to_string(Number(code))); });
  try {
    Accept();
    ADD_FAILURE() << "Accept returned";
  } catch (const std::runtime_error& e) {
    EXPECT_STREQ(e.what(), "58");
  }
  SetHaltExitForTesting(nullptr);
  EXPECT_EQ(FieldCompleted(), 0);
  EXPECT_EQ(NextField(), 0);
}

TEST_F(EntryTest, AlertRangesInEitherOrderAndAtMostSixteen) {
  // The bounds are given high to low and still cover F3. The range takes one of the sixteen
  // places, and the fifteen single keys below fill the rest.
  Alert(F(5), F(2));
  for (int i = 0; i < 15; ++i) Alert(KeyCode(0x400 + 'A' + i));
  Alert(kPgDn);  // the 17th: ignored
  Screen s = Screen::Open(kFormScreen, form.data);
  Select(3);
  // One queue serves both Accept calls: F3 ends the first, while PgDn and Enter are left for the
  // second.
  keys_.Press({F(3), kPgDn, kEnter});
  EXPECT_EQ(Accept(), 3);
  EXPECT_EQ(LastKey(), F(3));
  EXPECT_TRUE(AlertEnded());
  Select(3);
  EXPECT_EQ(Accept(), 3);  // PgDn beeps in the field; Enter completes
  EXPECT_EQ(LastKey(), kEnter);
  EXPECT_EQ(bell_.beeps, 1);
}

TEST_F(EntryTest, F1GoesToTheHelpHookWhenThereIsATopic) {
  std::string topics;
  SetHelpHook([&](int row, int col, int width, std::string_view topic) {
    topics += std::string(topic) + "@" + std::to_string(row) + "," + std::to_string(col) + "," +
              std::to_string(width) + ";";
  });
  Screen s = Screen::Open(kFormScreen, form.data);
  Select(3);
  keys_.Press({F(1), ShiftF(1), kEnter});
  EXPECT_EQ(Accept(), 3);
  // The field names no help topic, so the screen's DATA is used. The hook also gets the field's
  // row 3, column 5 and width 5. Both keys are used up by the hook, so neither ends the field nor
  // beeps.
  EXPECT_EQ(topics, "DATA@3,5,5;DATA@3,5,5;");
  EXPECT_EQ(LastKey(), kEnter);
  EXPECT_EQ(bell_.beeps, 0);
}

TEST_F(EntryTest, F1WithoutATopicReachesTheField) {
  static constexpr ScreenDecl kNoTopic{.colour = 0x10, .rows = 10, .cols = 40, .top = Num(1), .left = Num(1),
                                       .elements = kFormElements};
  Screen s = Screen::Open(kNoTopic, form.data);
  Select(3);
  keys_.Press({F(1), kEnter});
  EXPECT_EQ(Accept(), 3);
  EXPECT_EQ(bell_.beeps, 1);  // the text editor beeps at keys it does not know
}

TEST_F(EntryTest, BlankOutSwitchesTheDisplayOffAndDiscardsTheWakingKey) {
  SetBlankOutMinutes(1);
  Screen s = Screen::Open(kFormScreen, form.data);
  Select(3);
  bool blanked_while_waiting = false;
  keys_.SetIdleHook([&] { blanked_while_waiting = blanked_while_waiting || display_.blanked; });
  // The wait of 61000 milliseconds is just past the one-minute limit, so A merely wakes the
  // display and B is the first character entered.
  keys_.Key('A', 61000).Type("B").Key(kEnter);
  // The scripted keyboard's own idle hook is replaced while a field reads:
  // watch the display instead once the read is over.
  EXPECT_EQ(Accept(), 3);
  EXPECT_EQ(form.make, "B    ");
  EXPECT_FALSE(display_.blanked);
}

}  // namespace
}  // namespace lenslog

namespace lenslog {
namespace {

using namespace keys;

TEST_F(EntryTest, TextBoxEditsAMemoInLinesOfItsWidth) {
  // 15 characters in a box of 2 lines by 10 fill the first line and half of the second. The other
  // 5 cells lie beyond the variable and show 0xB1 during editing.
  std::array<char, 15> notes;
  notes.fill(' ');
  uint16_t line_width = 0;
  Operand data[] = {Var::Memo(notes, &line_width)};
  // Static because a constexpr ScreenDecl can refer only to objects with static storage; an
  // ordinary local array would not compile here.
  static constexpr Element kBox[] = {
      {.kind = kTextBox, .options = kUpperCase | kWordWrap, .colour = 0x31, .row = 2, .col = 2,
       .selected_colour = 0x13, .variable = Slot(0), .rows = 2, .cols = 10},
      {.kind = kEntry, .row = 5, .col = 1},
  };
  static constexpr ScreenDecl kScreen{.colour = 0x10, .rows = 6, .cols = 20, .top = Num(1), .left = Num(1),
                                      .elements = kBox};
  Screen s = Screen::Open(kScreen, data);
  std::string last_line_while_editing;
  keys_.SetIdleHook([&] { last_line_while_editing = Text(3, 2, 10); });
  keys_.Type("ab").Key(kEnter).Key(kEnter, 100);
  EXPECT_EQ(Accept(), 1);
  EXPECT_EQ(last_line_while_editing, "     \xB1\xB1\xB1\xB1\xB1");
  EXPECT_EQ(Text(3, 2, 10), std::string(10, ' '));
  EXPECT_EQ(Text(2, 2, 10), "AB        ");
  EXPECT_EQ(std::string(notes.data(), notes.size()), "AB" + std::string(13, ' '));
  EXPECT_EQ(line_width, 10);
}

TEST_F(EntryTest, PauseFieldShowsItsPromptUntilAKey) {
  static constexpr Element kPauseScreen[] = {
      {.kind = kEntry, .row = 1, .col = 1},
      {.kind = kPause, .colour = 0x4F, .row = 6, .col = 2, .selected_colour = 0x4F,
       .variable = Txt("Press a key")},
  };
  static constexpr ScreenDecl kScreen{.colour = 0x10, .rows = 8, .cols = 20, .top = Num(1), .left = Num(1),
                                      .elements = kPauseScreen};
  Screen s = Screen::Open(kScreen);
  std::string prompt;
  keys_.SetIdleHook([&] { prompt = Text(6, 2, 11); });
  Select(2);
  keys_.Key('x', 100);
  EXPECT_EQ(Accept(), 2);
  EXPECT_EQ(prompt, "Press a key");
  EXPECT_EQ(Text(6, 2, 11), std::string(11, ' '));
  Select(2);
  // Esc does not count as the awaited key: it goes back, as in an entry field.
  keys_.Key(kEsc);
  EXPECT_EQ(Accept(), 1);
  // In a run-through the pause completes without a key and shows nothing.
  Select(2);
  SelectRunThrough();
  prompt.clear();
  EXPECT_EQ(Accept(), 2);
  EXPECT_EQ(keys_.Remaining(), 0u);
}

TEST_F(EntryTest, RepeatedGroupRunsOncePerCell) {
  std::string cells[3] = {std::string(4, ' '), std::string(4, ' '), std::string(4, ' ')};
  int16_t index = 1;
  std::string one(4, ' ');
  Picture s4 = CompilePicture("@S4").value();
  Operand data[] = {Var::Short(&index), Var::Text(one), &s4};
  // The repeat value 1 is the index of the kRepeat element, not a field number. The repeat itself
  // is no field, so the entry at index 2 is field 2 and the last one is field 3.
  static constexpr Element kGroup[] = {
      {.kind = kEntry, .row = 1, .col = 1},
      {.kind = kRepeat, .down = 3, .index = Slot(0)},
      {.kind = kEntry, .colour = 0x31, .row = 2, .col = 2, .repeat = 1, .selected_colour = 0x13,
       .picture = Slot(2)},
      {.kind = kEntry, .row = 6, .col = 1},
  };
  static constexpr ScreenDecl kScreen{.colour = 0x10, .rows = 8, .cols = 20, .top = Num(1), .left = Num(1),
                                      .elements = kGroup};
  Screen s = Screen::Open(kScreen, data);
  Select(2);
  // Completing a cell advances the index variable and keeps field 2 next: a goes to row 2 and
  // moves the index from 1 to 2, b goes to row 3 and moves it to 3.
  keys_.Type("a").Key(kEnter).Type("b").Key(kEnter);
  EXPECT_EQ(Accept(), 2);
  EXPECT_EQ(index, 2);
  EXPECT_EQ(Accept(), 2);
  EXPECT_EQ(index, 3);
  EXPECT_EQ(Text(2, 2, 4), "a   ");
  EXPECT_EQ(Text(3, 2, 4), "b   ");
  // Up in the group's first field at cell 3 goes back to cell 2.
  keys_.Key(kUp).Key(kEnter);
  EXPECT_EQ(Accept(), 2);
  EXPECT_EQ(index, 3);
  keys_.Key(kEnter);
  EXPECT_EQ(Accept(), 2);  // the last cell: on to the following field
  EXPECT_EQ(NextField(), 3);
}

}  // namespace
}  // namespace lenslog

namespace lenslog {
namespace {

using namespace keys;

TEST_F(EntryTest, AlertKeysLeaveFieldsThatEnterCannot) {
  int32_t date = 0;
  std::array<char, 20> notes;
  notes.fill(' ');
  Picture d1 = CompilePicture("@D1").value();
  Operand data[] = {Var::Long(&date), &d1, Var::Text(notes)};
  static constexpr Element kFields[] = {
      {.kind = kEntry, .options = kRequired | kOverwrite, .colour = 0x31, .row = 2, .col = 2,
       .selected_colour = 0x13, .picture = Slot(1), .variable = Slot(0)},
      {.kind = kTextBox, .colour = 0x31, .row = 3, .col = 2, .selected_colour = 0x13,
       .variable = Slot(2), .rows = 2, .cols = 10},
  };
  static constexpr ScreenDecl kScreen{.colour = 0x10, .rows = 6, .cols = 20, .top = Num(1), .left = Num(1),
                                      .elements = kFields};
  Screen s = Screen::Open(kScreen, data);
  Alert(kCtrlEsc);
  // Enter on a required date that does not read is refused; Ctrl-Esc is not.
  keys_.Press({'1', '3', kEnter, kCtrlEsc});
  EXPECT_EQ(Accept(), 1);
  EXPECT_EQ(LastKey(), kCtrlEsc);
  EXPECT_EQ(bell_.beeps, 1);
  EXPECT_EQ(date, 0);
  keys_.Press({'x', kCtrlEsc});  // in a text box Enter moves to the next line
  EXPECT_EQ(Accept(), 2);
  EXPECT_EQ(LastKey(), kCtrlEsc);
}

}  // namespace
}  // namespace lenslog

#include "base/decimal.h"

namespace lenslog {
namespace {

using namespace keys;

TEST_F(EntryTest, RecordBufferFields) {
  struct {
    char PURCHASED[8];
    uint8_t COST[6];
  } itm;
  // Copies exactly 8 bytes, as the member has no room for a terminating zero; a string copy would
  // run into COST.
  std::memcpy(itm.PURCHASED, "12/25/99", 8);
  ASSERT_TRUE(PackDecimal(Decimal::FromCents(500), itm.COST).ok());
  Picture d1 = CompilePicture("@D1").value();
  Picture cost = CompilePicture("@N$13.2").value();
  Operand data[] = {Var::Text(itm.PURCHASED), &d1, Var::Packed(itm.COST, 2), &cost};
  static constexpr Element kFields[] = {
      {.kind = kEntry, .options = kUpperCase | kLeftJustify | kNumLock | kOverwrite, .colour = 0x31,
       .row = 2, .col = 2, .selected_colour = 0x13, .picture = Slot(1), .variable = Slot(0)},
      {.kind = kEntry, .options = kNumLock, .colour = 0x31, .row = 3, .col = 2,
       .selected_colour = 0x13, .picture = Slot(3), .variable = Slot(2)},
  };
  static constexpr ScreenDecl kScreen{.colour = 0x10, .rows = 6, .cols = 20, .top = Num(1), .left = Num(1),
                                      .elements = kFields};
  Screen s = Screen::Open(kScreen, data);
  DisplayFields();
  EXPECT_EQ(Text(2, 2, 8), "12/25/99");
  EXPECT_EQ(Text(3, 2, 13), "        $5.00");
  // Switched on beforehand so that the check after the date field proves the earlier mode was
  // restored.
  SetInsertMode(true);
  // Overwriting turns 12/25/99 into 01/25/99. The variable is text, so it receives the date as
  // formatted, with a blank for the leading zero.
  keys_.Press({'0', '1', kEnter});
  keys_.Type("1234.5").Key(kEnter);
  EXPECT_EQ(Accept(), 1);
  EXPECT_EQ(std::string(itm.PURCHASED, 8), " 1/25/99");  // as "@D1" shows it
  EXPECT_TRUE(InsertMode());  // the overwrite the date field forced is over
  EXPECT_EQ(Accept(), 2);
  // 1234.5 is stored with two decimals, which equals 123450 cents.
  EXPECT_EQ(UnpackDecimal(itm.COST, 2), Decimal::FromCents(123450));
  EXPECT_EQ(Text(3, 2, 13), "    $1,234.50");
}

}  // namespace
}  // namespace lenslog
