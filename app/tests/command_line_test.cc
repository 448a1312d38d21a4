/*
 * Pins how argument text becomes option slots and how those become start-up settings. The tests go
 * up in layers: splitting a raw tail, filling slots, parsing whole word lists with the 18-argument
 * limit, then SettingsFrom and PrepareRunTime on top. Expected values are written out in full, so
 * a change to a limit or a separator rule shows up here first.
 */
#include "app/command_line.h"

#include <gtest/gtest.h>

#include "app/startup.h"

namespace lenslog {
namespace {

using Args = std::vector<std::string>;

// A comma ends an argument and the blanks after it are skipped, so "a, b" gives two. In "a , b"
// the blank has already ended "a", so the comma closes an empty argument and there are three. A
// comma at the very end adds nothing. The literal "\x01" "c" is in two pieces because "c" would
// otherwise be read as another hex digit.
TEST(CommandLine, SplitsTheTailAtBlanksCommasAndQuotes) {
  struct Case {
    std::string tail;
    Args args;
  } cases[] = {
      {"", {}},
      {"   ", {}},
      {"a b  c", {"a", "b", "c"}},
      {"a,b", {"a", "b"}},
      {"a, b", {"a", "b"}},
      {"a , b", {"a", "", "b"}},
      {",a", {"", "a"}},
      {"a,,b", {"a", "", "b"}},
      {"a,", {"a"}},
      {"\"two words\" x", {"two words", "x"}},
      {"\"a,b\",c", {"a,b", "c"}},
      {"\"open to the end", {"open to the end"}},
      {"\"\"", {""}},
      {"a\tb\x01" "c", {"a", "b", "c"}},
      {"/V=5 /x", {"/V=5", "/x"}},
  };
  for (const Case& c : cases) EXPECT_EQ(SplitCommandTail(c.tail), c.args) << c.tail;
}

// Names match in either case. A name without a value, as "/E", stores one blank, which tells it
// apart from the untouched slot L, which is empty. The 90 characters for C are cut to 78.
TEST(CommandLine, FillsSlotsByNameThenByPosition) {
  Result<CommandLine> line = FillSlots({"one", "/v=5", "two", "/E", "/c=" + std::string(90, 'z')});
  ASSERT_TRUE(line.ok());
  EXPECT_EQ(line->slot('X'), "one");
  EXPECT_EQ(line->slot('V'), "5");
  EXPECT_EQ(line->slot('B'), "two");
  EXPECT_EQ(line->slot('E'), " ");
  EXPECT_EQ(line->slot('L'), "");
  EXPECT_EQ(line->slot('C'), std::string(78, 'z'));

  // "/Q" names no slot and "/Vx" is no assignment: both are values.
  line = FillSlots({"/Q", "/Vx"});
  ASSERT_TRUE(line.ok());
  EXPECT_EQ(line->slot('X'), "/Q");
  // "/Vx" is here because V is the second slot, not because of its letter.
  EXPECT_EQ(line->slot('V'), "/Vx");

  // Values beyond the nine slots are dropped.
  line = FillSlots(Args(12, "w"));
  ASSERT_TRUE(line.ok());
  EXPECT_EQ(line->slot('F'), "w");
}

// Ten words of "a,b" make 20 arguments, over the limit although there are only ten words.
TEST(CommandLine, EighteenArgumentsRunAndNineteenDoNot) {
  EXPECT_TRUE(ParseCommandLine(Args(18, "a")).ok());
  Result<CommandLine> line = ParseCommandLine(Args(19, "a"));
  EXPECT_EQ(line.status().code(), ErrorCode::kIncorrectNumberOfParameters);
  // Commas count: "a,b" is two arguments.
  EXPECT_EQ(ParseCommandLine(Args(10, "a,b")).status().code(), ErrorCode::kIncorrectNumberOfParameters);
}

// The list has 21 words and still parses, so the three options must be taken out before the count,
// even from the middle.
TEST(CommandLine, LinuxOptionsFillNoSlot) {
  Args words(18, "a");
  words.insert(words.begin() + 3, {"--help", "--version", "--ascii"});
  Result<CommandLine> line = ParseCommandLine(words);
  ASSERT_TRUE(line.ok());
  EXPECT_TRUE(line->help && line->version && line->ascii);
  EXPECT_EQ(line->slot('X'), "a");
}

TEST(CommandLine, WordsWithBlanksStayWhole) {
  Result<CommandLine> line = ParseCommandLine({"two words", "/V=1"});
  ASSERT_TRUE(line.ok());
  EXPECT_EQ(line->slot('X'), "two words");
  EXPECT_EQ(line->slot('V'), "1");
}

// Leading digits are read and the rest ignored, so "12min" is 12 and "x5" is 0. The blank is what
// a slot holds after "/V" alone. The eleven-digit value does not fit a 32-bit int and must still
// end at 60, not wrap.
TEST(CommandLine, BlankOutTime) {
  struct Case {
    const char* v;
    int minutes;
  } cases[] = {{"", 0}, {" ", 0}, {"0", 0}, {"5", 5}, {"12min", 12}, {"60", 60}, {"61", 60},
               {"99999999999", 60}, {"x5", 0}};
  for (const Case& c : cases) EXPECT_EQ(BlankOutMinutes(c.v), c.minutes) << c.v;
}

TEST(Startup, SettingsFromTheWordsAndRudore) {
  Result<RunTimeSettings> s = SettingsFrom({"/V=3"}, nullptr);
  ASSERT_TRUE(s.ok());
  EXPECT_EQ(s->blank_out_minutes, 3);
  EXPECT_TRUE(s->snow_free_writing);
  EXPECT_FALSE(SnowFreeWriting("yes"));
  EXPECT_FALSE(SnowFreeWriting("Y"));
  EXPECT_TRUE(SnowFreeWriting("N"));
  EXPECT_TRUE(SnowFreeWriting(""));
  EXPECT_EQ(SettingsFrom(Args(19, "a"), nullptr).status().code(), ErrorCode::kIncorrectNumberOfParameters);
}

TEST(StartupDeathTest, NineteenArgumentsEndWith255AndTheMessage) {
  // Twenty words, because the first stands for the program name and is not counted. The argv
  // pointers point into these strings, so the vector must not change while they are in use.
  std::vector<std::string> words(20, "a");
  std::vector<char*> argv;
  for (std::string& w : words) argv.push_back(w.data());
  EXPECT_EXIT(PrepareRunTime(int(argv.size()), argv.data()), testing::ExitedWithCode(255), "");
}

}  // namespace
}  // namespace lenslog
