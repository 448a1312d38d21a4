/*
 * Tests the renderer in two ways. Random screens are sent through an in-memory terminal, and its
 * cells and cursor are compared with the video memory they came from. Fixed small changes are
 * compared byte by byte, to pin down how little is sent. The renderer remembers what it last sent,
 * so frames must reach the terminal in order and without gaps, and many tests send a first frame
 * merely to fill that memory. The last test covers the choice of options from environment values.
 */
#include "platform/renderer.h"

#include <gtest/gtest.h>
#include <vterm.h>

#include <memory>
#include <random>
#include <string>

#include "base/cp437.h"
#include "platform/display.h"

namespace lenslog {
namespace {

// A terminal in memory: the renderer's bytes go in, cells come out.
class Vterm {
 public:
  // The callbacks are set before the reset, so that properties it reports reach this object. The
  // library keeps the pointer, so a Vterm must stay where it was built. The screen belongs to vt_
  // and is not freed separately.
  Vterm() : vt_(vterm_new(kRows, kCols), &vterm_free) {
    vterm_set_utf8(vt_.get(), 1);
    screen_ = vterm_obtain_screen(vt_.get());
    vterm_screen_set_callbacks(screen_, &kCallbacks, this);
    vterm_screen_reset(screen_, 1);
  }
  void Write(const std::string& bytes) { vterm_input_write(vt_.get(), bytes.data(), bytes.size()); }
  VTermScreenCell CellAt(int row, int col) const {
    VTermScreenCell cell;
    // The video memory counts rows and columns from 1, the terminal library from 0.
    vterm_screen_get_cell(screen_, VTermPos{row - 1, col - 1}, &cell);
    return cell;
  }
  VTermPos CursorPos() const {
    VTermPos pos;
    vterm_state_get_cursorpos(vterm_obtain_state(vt_.get()), &pos);
    return pos;
  }
  bool cursor_visible = true;
  int cursor_shape = 0;

