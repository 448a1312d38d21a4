#include "tools/lenslog_db/csv.h"

#include <gtest/gtest.h>

#include "tools/lenslog_db/text_table.h"

namespace lenslog {
namespace {

TEST(Csv, QuotesOnlyWhatNeedsItAndReadsBackWhatItWrote) {
  std::vector<std::string> fields = {"plain", "a,b", "say \"hi\"", "two\r\nlines", "", " spaced "};
  std::string text = CsvRecord(fields);
  EXPECT_EQ(text, "plain,\"a,b\",\"say \"\"hi\"\"\",\"two\r\nlines\",, spaced \r\n");
  CsvRows rows;
  ASSERT_EQ(ParseCsv(text + CsvRecord(fields), rows), "");
  EXPECT_EQ(rows, (CsvRows{fields, fields}));
}

TEST(Csv, AcceptsLineFeedEndingsAMissingLastEndingAndAByteOrderMark) {
  CsvRows rows;
  ASSERT_EQ(ParseCsv("\xEF\xBB\xBF" "a,b\nc,\"d\"", rows), "");
  EXPECT_EQ(rows, (CsvRows{{"a", "b"}, {"c", "d"}}));
}

TEST(Csv, MalformedTextIsRefusedNamingTheLine) {
  struct Case {
    const char* text;
    const char* message;
  } cases[] = {
      {"a,b\nc\"d\n", "line 2: a double quote inside a field that is not quoted"},
      {"\"a\"b,c\n", "line 1: text after the closing double quote"},
      {"a\n\"b\nc", "line 2: a quoted field is never closed"},
  };
  for (const Case& c : cases) {
    CsvRows rows;
    EXPECT_EQ(ParseCsv(c.text, rows), c.message) << c.text;
  }
}

TEST(AlignedTable, PadsColumnsByCharactersNotBytes) {
  EXPECT_EQ(AlignedTable({{"NO", "MAKE", "COST"}, {"1", "Größe", "5.00"}, {"12", "Leica", "1234.00"}},
                         {true, false, true}),
            "NO  MAKE      COST\n"
            " 1  Größe     5.00\n"
            "12  Leica  1234.00\n");
}

}  // namespace
}  // namespace lenslog
