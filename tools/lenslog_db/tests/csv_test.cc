/*
 * Checks the CSV writer against the reader, the reader on text of various origins and on a pipe,
 * its messages for malformed text, and the aligned table used for plain listings. ParseCsv takes a
 * whole text and returns "" or a problem; CsvReader hands out one row at a time and keeps its
 * problem until asked.
 */
#include "tools/lenslog_db/csv.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <thread>

#include "tools/lenslog_db/text_table.h"

namespace lenslog {
namespace {

TEST(Csv, QuotesOnlyWhatNeedsItAndReadsBackWhatItWrote) {
  std::vector<std::string> fields = {"plain", "a,b", "say \"hi\"", "two\r\nlines", "", " spaced "};
  std::string text = CsvRecord(fields);
  // Inner quotes are doubled; blanks at the ends and an empty field need no quoting.
  EXPECT_EQ(text, "plain,\"a,b\",\"say \"\"hi\"\"\",\"two\r\nlines\",, spaced \r\n");
  CsvRows rows;
  // Reading the record twice over shows that the line end inside a quoted field does not split the
  // row.
  ASSERT_EQ(ParseCsv(text + CsvRecord(fields), rows), "");
  EXPECT_EQ(rows, (CsvRows{fields, fields}));
}

// The delimiter is chosen from the header: a;b,c;d has two semicolons against one comma, so the
// comma stays text in the rows too.
TEST(Csv, ReadsWhatSpreadsheetsWrite) {
  struct Case {
    const char* text;
    CsvRows rows;
  } cases[] = {
      {"\xEF\xBB\xBF" "a,b\nc,\"d\"", {{"a", "b"}, {"c", "d"}}},           // BOM, LF, no last ending
      {"\r\n\na,b\r\n\r\nc,d\r\n\n", {{"a", "b"}, {"c", "d"}}},          // empty lines anywhere
      {"a;b,c;d\n1;2,3;4\n", {{"a", "b,c", "d"}, {"1", "2,3", "4"}}},        // semicolons win the header
      {"a\tb\n1\t\"x\ty\"\n", {{"a", "b"}, {"1", "x\ty"}}},                  // tabs; one quoted
      {"\"a;b\",c\n1,2\n", {{"a;b", "c"}, {"1", "2"}}},                     // quoted candidates do not count
      {"a\rb,c\n", {{"a\rb", "c"}}},                                        // a lone CR is text
      {"one\n", {{"one"}}},
  };
  for (const Case& c : cases) {
    CsvRows rows;
    EXPECT_EQ(ParseCsv(c.text, rows), "") << c.text;
    EXPECT_EQ(rows, c.rows) << c.text;
  }
  // A delimiter given by the caller overrides the choice.
  CsvRows given;
  ASSERT_EQ(ParseCsv("a;b,c\n", given, ','), "");
  EXPECT_EQ(given, (CsvRows{{"a;b", "c"}}));
}

// Rows longer than the reader's buffer and fields across its refills come
// out whole, with the line each row starts on.
TEST(Csv, StreamsFromADescriptorInBoundedPieces) {
  std::string long_field(200000, 'x');
  std::string text = "A,B\r\n\r\n" + long_field + ",\"two\nlines\"\r\nlast,row";
  int ends[2];
  ASSERT_EQ(::pipe(ends), 0);
  // The text is larger than a pipe usually holds, so writing it on this thread could block before
  // reading begins. Closing the write end is what lets the reader see the end.
  std::thread writer([&] {
    (void)!::write(ends[1], text.data(), text.size());
    ::close(ends[1]);
  });
  CsvReader reader(ends[0]);
  CsvRow row;
  std::vector<std::pair<int, CsvRow>> seen;
  while (reader.Next(row)) seen.emplace_back(reader.row_line(), row);
  writer.join();
  ::close(ends[0]);
  EXPECT_EQ(reader.problem(), "");
  ASSERT_EQ(seen.size(), 3u);
  EXPECT_EQ(seen[0], (std::pair<int, CsvRow>{1, {"A", "B"}}));
  EXPECT_EQ(seen[1], (std::pair<int, CsvRow>{3, {long_field, "two\nlines"}}));
  EXPECT_EQ(seen[2], (std::pair<int, CsvRow>{5, {"last", "row"}}));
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

// Größe is five characters but seven bytes in UTF-8; padding by bytes would shift the COST column.
// The flags mark the columns set to the right.
TEST(AlignedTable, PadsColumnsByCharactersNotBytes) {
  EXPECT_EQ(AlignedTable({{"NO", "MAKE", "COST"}, {"1", "Größe", "5.00"}, {"12", "Leica", "1234.00"}},
                         {true, false, true}),
            "NO  MAKE      COST\n"
            " 1  Größe     5.00\n"
            "12  Leica  1234.00\n");
}

}  // namespace
}  // namespace lenslog
