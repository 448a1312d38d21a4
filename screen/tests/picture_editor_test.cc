/*
 * Feeds keys straight to a picture editor, without a keyboard or a field loop, and checks the text
 * it shows, the way it leaves the field and how many keys it refuses. FeedKeys stops at the first
 * key that leaves, so any keys after that one would go unused. One test goes through single keys
 * from a table, and the other follows a required date from refusal to acceptance on one editor.
 */
#include "screen/picture_editor.h"

#include <optional>
#include <vector>

#include "screen/tests/feed_keys.h"
#include "screen/tests/screen_fixture.h"

namespace lenslog {
namespace {

using namespace keys;

class PictureEditorTest : public ScreenFixture {};

TEST_F(PictureEditorTest, KeysOfThePictureEditor) {
  // The insert flag goes to the editor's constructor and selects calculator entry; FeedKeys keeps
  // its own default of false. want_beeps is compared with the count of refused keys, not with the
  // bell.
  struct Case {
    const char* name;
    const char* picture;
    double value;
    bool insert;
    std::vector<KeyCode> keys;
    std::string want_text;
    std::optional<Leave> want_leave;
    int want_beeps;
  };
  // In "ctrl-end" the value shows as " 1,234.50"; four Rights from Home pass over the comma to the
  // 4, and the digits from there on are blanked while the point stays. In "backspace in
  // calculator" the three keys take away the 5, the point and the 2, leaving 1.
  const Case cases[] = {
      {"date typed with its separators", "@D1", 0, false, {'1', '2', '/', '2', '5', '/', '9', '9'}, "12/25/99", {}, 0},
      {"date typed as digits", "@D1", 0, false, {'1', '2', '2', '5', '9', '9'}, "12/25/99", {}, 0},
      {"a separator skips the rest of a group", "@D1", 0, false, {'1', '/', '2', '/', '9', '9'}, "1 /2 /99", {}, 0},
      {"a separator the date has no more of", "@D1", 0, false, {kEnd, '/'}, "  /  /  ", {}, 1},
      {"a character the picture does not show", "@D1", 0, false, {'x'}, "  /  /  ", {}, 1},
      {"tab and shift-tab go by groups", "@D1", 0, false, {kTab, '3', kShiftTab, kShiftTab, '4'}, "4 /3 /  ", {}, 0},
      {"calculator date", "@D1", 0, true, {'1', '2', '2', '5', '9', '9'}, "12/25/99", {}, 0},
      {"in place over a number", "@N9.2", 42, false, {kEnd, '7'}, "    42.07", {}, 0},
      {"point in place", "@N9.2", 42, false, {kHome, '.', '5'}, "    42.50", {}, 0},
      {"point past the point", "@N9.2", 42, false, {kEnd, '.'}, "    42.00", {}, 1},
      {"calculator integer digits are bounded", "@N5.2", 0, true, {'1', '2', '3'}, "12.00", {}, 1},
      {"decimals are bounded", "@N9.2", 0, true, {'.', '1', '2', '3'}, "     0.12", {}, 1},
      {"backspace in calculator", "@N9.2", 0, true, {'1', '2', '.', '5', kBackspace, kBackspace, kBackspace}, "     1.00",
       {}, 0},
      {"ctrl-end", "@N9.2", 1234.5, false, {kHome, kRight, kRight, kRight, kRight, kCtrlEnd}, " 1,23 .  ", {}, 0},
      {"automatic advance", "@N3", 0, true, {'1', '2', '3'}, "123", Leave::kForward, 0},
      {"esc restores and stays", "@N9.2", 42, true, {'9', kEsc}, "    42.00", {}, 0},
      {"esc unchanged goes back", "@N9.2", 42, true, {kEsc}, "    42.00", Leave::kBackward, 0},
      {"up restores and goes back", "@N9.2", 42, true, {'9', kUp}, "    42.00", Leave::kBackward, 0},
      {"other keys beep", "@N9.2", 42, true, {kPgUp, kDel}, "    42.00", {}, 2},
  };
  for (const Case& c : cases) {
    const Picture picture = CompilePicture(c.picture).value();
    // The name is more than a label for this one case: it turns the option on, so renaming the
    // case in the table alone would drop it.
    const uint16_t options = std::string(c.name) == "automatic advance" ? kAutoAdvance : 0;
    PictureEditor editor(picture, c.value, {1, 1, 0x07, 0x70, options}, c.insert);
    const Fed fed = FeedKeys(editor, c.keys);
    EXPECT_EQ(editor.text(), c.want_text) << c.name;
    EXPECT_EQ(fed.leave, c.want_leave) << c.name;
    EXPECT_EQ(fed.refused, c.want_beeps) << c.name;
  }
  // The editor only reports a refused key in its result; sounding the bell is left to its caller.
  EXPECT_EQ(bell_.beeps, 0);
}

TEST_F(PictureEditorTest, RequiredDateThatDoesNotReadIsRefused) {
  const Picture picture = CompilePicture("@D1").value();
  PictureEditor editor(picture, 0, {1, 1, 0x07, 0x70, kRequired}, false);
  FeedKeys(editor, {'1', '3', '4', '0'});  // month 13
  // Enter must keep the bad text for correction, stay in the field and ask for a run-through to
  // stop.
  const EditResult refused = editor.Key(kEnter);
  EXPECT_EQ(refused.leave, std::nullopt);
  EXPECT_TRUE(refused.refused);
  EXPECT_TRUE(refused.stop_run_through);
  EXPECT_EQ(editor.text(), "13/40/  ");
  // The cursor is back on the first position.
  FeedKeys(editor, {'1', '2', '2', '5', '9', '9'});
  EXPECT_EQ(editor.Key(kEnter).leave, Leave::kForward);
  EXPECT_EQ(editor.text(), "12/25/99");
  // The expected value comes from Read with the same picture, so the test does not depend on how
  // dates are numbered.
  EXPECT_EQ(editor.value(), Read(picture, "12/25/99"));
}

}  // namespace
}  // namespace lenslog
