/*
 * Guards the declared tables and record buffers that the data file layout rests on. One test
 * checks the globals' starting values; another recomputes descriptor sizes and walks the fields
 * and keys against each other. The last covers the owner id and its environment override.
 */
#include "app/declarations.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

namespace lenslog {
namespace {

bool AllBlank(const void* p, size_t n) {
  return std::string(static_cast<const char*>(p), n) == std::string(n, ' ');
}

// The buffers are shared by the whole process, so this holds only while no earlier test in it has
// written to them.
TEST(Declarations, BuffersAndGlobalsStartBlankAndZero) {
  EXPECT_TRUE(AllBlank(ITM.DEPT, sizeof ITM.DEPT));
  EXPECT_TRUE(AllBlank(ITM.PURCHASED, sizeof ITM.PURCHASED));
  // The cost is packed decimal, whose zero is 0x00 bytes here, not blanks.
  for (uint8_t b : ITM.COST) EXPECT_EQ(b, 0);
  EXPECT_TRUE(AllBlank(&CON, sizeof CON));
  EXPECT_TRUE(AllBlank(ITM_NOTES, sizeof ITM_NOTES));
  EXPECT_EQ(ACTION, 0);
  EXPECT_TRUE(AllBlank(MESSAGE, sizeof MESSAGE));
  EXPECT_EQ(REPORT_PAGE, 0);
  EXPECT_EQ(REPORT_LINE, 0);
  EXPECT_TRUE(AllBlank(REPORT_DEVICE, sizeof REPORT_DEVICE));
}

// The descriptor area's size follows from the tables; the data file's
// record 1 offset depends on it (636 for the equipment file, 139 for the
// control file).
size_t DescriptorEnd(const FileDecl& d) {
  size_t size = 85 + 27 * d.fields.size();
  // A key of two components adds 19 + 12 = 31 bytes.
  for (const KeyDecl& k : d.keys) size += 19 + 6 * k.components.size();
  for (std::string_view p : d.pictures) size += p.size() + 3;
  return size;
}

TEST(Declarations, TablesMatchTheRecordBuffers) {
  EXPECT_EQ(DescriptorEnd(kEquipmentDecl), 636u);
  EXPECT_EQ(DescriptorEnd(kControlDecl), 139u);
  EXPECT_EQ(kEquipmentDecl.attributes, 0xEE);
  EXPECT_EQ(kControlDecl.attributes, 0xA0);
  for (const FileDecl* d : {&kEquipmentDecl, &kControlDecl}) {
    // Holds where the previous field stopped, so a gap, an overlap or a swapped pair fails at the
    // first field out of place.
    size_t end = 0;
    for (const FieldDecl& f : d->fields) {
      EXPECT_EQ(f.offset, end) << f.name;  // fields are contiguous, in order
      EXPECT_LE(f.name.size(), 16u);
      end = f.offset + f.length;
    }
    EXPECT_EQ(end, d->record_length);
  }
  for (const KeyDecl& k : kEquipmentDecl.keys) {
    for (const KeyComponentDecl& c : k.components) {
      // Key components number fields from 1, so field 1 is fields[0].
      const FieldDecl& f = kEquipmentDecl.fields[c.field - 1];
      EXPECT_EQ(c.offset, f.offset) << k.name;
      EXPECT_EQ(c.length, f.length) << k.name;
    }
  }
}

TEST(Declarations, OwnerIdComesFromTheEnvironmentWhenSet) {
  ::setenv("LENSLOG_OWNER_ID", "ABCD", 1);
  EXPECT_EQ(EquipmentOwnerId(), "ABCD");
  ::unsetenv("LENSLOG_OWNER_ID");
  // The second call must see the variable gone, so the id cannot be cached after the first.
  EXPECT_EQ(EquipmentOwnerId(), LENSLOG_OWNER_ID_FOR_TESTS);
}

}  // namespace
}  // namespace lenslog
