/*
 * Checks the command-line parser by giving it lists of words and comparing the fields it fills in,
 * then the exact message for lists it refuses. An empty string returned means the line was
 * accepted. The first test reuses one CommandLine for all its parses, so it also shows that
 * options from one line do not linger into the next. The second walks a table with a new object
 * for each case.
 */
#include "tools/lenslog_db/command_line.h"

#include <gtest/gtest.h>

namespace lenslog {
namespace {

// The words start after the program name, and the parser's message is handed back unchanged.
std::string Parse(std::vector<std::string_view> args, CommandLine& out) { return ParseCommandLine(args, out); }

// Parses are asserted rather than expected, because the field checks after a refused line would
// mean nothing.
TEST(CommandLine, ReadsEachCommandWithItsOperandsAndOptions) {
  CommandLine c;
  ASSERT_EQ(Parse({"-C", "/data", "list", "--by", "vendor", "--csv"}, c), "");
  EXPECT_EQ(c.command, Command::kList);
  EXPECT_EQ(c.directory, "/data");
  EXPECT_EQ(c.order, ListOrder::kVendor);
  EXPECT_TRUE(c.csv);

  // An assignment splits at its first equals sign, so notes=a=b gives the value a=b. The name
  // keeps the case it was typed in, and COST= is a valid assignment of an empty value.
  ASSERT_EQ(Parse({"put", "12", "DEPT=Studio", "notes=a=b", "COST="}, c), "");
  EXPECT_EQ(c.command, Command::kPut);
  EXPECT_EQ(c.record, 12u);
  ASSERT_EQ(c.assignments.size(), 3u);
  EXPECT_EQ(c.assignments[1].field, "notes");
  EXPECT_EQ(c.assignments[1].value, "a=b");
  EXPECT_EQ(c.assignments[2].value, "");

  // For import, --csv takes a file name and leaves the csv flag unset; for list, above, it is a
  // plain flag that sets it.
  ASSERT_EQ(Parse({"import", "--csv", "items.csv"}, c), "");
  EXPECT_EQ(c.import_file, "items.csv");
  EXPECT_FALSE(c.csv);

  ASSERT_EQ(Parse({"sample", "50"}, c), "");
  EXPECT_EQ(c.count, 50u);
  // The seed used when none is given, so that a bare sample command has a fixed one.
  EXPECT_EQ(c.seed, 1991u);
  ASSERT_EQ(Parse({"sample", "5", "--seed", "7"}, c), "");
  EXPECT_EQ(c.seed, 7u);

  // A lone "-" is taken as the option's value, not as an option, and the word tab stands for the
  // tab character.
  ASSERT_EQ(Parse({"import", "--csv", "-", "--delimiter", "tab"}, c), "");
  EXPECT_EQ(c.import_file, "-");
  EXPECT_EQ(c.delimiter, '\t');
  ASSERT_EQ(Parse({"export", "--json"}, c), "");
  EXPECT_TRUE(c.json);
  ASSERT_EQ(Parse({"report", "make", "-o", "make.txt", "--utf8"}, c), "");
  EXPECT_EQ(c.command, Command::kReport);
  EXPECT_EQ(c.report, ReportKind::kMake);
  EXPECT_EQ(c.report_file, "make.txt");
  EXPECT_TRUE(c.utf8);
  // An option and its value may come before the operand: 2 goes to --printer, and vendor is still
  // found as the report.
  ASSERT_EQ(Parse({"report", "--printer", "2", "vendor"}, c), "");
  EXPECT_EQ(c.report, ReportKind::kVendor);
  EXPECT_EQ(c.printer, 2);

  ASSERT_EQ(Parse({"find", "--field", "sn", "--by", "dept", "--", "-4471"}, c), "");
  EXPECT_EQ(c.command, Command::kFind);
  EXPECT_EQ(c.find_text, "-4471");  // after "--", words even when they look like options
  EXPECT_EQ(c.find_fields, std::vector<std::string>{"sn"});
  EXPECT_EQ(c.order, ListOrder::kDept);
  // Repeated --where options add up in the order given, and they split at the first equals sign as
  // assignments do.
  ASSERT_EQ(Parse({"list", "--where", "dept=Studio", "--where", "NOTES=a=b", "--sort", "cost", "--desc"}, c), "");
  ASSERT_EQ(c.where.size(), 2u);
  EXPECT_EQ(c.where[1].field, "NOTES");
  EXPECT_EQ(c.where[1].value, "a=b");
  EXPECT_EQ(c.sort_field, "cost");
  EXPECT_TRUE(c.descending);

  // --help wins over a command that is otherwise complete, and --version is accepted even with an
  // unknown word after it.
  ASSERT_EQ(Parse({"get", "3", "--help"}, c), "");
  EXPECT_EQ(c.command, Command::kHelp);
  ASSERT_EQ(Parse({"--version", "frobnicate"}, c), "");
  EXPECT_EQ(c.command, Command::kVersion);
}

// The messages are compared whole, so a change of wording in the parser has to be made here too.
TEST(CommandLine, RefusesWhatItCannotRead) {
  // The cases run from missing or unreadable operands to options that clash or stand with the
  // wrong command. A number too large to hold, 99999999999, gets the same message as the word x,
  // and "=x" is refused for its empty name. A text of blanks alone is no search text.
  struct Case {
    std::vector<std::string_view> args;
    const char* message;
  } cases[] = {
      {{}, "no command given (lenslog-db --help lists them)"},
      {{"show"}, "unknown command show"},
      {{"get"}, "get needs a number"},
      {{"get", "0"}, "get needs a number from 1, not 0"},
      {{"delete", "x"}, "delete needs a number from 1, not x"},
      {{"get", "99999999999"}, "get needs a number from 1, not 99999999999"},
      {{"add"}, "add needs at least one FIELD=VALUE"},
      {{"add", "DEPT"}, "expected FIELD=VALUE, not DEPT"},
      {{"add", "=x"}, "expected FIELD=VALUE, not =x"},
      {{"list", "extra"}, "list takes no argument extra"},
      {{"list", "--by", "model"}, "--by takes dept, make or vendor, not model"},
      {{"info", "--by", "dept"}, "--by belongs to list and find"},
      {{"import"}, "import needs --csv FILE"},
      {{"list", "--fast"}, "unknown option --fast"},
      {{"-C"}, "-C needs a value"},
      {{"list", "--csv", "--json"}, "--csv and --json exclude each other"},
      {{"add", "DEPT=x", "--json"}, "--json belongs to list, find, get and export"},
      {{"find"}, "find needs the text to look for"},
      {{"find", "a", "b"}, "find takes one text; quote it"},
      {{"find", "  "}, "find needs a text that is not blank"},
      {{"list", "--field", "SN"}, "--field belongs to find"},
      {{"get", "1", "--where", "DEPT=x"}, "--where belongs to list and find"},
      {{"list", "--where", "DEPT"}, "--where needs FIELD=VALUE, not DEPT"},
      {{"export", "--sort", "cost"}, "--sort belongs to list and find"},
      {{"list", "--desc"}, "--desc belongs to --sort"},
      {{"list", "--by", "make", "--sort", "cost"}, "--by and --sort exclude each other"},
      {{"list", "--delimiter", ";"}, "--delimiter belongs to import"},
      {{"import", "--csv", "f", "--delimiter", ";;"},
       "--delimiter takes one character other than a double quote or a line end, not ;;"},
      {{"sample", "5", "--seed", "x"}, "--seed needs a whole number, not x"},
      {{"report"}, "report needs dept, make or vendor"},
      {{"report", "model"}, "report takes dept, make or vendor, not model"},
      {{"report", "dept", "make"}, "report takes no argument make"},
      {{"report", "dept", "--printer", "3"}, "--printer takes 1 or 2, not 3"},
      {{"report", "dept", "--printer", "1", "-o", "f"}, "-o and --printer exclude each other"},
      {{"report", "dept", "--printer", "1", "--utf8"}, "--utf8 belongs to a report on standard output or in a file"},
      {{"report", "dept", "--json"}, "--json does not go with report"},
      {{"list", "-o", "f"}, "-o belongs to report"},
  };
  for (const Case& c : cases) {
    // New for each case, so no result carries over from the case before.
    CommandLine out;
    EXPECT_EQ(Parse(c.args, out), c.message);
  }
}

}  // namespace
}  // namespace lenslog
