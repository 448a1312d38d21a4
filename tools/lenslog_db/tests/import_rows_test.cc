/*
 * Checks how CSV rows become equipment records: ReadHeader must come first, as it ties columns to
 * fields, and Next then fills the caller's record row by row. A bad header is returned as a
 * message, while a bad row is reported through row_problem and reading continues.
 */
#include "tools/lenslog_db/import_rows.h"

#include <gtest/gtest.h>

#include "app/declarations.h"
#include "tools/lenslog_db/field_values.h"
#include "tools/lenslog_db/tests/equipment_item.h"

namespace lenslog {
namespace {

TEST(ImportRows, HeaderNamesInAnyCaseWithBlanksAndTheRecordColumnIgnored) {
  CsvReader reader(" record ; Dept ;make\t;cost\n7;Studio;Nikon;12.5\n");
  ImportRows rows(reader);
  ASSERT_EQ(rows.ReadHeader(), "");
  // Not cleared here, so the empty VENDER below shows that Next clears the fields the file has no
  // column for.
  Item item;
  ASSERT_TRUE(rows.Next(item.view()));
  EXPECT_EQ(rows.row_problem(), "");
  EXPECT_EQ(item.Get("DEPT"), "Studio");
  EXPECT_EQ(item.Get("MAKE"), "Nikon");
  EXPECT_EQ(item.Get("COST"), "12.50");
  EXPECT_EQ(item.Get("VENDER"), "");
  EXPECT_FALSE(rows.Next(item.view()));
}

// Repeats are found with case and outer blanks set aside, even for the ignored RECORD column; the
// message keeps the spelling of the second one.
TEST(ImportRows, RefusesABadHeader) {
  struct Case {
    const char* text;
    const char* problem;
  } cases[] = {
      {"", "no header row"},
      {"DEPT,dept\n", "column dept appears twice"},
      {"RECORD,DEPT, Record\n", "column Record appears twice"},
      {"DEPT,MODELL\n", "unknown column \"MODELL\" (lenslog-db --help lists the fields)"},
  };
  for (const Case& c : cases) {
    CsvReader reader(c.text);
    ImportRows rows(reader);
    EXPECT_EQ(rows.ReadHeader(), c.problem) << c.text;
  }
}

TEST(ImportRows, EveryBadRowIsToldWithItsLineAndTheReadingGoesOn) {
  CsvReader reader("DEPT,COST\nStudio,1\n\nPhotography,2\nLab\nLab,x\nLab,3\n");
  ImportRows rows(reader);
  ASSERT_EQ(rows.ReadHeader(), "");
  Item item;
  std::vector<std::pair<int, bool>> seen;
  while (rows.Next(item.view())) seen.emplace_back(rows.row_line(), rows.row_problem().empty());
  EXPECT_EQ(seen, (std::vector<std::pair<int, bool>>{{2, true}, {4, false}, {5, false}, {6, false}, {7, true}}));
  EXPECT_EQ(rows.problem(), "");
}

}  // namespace
}  // namespace lenslog
