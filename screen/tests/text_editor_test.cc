/*
 * Feeds key sequences to the one-line TextEditor and the multi-line TextBoxEditor and compares the
 * text, the cursor and the wish to leave that result. Two tables drive the larger tests, and each
 * row builds its own editor, so no row sees what another left behind. The insert mode is handed in
 * along with the keys, because the editors only ask for it to be switched.
 */
#include "screen/text_editor.h"

#include <optional>
#include <vector>

#include "screen/editor_draw.h"
#include "screen/tests/feed_keys.h"
#include "screen/tests/screen_fixture.h"
#include "screen/text_box.h"

namespace lenslog {
namespace {

using namespace keys;

// One row of the table below: the keys go into an editor holding text, and the want fields tell
// what must come out. An empty want_leave means that no key asked to leave, and want_beeps counts
// refused keys, not sounds.
struct EditorCase {
  const char* name;
  std::string text;
  int width;
  uint16_t options;
  bool insert;
  std::vector<KeyCode> keys;
  std::string want_text;
  std::size_t want_cursor;
  std::optional<Leave> want_leave;
  int want_beeps;
};

class TextEditorTest : public ScreenFixture {};

TEST_F(TextEditorTest, EveryKeyOfTheEditor) {
  const std::string full = "ABCDEFGHIJ";
  // Seven trailing blanks give an insertion room to push into; the ten letters of full have none,
  // so inserting there is refused.
  const std::string abc = "ABC       ";
  // In "home scrolled" seven Rights bring the cursor to 7, and the window of 5 then begins at 7 -
  // 5 + 1 = 3, where the first Home stops; a second one goes to 0. Tab stops are 8 columns apart
  // here: in "shift-tab" two Tabs and two Rights lead to 18, the way back is 16, 8, 0, and the
  // fourth Shift-Tab is refused.
  const EditorCase cases[] = {
      {"overwrite", abc, 10, 0, false, {'x'}, "xBC       ", 1, {}, 0},
      {"insert", abc, 10, 0, true, {'x'}, "xABC      ", 1, {}, 0},
      {"insert into a full text", full, 10, 0, true, {'x'}, full, 0, {}, 1},
      {"typing past the end", "AB", 2, 0, false, {'x', 'y', 'z'}, "xy", 2, {}, 1},
      {"upper case", abc, 10, kUpperCase, false, {'q'}, "QBC       ", 1, {}, 0},
      {"numeric", "   ", 3, 0, false, {'x', '5', 'e'}, "5e ", 2, {}, 1},
      {"keypad and shift-space", abc, 10, 0, false, {kKeypadPlus, kKeypadMinus, kShiftSpace}, "+-        ", 3, {}, 0},
      {"backspace at the start", abc, 10, 0, false, {kBackspace}, abc, 0, {}, 0},
      {"backspace insert", abc, 10, 0, true, {kRight, kRight, kBackspace}, "AC        ", 1, {}, 0},
      {"backspace overwrite", abc, 10, 0, false, {kRight, kRight, kBackspace}, "A C       ", 1, {}, 0},
      {"del", abc, 10, 0, false, {kDel}, "BC        ", 0, {}, 0},
      {"del at the end", "AB", 2, 0, false, {kRight, kRight, kDel}, "AB", 2, {}, 1},
      {"keypad star", abc, 10, 0, false, {kRight, kKeypadStar}, "A BC      ", 1, {}, 0},
      {"keypad star in a full text", full, 10, 0, false, {kKeypadStar}, full, 0, {}, 1},
      {"left at the start", abc, 10, 0, false, {kLeft}, abc, 0, {}, 1},
      {"right at the end", "AB", 2, 0, false, {kRight, kRight, kRight}, "AB", 2, {}, 1},
      {"right with automatic advance", "AB", 2, kAutoAdvance, false, {kRight, kRight}, "AB", 2, Leave::kForward, 0},
      {"typing with automatic advance", "AB", 2, kAutoAdvance, false, {'x', 'y'}, "xy", 2, Leave::kForward, 0},
      {"tab", std::string(20, ' '), 20, 0, false, {kTab, kTab}, std::string(20, ' '), 16, {}, 0},
      {"tab to the end", std::string(12, ' '), 12, 0, false, {kTab, kTab, kTab}, std::string(12, ' '), 12, {}, 1},
      {"tab with automatic advance", std::string(12, ' '), 12, kAutoAdvance, false, {kTab, kTab}, std::string(12, ' '),
       8, Leave::kForward, 0},
      {"shift-tab", std::string(20, ' '), 20, 0, false, {kEnd, kTab, kTab, kRight, kRight, kShiftTab, kShiftTab, kShiftTab, kShiftTab},
       std::string(20, ' '), 0, {}, 1},
      {"home scrolled", "ABCDEFGHIJKL", 5, 0, false, {kRight, kRight, kRight, kRight, kRight, kRight, kRight, kHome},
       "ABCDEFGHIJKL", 3, {}, 0},
      {"home twice", "ABCDEFGHIJKL", 5, 0, false, {kRight, kRight, kRight, kRight, kRight, kRight, kRight, kHome, kHome},
       "ABCDEFGHIJKL", 0, {}, 0},
      {"end", abc, 10, 0, false, {kEnd}, abc, 3, {}, 0},
      {"end beyond the window", "ABCDEFGH  ", 5, 0, false, {kEnd}, "ABCDEFGH  ", 4, {}, 0},
      {"end twice beyond the window", "ABCDEFGH  ", 5, 0, false, {kEnd, kEnd}, "ABCDEFGH  ", 8, {}, 0},
      {"ctrl-home", abc, 10, 0, false, {kRight, kCtrlHome}, std::string(10, ' '), 0, {}, 0},
      {"ctrl-end", abc, 10, 0, false, {kRight, kCtrlEnd}, "A         ", 1, {}, 0},
      {"ctrl-right", "AB CD EF", 8, 0, false, {kCtrlRight, kCtrlRight}, "AB CD EF", 6, {}, 0},
      {"ctrl-left", "AB CD EF", 8, 0, false, {kEnd, kCtrlLeft, kCtrlLeft}, "AB CD EF", 3, {}, 0},
      {"ctrl-backslash", "ab", 2, 0, false, {Ctrl('\\'), Ctrl('\\')}, "AB", 2, {}, 0},
      {"ctrl-backslash in an upper-case field", "ab", 2, kUpperCase, false, {Ctrl('\\')}, "ab", 0, {}, 1},
      {"enter", abc, 10, 0, false, {'x', kEnter}, "xBC       ", 1, Leave::kForward, 0},
      {"down", abc, 10, 0, false, {kDown}, abc, 0, Leave::kForward, 0},
      {"esc unchanged", abc, 10, 0, false, {kEsc}, abc, 0, Leave::kBackward, 0},
      {"esc changed", abc, 10, 0, false, {'x', kEsc}, abc, 0, {}, 0},
      {"up", abc, 10, 0, false, {'x', kUp}, abc, 1, Leave::kBackward, 0},
      {"other keys", abc, 10, 0, false, {kPgUp, F(7)}, abc, 0, {}, 2},
  };
  for (const EditorCase& c : cases) {
    // The row's name is also a switch: only the one called "numeric" sets the last flag, so
    // renaming it would change what it tests. There x is refused while 5 and e are taken, which
    // gives one beep and the cursor at 2.
    TextEditor editor(c.text, {1, 1, c.width, 0x07, 0x70, c.options, std::string(c.name) == "numeric"});
    const Fed fed = FeedKeys(editor, c.keys, c.insert);
    EXPECT_EQ(editor.text(), c.want_text) << c.name;
    EXPECT_EQ(editor.cursor(), c.want_cursor) << c.name;
    EXPECT_EQ(fed.leave, c.want_leave) << c.name;
    EXPECT_EQ(fed.refused, c.want_beeps) << c.name;
  }
  // The editor leaves the beeps to its field loop.
  EXPECT_EQ(bell_.beeps, 0);
}

// Ins is expected to raise toggle_insert in both modes, which leaves the switching itself to the
// caller, here SetInsertMode.
TEST_F(TextEditorTest, InsToggles) {
  TextEditor editor("AB", {1, 1, 2, 0x07, 0x70, 0, false});
  EXPECT_TRUE(editor.Key(kIns, false).toggle_insert);
  SetInsertMode(true);
  DrawEditor(editor, true);
  EXPECT_EQ(Video().cursor().shape, CursorShape::kHalfBlock);
  EXPECT_TRUE(editor.Key(kIns, true).toggle_insert);
}

TEST_F(TextEditorTest, TextBoxKeys) {
  // Like EditorCase but with no count of refused keys, so a row such as "up on the first line"
  // shows only that text and cursor stay as they were.
  struct BoxCase {
    const char* name;
    std::string text;
    uint16_t options;
    bool insert;
    std::vector<KeyCode> keys;
    std::string want_text;
    std::size_t want_cursor;
    std::optional<Leave> want_leave;
  };
  // Boxes of 2 rows by 10 columns over a text of 25: three lines.
  const std::string blank(25, ' ');
  const std::string two_words = "ONE TWO" + std::string(18, ' ');
  // Positions count through the whole text, ten to a line, so 20 is the start of the third line.
  // In "down on the last line" the cursor goes 10, 20, 21 and back to 20; the row after it leaves
  // because its third Down finds the cursor in the first column. In "typing past the end" the
  // cursor waits at 25, where y finds no cell.
  const BoxCase cases[] = {
      {"typing", blank, 0, false, {'a', 'b'}, "ab" + std::string(23, ' '), 2, {}},
      {"upper case", blank, kUpperCase, false, {'a'}, "A" + std::string(24, ' '), 1, {}},
      {"insert", two_words, 0, true, {'X'}, "XONE TWO" + std::string(17, ' '), 1, {}},
      {"enter", blank, 0, false, {kEnter, kEnter}, blank, 20, {}},
      {"enter on the last line", blank, 0, false, {kEnter, kEnter, kEnter}, blank, 20, Leave::kForward},
      {"down on the last line", blank, 0, false, {kDown, kDown, kRight, kDown}, blank, 20, {}},
      {"down from column 1 of the last line", blank, 0, false, {kDown, kDown, kDown}, blank, 20, Leave::kForward},
      {"up on the first line", blank, 0, false, {kUp}, blank, 0, {}},
      {"tab", blank, 0, false, {kTab, kTab, kShiftTab}, blank, 10, {}},
      {"shift-tab to the line before", blank, 0, false, {kDown, kShiftTab}, blank, 0, {}},
      {"home and end", two_words, 0, false, {kEnd, kEnd, kHome}, two_words, 0, {}},
      {"end", two_words, 0, false, {kEnd}, two_words, 7, {}},
      {"end twice", two_words, 0, false, {kEnd, kEnd}, two_words, 9, {}},
      {"backspace overwrite", two_words, 0, false, {kRight, kBackspace}, " NE TWO" + std::string(18, ' '), 0, {}},
      {"backspace insert", two_words, 0, true, {kRight, kBackspace}, "NE TWO" + std::string(19, ' '), 0, {}},
      {"del", two_words, 0, false, {kDel}, "NE TWO" + std::string(19, ' '), 0, {}},
      {"keypad star", two_words, 0, false, {kKeypadStar}, " ONE TWO" + std::string(17, ' '), 0, {}},
      {"ctrl-end", two_words, 0, false, {kRight, kCtrlEnd}, "O" + std::string(24, ' '), 1, {}},
      {"ctrl-right", two_words, 0, false, {kCtrlRight}, two_words, 4, {}},
      {"pgdn and ctrl-pgup", blank, 0, false, {kRight, kPgDn, kCtrlPgUp}, blank, 1, {}},
      {"ctrl-pgdn", blank, 0, false, {kCtrlPgDn}, blank, 20, {}},
      {"right across lines", std::string(10, 'x') + std::string(15, ' '), 0, false, {kEnd, kRight}, std::string(10, 'x') + std::string(15, ' '), 10, {}},
      {"the character above", "ABC" + std::string(22, ' '), 0, false, {kDown, kShiftKeypadPlus}, "ABC       A" + std::string(14, ' '), 11, {}},
      {"typing past the end", std::string(25, 'x'), 0, false, {kCtrlPgDn, kEnd, kEnd, kRight, kRight, kRight, kRight, 'y'}, std::string(25, 'x'), 25, {}},
      {"typing past the end completes", std::string(25, 'x'), kAutoAdvance, false, {kCtrlPgDn, kEnd, kEnd, kRight, kRight, kRight, kRight, 'y'}, std::string(25, 'x'), 25, Leave::kForward},
      {"esc unchanged", blank, 0, false, {kEsc}, blank, 0, Leave::kBackward},
      {"esc changed", blank, 0, false, {'a', kEsc}, blank, 0, {}},
  };
  for (const BoxCase& c : cases) {
    // The box shows 2 of the three lines, so a move to the last line also has to scroll.
    TextBoxEditor box(c.text, {1, 1, 2, 10, 0x07, 0x70, c.options});
    const Fed fed = FeedKeys(box, c.keys, c.insert);
    EXPECT_EQ(box.text(), c.want_text) << c.name;
    EXPECT_EQ(box.cursor(), c.want_cursor) << c.name;
    EXPECT_EQ(fed.leave, c.want_leave) << c.name;
  }
}

TEST_F(TextEditorTest, WordWrapMovesTheWordAndTheCursorToTheNextLine) {
  TextBoxEditor box(std::string(30, ' '), {1, 1, 3, 10, 0x07, 0x70, kWordWrap});
  // The wrap comes with the L, which fills column 9 of the first line: WORL starts at 6, so four
  // blanks go in before it and the cursor moves from 10 to 14. The D then lands at 14 and leaves
  // the cursor at 15.
  for (char ch : std::string("HELLO WORLD")) box.Key(KeyCode(ch), false);
  EXPECT_EQ(box.text(), "HELLO     WORLD" + std::string(15, ' '));
  EXPECT_EQ(box.cursor(), 15u);
  // A word as long as a line stays split.
  TextBoxEditor long_word(std::string(30, ' '), {1, 1, 3, 10, 0x07, 0x70, kWordWrap});
  // J fills the first line, but the word began in its first column, so K and L simply go on at 10
  // and 11.
  for (char ch : std::string("ABCDEFGHIJKL")) long_word.Key(KeyCode(ch), false);
  EXPECT_EQ(long_word.text(), "ABCDEFGHIJKL" + std::string(18, ' '));
  // Wrapping never pushes characters off the end of the text.
  TextBoxEditor full(std::string(15, 'x') + " AB" + std::string(2, 'y'), {1, 1, 2, 10, 0x07, 0x70, kWordWrap});
  // Right edits nothing, yet the wrap still runs after it. The first line is ten x without a
  // blank, so its word stays, and the last line has no line after it to move a word to.
  full.Key(kRight, false);
  EXPECT_EQ(full.text(), std::string(15, 'x') + " AB" + std::string(2, 'y'));
}

}  // namespace
}  // namespace lenslog
