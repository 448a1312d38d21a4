#include "base/cp437.h"

#include <gtest/gtest.h>

#include <string>

namespace lenslog {
namespace {

TEST(Cp437, ShowsEveryByteAsAPrintableCharacter) {
  struct Case {
    uint8_t byte;
    char32_t shown;
  };
  const Case cases[] = {
      {0x00, U' '}, {0x01, U'☺'}, {0x0F, U'☼'}, {0x1F, U'▼'}, {0x41, U'A'}, {0x7F, U'⌂'},
      {0x80, U'Ç'}, {0xB0, U'░'}, {0xC9, U'╔'}, {0xCD, U'═'}, {0xDB, U'█'}, {0xE1, U'ß'},
      {0xE6, U'µ'}, {0xEA, U'Ω'}, {0xFE, U'■'}, {0xFF, U' '},
  };
  for (const Case& c : cases) EXPECT_EQ(Cp437ToUnicode(c.byte), c.shown) << int(c.byte);
  for (int b = 0; b < 256; ++b) {
    const char32_t u = Cp437ToUnicode(uint8_t(b));
    // Rules out the control ranges 0x00 to 0x1F and 0x7F to 0x9F, which a terminal could act on
    // instead of drawing.
    EXPECT_FALSE(u < 0x20 || (u >= 0x7F && u < 0xA0)) << "control shown for " << b;
  }
}

TEST(Cp437, TypedCharactersMapBackToTheirBytes) {
  // Runs from 1 to 0xFE: the blanks shown for 0x00 and 0xFF would come back as the space byte
  // 0x20.
  for (int b = 1; b < 0xFF; ++b)
    EXPECT_EQ(UnicodeToCp437(Cp437ToUnicode(uint8_t(b))), uint8_t(b)) << b;
  struct Case {
    char32_t typed;
    std::optional<uint8_t> byte;
  };
  // Several typed characters may share a byte: Greek beta lands on the sharp s at 0xE1, and both
  // the micro sign and Greek mu on 0xE6. The no-break space is the way to reach 0xFF, and a
  // character without a counterpart gives no value.
  const Case cases[] = {
      {U'\r', 0x0D}, {U'\u00A0', 0xFF},    {U'β', 0xE1},         {U'µ', 0xE6},
      {U'μ', 0xE6},  {U'\u2126', 0xEA},    {U'∈', 0xEE},         {U'∅', 0xED},
      {U'ϕ', 0xED},  {U'€', std::nullopt}, {U'😀', std::nullopt},
  };
  for (const Case& c : cases) EXPECT_EQ(UnicodeToCp437(c.typed), c.byte) << uint32_t(c.typed);
}

TEST(Cp437, AsciiStandInsArePrintable) {
  for (int b = 0; b < 256; ++b) {
    const char a = Cp437ToAscii(uint8_t(b));
    EXPECT_TRUE(a >= 0x20 && a < 0x7F) << b;
  }
  // Single and double lines stay distinct when horizontal (- and =), but both verticals become |.
  EXPECT_EQ(std::string({Cp437ToAscii(0xC9), Cp437ToAscii(0xCD), Cp437ToAscii(0xBA),
                         Cp437ToAscii(0xC4), Cp437ToAscii(0xB3), Cp437ToAscii(0xDB)}),
            "+=|-|#");
}

TEST(Cp437, Utf8RoundTrip) {
  std::string all;
  for (int b = 1; b < 0xFF; ++b) all += char(b);
  EXPECT_EQ(Utf8ToCp437(Cp437ToUtf8(all)), all);
  EXPECT_EQ(Cp437ToUtf8("\xC9\xCD\xBB"), "╔═╗");
  // One question mark stands for each undecodable unit: the three bytes of the euro sign give one,
  // and so does the lone byte 0xFF.
  EXPECT_EQ(Utf8ToCp437("a€b\xFF"), "a?b?");
}

// The text form takes runs of printable ASCII as they stand: every byte,
// alone and between such runs, comes out as its character (0xFF as the
// no-break space), and the text goes back to its bytes.
TEST(Cp437, TextFormShowsEveryByteBetweenRunsOfAscii) {
  std::string text, expected;
  for (int b = 0; b < 256; ++b) {
    text += "ab" + std::string(1, char(b));
    expected += "ab";
    AppendUtf8(b == 0xFF ? char32_t(0x00A0) : Cp437ToUnicode(uint8_t(b)), expected);
  }
  EXPECT_EQ(Cp437TextToUtf8(text), expected);
  // Starts inside an "ab" run and joins two separately converted halves, so the result must not
  // depend on where a run is cut.
  EXPECT_EQ(Cp437TextToUtf8(text.substr(1, 40)), Cp437TextToUtf8(text.substr(1, 20)) + Cp437TextToUtf8(text.substr(21, 20)));
  std::string appended = "kept ";
  AppendCp437TextAsUtf8("\x01x", appended);
  EXPECT_EQ(appended, "kept ☺x");
  // Skips the first three bytes, "ab" and the zero byte, because zero shows as a space and would
  // return as 0x20.
  EXPECT_EQ(Utf8ToCp437(Cp437TextToUtf8(text.substr(3))), text.substr(3));
}

TEST(Cp437, DecodesUtf8StepByStep) {
  struct Case {
    std::string in;
    Utf8Step::Kind kind;
    char32_t ch;
    std::size_t length;
  };
  // Incomplete means the bytes so far could still begin a character, so more input may settle it.
  // Invalid has length 1, letting the caller resume at the next byte: after 0xC3 the "A" is still
  // decoded. That literal is split because "\xC3A" would be read as one hex escape.
  const Case cases[] = {
      {"", Utf8Step::kIncomplete, 0, 0},
      {"A", Utf8Step::kChar, U'A', 1},
      {"é!", Utf8Step::kChar, U'é', 2},
      {"═", Utf8Step::kChar, U'═', 3},
      {"😀", Utf8Step::kChar, U'😀', 4},
      {"\xE2\x95", Utf8Step::kIncomplete, 0, 0},
      {"\xF0\x9F\x98", Utf8Step::kIncomplete, 0, 0},
      {"\x80", Utf8Step::kInvalid, 0, 1},
      {"\xC0\xAF", Utf8Step::kInvalid, 0, 1},          // overlong
      {"\xE0\x80", Utf8Step::kInvalid, 0, 1},          // overlong, told early
      {"\xED\xA0\x80", Utf8Step::kInvalid, 0, 1},      // surrogate
      {"\xF4\x90\x80\x80", Utf8Step::kInvalid, 0, 1},  // past U+10FFFF
      {"\xC3"
       "A",
       Utf8Step::kInvalid, 0, 1},
  };
  for (const Case& c : cases) {
    Utf8Step s = DecodeUtf8(c.in);
    EXPECT_EQ(s.kind, c.kind) << c.in;
    if (c.kind == Utf8Step::kChar) {
      EXPECT_EQ(s.ch, c.ch) << c.in;
    }
    // An incomplete step consumes nothing meaningful to compare, so the zeros in those rows are
    // only fillers.
    if (c.kind != Utf8Step::kIncomplete) {
      EXPECT_EQ(s.length, c.length) << c.in;
    }
  }
}

}  // namespace
}  // namespace lenslog