 private:
  static int SetTermProp(VTermProp prop, VTermValue* val, void* user) {
    auto* self = static_cast<Vterm*>(user);
    if (prop == VTERM_PROP_CURSORVISIBLE) self->cursor_visible = val->boolean;
    if (prop == VTERM_PROP_CURSORSHAPE) self->cursor_shape = val->number;
    return 1;
  }
  // The library finds callbacks by position, and the fourth is the one for terminal properties.
  static constexpr VTermScreenCallbacks kCallbacks = {nullptr, nullptr, nullptr, &SetTermProp,
                                                      nullptr, nullptr, nullptr, nullptr};
  std::unique_ptr<VTerm, void (*)(VTerm*)> vt_;
  VTermScreen* screen_;
};

// A cell that was erased and not written since has character 0, which looks the same as a space.
char32_t Shown(const VTermScreenCell& cell) {
  return cell.chars[0] == 0 ? U' ' : char32_t(cell.chars[0]);
}

// Every cell of the terminal equals the video memory, in character and
// colour, for the renderer's colour mode.
void ExpectSameScreen(const Vterm& term, const VideoMemory& video, ColourMode mode) {
  for (int row = 1; row <= kRows; ++row) {
    for (int col = 1; col <= kCols; ++col) {
      const Cell want = video.at(row, col);
      const VTermScreenCell got = term.CellAt(row, col);
      const std::string where = "at " + std::to_string(row) + "," + std::to_string(col);
      const uint8_t mono = MonochromeAttribute(want.attr);
      // With no foreground or background bits left, text is invisible on a monochrome display.
      // Intensity and blink are masked out, so 0x08 is hidden as well.
      const bool hidden = mode == ColourMode::kMonochrome && (mono & 0x77) == 0;
      ASSERT_EQ(Shown(got), hidden ? U' ' : Cp437ToUnicode(want.ch)) << where;
      ASSERT_EQ(got.attrs.blink != 0, (want.attr & 0x80) != 0) << where;
      // The low four bits are the foreground, the next three the background and the top one blink:
      // 0x1E is foreground 14 on background 1.
      const int fg = want.attr & 0x0F, bg = (want.attr >> 4) & 7;
      switch (mode) {
        case ColourMode::kAnsi16:
          ASSERT_TRUE(VTERM_COLOR_IS_INDEXED(&got.fg) && VTERM_COLOR_IS_INDEXED(&got.bg)) << where;
          // The two palettes number red and blue the other way round, so the low three bits are
          // mapped and the bright bit is added after: 14 is 6 + 8, and 6 maps to 3, giving 11,
          // bright yellow.
          ASSERT_EQ(got.fg.indexed.idx, AnsiColour(fg & 7) + (fg & 8)) << where;
          ASSERT_EQ(got.bg.indexed.idx, AnsiColour(bg)) << where;
          break;
        case ColourMode::kTrueColour:
          ASSERT_TRUE(VTERM_COLOR_IS_RGB(&got.fg) && VTERM_COLOR_IS_RGB(&got.bg)) << where;
          ASSERT_EQ((uint32_t(got.fg.rgb.red) << 16) | (got.fg.rgb.green << 8) | got.fg.rgb.blue,
                    kVgaPalette[std::size_t(fg)])
              << where;
          ASSERT_EQ((uint32_t(got.bg.rgb.red) << 16) | (got.bg.rgb.green << 8) | got.bg.rgb.blue,
                    kVgaPalette[std::size_t(bg)])
              << where;
          break;
        case ColourMode::kMonochrome:
          ASSERT_EQ(got.attrs.bold != 0, (mono & 0x08) != 0) << where;
          // Underline stands for foreground 1 on background 0, whatever the intensity and blink
          // bits say, and reverse for background 7.
          ASSERT_EQ(got.attrs.underline != 0, (mono & 0x77) == 0x01) << where;
          ASSERT_EQ(got.attrs.reverse != 0, (mono & 0x70) == 0x70) << where;
          break;
      }
    }
  }
}

void ExpectCursor(const Vterm& term, const Cursor& cursor) {
  EXPECT_EQ(term.cursor_visible, cursor.visible);
  // The position and shape of a hidden cursor cannot be seen, so the renderer need not keep them
  // up to date.
  if (!cursor.visible) return;
  EXPECT_EQ(term.CursorPos().row, cursor.row - 1);
  EXPECT_EQ(term.CursorPos().col, cursor.col - 1);
  EXPECT_EQ(term.cursor_shape, cursor.shape == CursorShape::kHalfBlock
                                   ? VTERM_PROP_CURSORSHAPE_BLOCK
                                   : VTERM_PROP_CURSORSHAPE_UNDERLINE);
}

// Character codes below 0x20 have pictures in the code page, and the random screens contain them.
// Sent as they are, they would act as a bell, tab or line feed, so only the escape that begins a
// sequence may appear.
void ExpectOnlyEscapeAmongControls(const std::string& bytes) {
  for (char c : bytes) {
    const uint8_t b = uint8_t(c);
    ASSERT_FALSE((b < 0x20 && b != 0x1B) || b == 0x7F) << "control byte " << int(b);
  }
}

class RendererTest : public ::testing::TestWithParam<ColourMode> {};

TEST_P(RendererTest, RandomFramesComeOutExactlyOnTheTerminal) {
  // The fixed seed gives the same numbers in each run, so a failure can be repeated.
  std::mt19937 random(1234);
  Renderer renderer({GetParam(), false});
  Vterm term;
  VideoMemory video;
  for (int frame = 0; frame < 40; ++frame) {
    // From one changed cell up to a whole new screen.
    const int changes = frame % 4 == 0 ? kRows * kCols : 1 + int(random() % 60);
    // The picks may hit a cell twice or give it the value it had, so this is an upper bound on the
    // cells that differ.
    for (int i = 0; i < changes; ++i) {
      video.at(1 + int(random() % kRows), 1 + int(random() % kCols)) = {uint8_t(random()),
                                                                        uint8_t(random())};
    }
    Cursor& cursor = video.cursor();
    cursor.row = 1 + int(random() % kRows);
    cursor.col = 1 + int(random() % kCols);
    cursor.visible = random() % 3 != 0;
    cursor.shape = random() % 2 ? CursorShape::kHalfBlock : CursorShape::kUnderline;
    const std::string bytes = renderer.Frame(video);
    ExpectOnlyEscapeAmongControls(bytes);
    term.Write(bytes);
    ExpectSameScreen(term, video, GetParam());
    ExpectCursor(term, video.cursor());
    // This proves that the renderer's own record of cells, colours and cursor was brought up to
    // date by the first call.
    EXPECT_EQ(renderer.Frame(video), "") << "a second frame of the same screen sends nothing";
  }
}

INSTANTIATE_TEST_SUITE_P(Colours, RendererTest,
                         ::testing::Values(ColourMode::kAnsi16, ColourMode::kTrueColour,
                                           ColourMode::kMonochrome));

TEST(Renderer, OneChangedCellIsOneShortRun) {
  Renderer renderer;
  VideoMemory video;
  video.cursor().visible = false;
  renderer.Frame(video);
  video.at(12, 40) = {'X', 0x1E};
  // The frame is wrapped in the synchronised update marks. Attribute 0x1E gives 93, bright yellow,
  // on 44, blue, after a 0 that clears earlier attributes.
  EXPECT_EQ(renderer.Frame(video), "\x1b[?2026h\x1b[12;40H\x1b[0;93;44mX\x1b[?2026l");
  video.at(12, 41) = {'Y', 0x1E};
  EXPECT_EQ(renderer.Frame(video),
            "\x1b[?2026h\x1b[12;41HY\x1b[?2026l");  // the colour is still set
}

TEST(Renderer, WithoutSynchronisedUpdatesFramesComeBare) {
  Renderer renderer({ColourMode::kMonochrome, false, false});
  VideoMemory video;
  video.cursor().visible = false;
  renderer.Frame(video);
  video.at(12, 40) = {'X', 0x0F};
  EXPECT_EQ(renderer.Frame(video), "\x1b[12;40H\x1b[0;1mX");
  // Attributes are reset before the clear, since many terminals fill erased cells with the current
  // background colour.
  EXPECT_EQ(renderer.Notice("small"), "\x1b[0m\x1b[H\x1b[2J\x1b[?25lsmall");
}

TEST(Renderer, TypingACharacterCostsOneRunAndNoCursorMove) {
  Renderer renderer;
  VideoMemory video;
  video.cursor() = {9, 21, true, CursorShape::kUnderline};
  renderer.Frame(video);
  video.at(9, 21).ch = 'n';
  video.cursor().col = 22;
  // Printing n at column 21 leaves the terminal's cursor at 22, just where it is wanted, so no
  // move follows.
  EXPECT_EQ(renderer.Frame(video), "\x1b[?2026h\x1b[9;21Hn\x1b[?2026l");
  video.at(9, 22).ch = 0x82;  // é: some terminals draw it wide, so the cursor is placed
  video.cursor().col = 23;
  EXPECT_EQ(renderer.Frame(video), "\x1b[?2026h\x1b[9;22H\xc3\xa9\x1b[9;23H\x1b[?2026l");
}

TEST(Renderer, CloseChangesShareOneRunAndFarOnesDoNot) {
  Renderer renderer;
  VideoMemory video;
  video.cursor().visible = false;
  renderer.Frame(video);
  video.at(3, 10).ch = 'a';
  video.at(3, 14).ch = 'b';  // three unchanged cells between: sent again
  video.at(3, 30).ch = 'c';
  // Sending the three blanks again costs 3 bytes, a new position such as ESC[3;14H costs 7. The 15
  // cells before c are dearer than a move.
  EXPECT_EQ(renderer.Frame(video), "\x1b[?2026h\x1b[3;10Ha   b\x1b[3;30Hc\x1b[?2026l");
}

TEST(Renderer, AsciiModeSendsOnlyAscii) {
  Renderer renderer({ColourMode::kAnsi16, true});
  VideoMemory video;
  // Columns 1 to 80 get codes 0x80 to 0xCF, which lie outside ASCII.
  for (int col = 1; col <= kCols; ++col) video.at(1, col).ch = uint8_t(col + 0x7F);
  video.at(2, 1).ch = 0xC9;
  video.at(2, 2).ch = 0xCD;
  video.at(2, 3).ch = 0xBB;
  const std::string bytes = renderer.Frame(video);
  for (char c : bytes) ASSERT_LT(uint8_t(c), 0x80);
  EXPECT_NE(bytes.find("+=+"), std::string::npos);
}

TEST(Renderer, InvalidateAndBlankRedrawEverything) {
  Renderer renderer;
  VideoMemory video;
  Vterm term;
  term.Write(renderer.Frame(video));
  term.Write("\x1b[2J");  // the picture lost (a resize, a suspend)
  // The terminal was cleared without the renderer knowing. Without this call the next frame would
  // send just the Q and leave the rest blank.
  renderer.Invalidate();
  video.at(5, 5).ch = 'Q';
  term.Write(renderer.Frame(video));
  ExpectSameScreen(term, video, ColourMode::kAnsi16);
  term.Write(renderer.Blank());
  EXPECT_FALSE(term.cursor_visible);
  EXPECT_EQ(Shown(term.CellAt(5, 5)), U' ');
  // Blank needs no Invalidate after it: the renderer knows that the screen is empty and draws it
  // all again.
  term.Write(renderer.Frame(video));
  ExpectSameScreen(term, video, ColourMode::kAnsi16);
  EXPECT_TRUE(term.cursor_visible);
}

TEST(Renderer, ChoosesColoursAndCharactersFromTheEnvironment) {
  struct Case {
    const char *term, *colorterm, *no_color;
    bool utf8, ascii_asked;
    RendererOptions want;
  };
  // A NO_COLOR that is not empty beats COLORTERM, and asking for ASCII beats a UTF-8 locale. Of
  // these terminals vt100 alone loses synchronised updates; xterm-mono loses just its colours.
  const Case cases[] = {
      {"xterm-256color", nullptr, nullptr, true, false, {ColourMode::kAnsi16, false}},
      {"xterm-256color", "truecolor", nullptr, true, false, {ColourMode::kTrueColour, false}},
      {"xterm-256color", "24bit", nullptr, true, false, {ColourMode::kTrueColour, false}},
      {"xterm-256color", "truecolor", "1", true, false, {ColourMode::kMonochrome, false}},
      {"xterm-256color", nullptr, "", true, false, {ColourMode::kAnsi16, false}},  // empty: unset
      {"xterm-direct", nullptr, nullptr, true, false, {ColourMode::kTrueColour, false}},
      {"vt100", nullptr, nullptr, true, false, {ColourMode::kMonochrome, false, false}},
      {"xterm-mono", nullptr, nullptr, true, false, {ColourMode::kMonochrome, false}},
      {"linux", nullptr, nullptr, false, false, {ColourMode::kAnsi16, true}},
      {"tmux-256color", nullptr, nullptr, true, true, {ColourMode::kAnsi16, true}},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(ChooseRendererOptions(c.term, c.colorterm, c.no_color, c.utf8, c.ascii_asked), c.want)
        << c.term;
  }
}

}  // namespace
}  // namespace lenslog
