/*
 * Compiles help sources held in strings and checks the windows or the error text that come out.
 * Valid sources also go through a help file on an in-memory file system and are read back, so the
 * tests cover the compiler together with the file's writer and reader. The loaded windows are
 * compared whole with the compiled ones and then cell by cell at chosen places, with rows and
 * columns counted from 1. Bad sources are compared with the exact message, line number included.
 */
#include "tools/helpc/help_source.h"

#include <gtest/gtest.h>

#include "platform/files.h"

namespace lenslog {
namespace {

// Every construct of the source in one file.
constexpr std::string_view kSource = R"(# the help of a test
@layout byte

@window first
size: 6 x 30
at: 3, 12
colour: 1F
title: Über
link-colour: 1E
highlight: 4E
@text
See {KEYS|the keys} or {second|more|M}.
{#4E|Warn} \{x\} \| \~ \\ ═
~{~|ab}{~ixb|c}
@end

@window SECOND
size: 3x10
frame: single
highlight: intense blink
follow: RETURN
@text
x
@end

@window KEYS
size: 2 x 4
frame: none
@text
ab
cd
@end
)";

// The window as the help file gives it back.
struct Loaded {
  uint16_t signature = 0;
  std::vector<NamedHelpWindow> windows;
};

// Writes the source's windows, then reads each one at the offset its index entry gives. The names
// come from the index and the order is the index's, which the callers expect to be the order of
// the source.
Loaded ThroughTheFile(const HelpSource& source) {
  auto fs = NewMemFileSystem();
  EXPECT_TRUE(WriteHelpFile(*fs, "/LENSLG.HLP", source.signature, source.windows).ok());
  auto file = fs->Open("/LENSLG.HLP", OpenMode::kReadOnly);
  EXPECT_TRUE(file.ok());
  auto index = ReadHelpIndex(**file);
  EXPECT_TRUE(index.ok());
  Loaded out{index->signature, {}};
  for (const HelpIndexEntry& e : index->entries) {
    auto w = ReadHelpWindow(**file, index->signature, e.offset);
    EXPECT_TRUE(w.ok()) << e.name;
    out.windows.push_back({e.name, *w});
  }
  return out;
}

// Cells are stored row after row: in a window 30 wide, row 2 begins at index 30. The bytes are
// code page 437, not UTF-8, which is why the expected rows are written with escapes.
std::string RowText(const HelpWindow& w, int row) {
  std::string s;
  for (int c = 1; c <= w.width; ++c) s.push_back(char(w.cells[size_t((row - 1) * w.width + c - 1)].ch));
  return s;
}

const Cell& CellAt(const HelpWindow& w, int row, int col) { return w.cells[size_t((row - 1) * w.width + col - 1)]; }
uint8_t FlagsAt(const HelpWindow& w, int row, int col) { return w.flags[size_t((row - 1) * w.width + col - 1)]; }

TEST(HelpSource, EveryConstructSurvivesTheHelpFile) {
  const HelpCompileResult compiled = CompileHelpSource(kSource);
  ASSERT_TRUE(compiled.ok) << compiled.error;
  const Loaded loaded = ThroughTheFile(compiled.source);
  EXPECT_EQ(loaded.signature, kHelpByteCoded);
  ASSERT_EQ(loaded.windows.size(), 3u);
  // The whole comparison covers what the checks below leave out. Those checks are still needed,
  // because a mistake of the compiler would survive the file unchanged and compare equal here.
  for (size_t i = 0; i < 3; ++i) EXPECT_EQ(loaded.windows[i].window, compiled.source.windows[i].window);

  const auto& [first_name, first] = loaded.windows[0];
  // The source says "first"; names are stored in capitals and padded with blanks to eight
  // characters.
  EXPECT_EQ(first_name, "FIRST   ");
  EXPECT_TRUE(first.fixed);
  EXPECT_EQ(first.top, 3);
  EXPECT_EQ(first.left, 12);
  // The title with a blank on each side takes 6 of the 28 cells between the corners, leaving 11
  // for the line on each side. The literal is split after \x9A because the b of "ber" is a
  // hexadecimal digit and would be read as part of the escape.
  EXPECT_EQ(RowText(first, 1), "\xC9\xCD\xCD\xCD\xCD\xCD\xCD\xCD\xCD\xCD\xCD\xCD \x9A" "ber \xCD\xCD\xCD\xCD\xCD\xCD\xCD\xCD\xCD\xCD\xCD\xBB");
  EXPECT_EQ(RowText(first, 2), "\xBA See the keys or more.      \xBA");
  EXPECT_EQ(RowText(first, 3), "\xBA Warn {x} | ~ \\ \xCD           \xBA");
  EXPECT_EQ(RowText(first, 6).front(), '\xC8');
  EXPECT_EQ(CellAt(first, 2, 3).attr, 0x1F);
  EXPECT_EQ(CellAt(first, 2, 7).attr, 0x1E);  // a reference in the link colour
  EXPECT_EQ(CellAt(first, 3, 3).attr, 0x4E);
  EXPECT_EQ(CellAt(first, 3, 7).attr, 0x1F);
  // Text starts in column 3, after the frame and a blank. So ~ is column 3, "ab" columns 4 and 5,
  // "c" column 6, and column 7 is the first ordinary cell again.
  EXPECT_EQ(FlagsAt(first, 4, 3), kCellSeeThrough);
  EXPECT_EQ(CellAt(first, 4, 3).ch, ' ');
  EXPECT_EQ(FlagsAt(first, 4, 4), kCellSeeThrough);
  EXPECT_EQ(FlagsAt(first, 4, 6), kCellSeeThrough | kFlagIntense | kFlagExchange | kFlagBlink);
  EXPECT_EQ(FlagsAt(first, 4, 7), 0);
  ASSERT_EQ(first.refs.size(), 2u);
  EXPECT_FALSE(first.short_ref);
  // "See " fills columns 3 to 6, so the first reference starts at 7 and is 8 long; " or " fills 15
  // to 18 and the second starts at 19. A blank in place of the letter means that the source gave
  // none.
  EXPECT_EQ(first.refs[0], (HelpRef{2, 7, 8, 0x4E, kRefUseHighlight, ' ', "KEYS    "}));
  EXPECT_EQ(first.refs[1], (HelpRef{2, 19, 4, 0x4E, kRefUseHighlight, 'M', "SECOND  "}));

  const HelpWindow& second = loaded.windows[1].window;
  EXPECT_FALSE(second.fixed);
  EXPECT_EQ(RowText(second, 1), "\xDA\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xBF");
  EXPECT_EQ(RowText(second, 2), "\xB3 x      \xB3");
  EXPECT_TRUE(second.short_ref);
  ASSERT_EQ(second.refs.size(), 1u);
  EXPECT_EQ(second.refs[0].target, "RETURN  ");

  const HelpWindow& keys = loaded.windows[2].window;
  EXPECT_EQ(RowText(keys, 1), "ab  ");
  EXPECT_EQ(RowText(keys, 2), "cd  ");
  EXPECT_EQ(CellAt(keys, 1, 1).attr, 0x1F);
}

TEST(HelpSource, PairLayoutIsKeptAndRefusesSeeThroughCells) {
  const std::string window = "@window A\nsize: 3 x 10\n@text\nhi{A|x}\n@end\n";
  const HelpCompileResult pair = CompileHelpSource("@layout pair\n" + window);
  ASSERT_TRUE(pair.ok) << pair.error;
  const Loaded loaded = ThroughTheFile(pair.source);
  EXPECT_EQ(loaded.signature, kHelpPairCoded);
  ASSERT_EQ(loaded.windows.size(), 1u);
  EXPECT_EQ(loaded.windows[0].window, pair.source.windows[0].window);
  // The source sets no highlight, so the reference carries the exchange of colours alone, without
  // kRefUseHighlight.
  EXPECT_EQ(loaded.windows[0].window.refs[0].flags, kFlagExchange);  // the default highlight

  const HelpCompileResult see_through = CompileHelpSource("@layout pair\n@window A\nsize: 3 x 10\n@text\n~\n@end\n");
  EXPECT_FALSE(see_through.ok);
  EXPECT_EQ(see_through.error, "5: see-through cells need @layout byte");
}

TEST(HelpSource, MistakesAreReportedWithTheirLine) {
  const struct {
    const char* source;
    const char* error;
  } cases[] = {
      {"", "0: no window"},
      {"@window A\nsize: 26 x 10\n", "2: size must be ROWS x COLUMNS within 25 x 80"},
      {"@window A\n@text\n@end\n", "2: window A has no size"},
      {"@window A\nsize: 3 x 10\n@text\nx\n", "4: window A is not closed by @end"},
      {"@window A\nsize: 3 x 10\n@text\n0123456789\n@end\n", "4: the line is wider than the window"},
      {"@window A\nsize: 3 x 10\n@text\na\nb\n@end\n", "5: more lines than the window holds"},
      {"@window A\nsize: 3 x 10\n@text\n{B|x}\n@end\n", "1: window A refers to a missing window B"},
      {"@window A\nsize: 3 x 10\n@text\n{A|x\n@end\n", "4: { without }"},
      {"@window A\nsize: 3 x 10\n@text\n{A|x|yz}\n@end\n", "4: a reference's letter is one character"},
      {"@window A\nsize: 3 x 10\n@text\n{#4G|x}\n@end\n", "4: {#..|...} needs two hexadecimal digits"},
      {"@window A\nsize: 3 x 10\n@text\n\xE2\x82\xAC\n@end\n",
       "4: a character that code page 437 lacks, or a stray backslash"},
      {"@window A\nsize: 3 x 10\nfollow: A\n@text\n{A|x}\n@end\n",
       "1: follow and {...|...} references cannot be mixed"},
      {"@window A\nsize: 3 x 10\n@text\n@end\n@window a\nsize: 3 x 10\n@text\n@end\n", "5: a second window named a"},
      {"@window A\nsize: 3 x 10\ncolor: 1F\n", "3: unknown attribute 'color'"},
      {"@window A\nsize: 3 x 10\ntitle: a long title\n@text\n@end\n", "1: the title is wider than the window"},
      {"@window TOOLONGNAME\n", "1: @window needs a name of up to 8 characters"},
  };
  for (const auto& c : cases) {
    const HelpCompileResult r = CompileHelpSource(c.source);
    EXPECT_FALSE(r.ok) << c.source;
    EXPECT_EQ(r.error, c.error) << c.source;
  }
}

}  // namespace
}  // namespace lenslog
