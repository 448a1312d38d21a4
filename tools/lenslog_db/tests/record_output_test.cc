/*
 * Checks the exact bytes RecordWriter produces as aligned text, JSON lines and CSV. Written sends
 * the header and two records, one filled and one blank, through a pipe and returns what arrives,
 * so the tests differ just in form and fields.
 */
#include "tools/lenslog_db/record_output.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include "app/declarations.h"
#include "tools/lenslog_db/field_values.h"

namespace lenslog {
namespace {

// The text a RecordWriter writes for two records in one form.
std::string Written(OutputForm form, std::vector<const char*> names) {
  std::vector<const EquipmentField*> fields;
  for (const char* name : names) fields.push_back(FindEquipmentField(name));
  ItmRecord record;
  char notes[kItmNotesLength];
  EquipmentBuffers buffers{reinterpret_cast<uint8_t*>(&record), reinterpret_cast<uint8_t*>(notes)};
  int ends[2];
  // The output is small enough for the pipe to hold, so it can be written in full before anything
  // is read.
  EXPECT_EQ(::pipe(ends), 0);
  {
    StreamWriter out(ends[1]);
    RecordWriter writer(out, form, fields, 1200);
    writer.Header();
    ClearEquipment(buffers);
    SetField(*FindEquipmentField("DEPT"), "Größe", buffers);
    SetField(*FindEquipmentField("COST"), "-1234.5", buffers);
    SetField(*FindEquipmentField("NOTES"), "say \"hi\" \\ there", buffers);
    writer.Record(7, buffers);
    // Without this the second record would repeat the values of the first.
    ClearEquipment(buffers);
    writer.Record(1200, buffers);
    EXPECT_EQ(out.Finish(), 0);
  }
  ::close(ends[1]);
  std::string text(4096, '\0');
  text.resize(size_t(::read(ends[0], text.data(), text.size())));
  ::close(ends[0]);
  return text;
}

// COST is 13 wide, enough for -999999999.99, and set to the right. A blank STATE at the end leaves
// no trailing blanks on the line.
TEST(RecordWriter, TextColumnsAreAsWideAsTheirFieldsSoEveryLineLinesUp) {
  EXPECT_EQ(Written(OutputForm::kText, {"DEPT", "COST", "STATE"}),
            "RECORD  DEPT                 COST  STATE\n"
            "     7  Größe            -1234.50\n"
            "  1200                       0.00\n");
}

// The cost stands unquoted with both decimals, quotes and backslashes in text are escaped, and a
// blank record still writes its fields, as "" and 0.00.
TEST(RecordWriter, JsonLinesCarryTheRecordNumberAndTheCostAsANumber) {
  EXPECT_EQ(Written(OutputForm::kJson, {"DEPT", "COST", "NOTES"}),
            "{\"record\":7,\"DEPT\":\"Größe\",\"COST\":-1234.50,\"NOTES\":\"say \\\"hi\\\" \\\\ there\"}\n"
            "{\"record\":1200,\"DEPT\":\"\",\"COST\":0.00,\"NOTES\":\"\"}\n");
  EXPECT_EQ(Written(OutputForm::kCsv, {"DEPT", "COST"}), "RECORD,DEPT,COST\r\n7,Größe,-1234.50\r\n1200,,0.00\r\n");
}

}  // namespace
}  // namespace lenslog
