#include "tools/sample/sample_equipment.h"

#include <gtest/gtest.h>

#include <cstring>
#include <set>

#include "tools/lenslog_db/field_values.h"
#include "tools/lenslog_db/tests/equipment_item.h"

namespace lenslog {
namespace {

TEST(SampleEquipment, TheSameSeedGivesTheSameItems) {
  SampleEquipment a, b, other(7);
  Item x, y, z;
  bool differs = false;
  for (int i = 0; i < 20; ++i) {
    a.Next(x.record, x.notes);
    b.Next(y.record, y.notes);
    other.Next(z.record, z.notes);
    EXPECT_EQ(std::memcmp(&x, &y, sizeof x), 0);
    differs |= std::memcmp(&x, &z, sizeof x) != 0;
  }
  EXPECT_TRUE(differs);
}

// Every item is one the tool would accept as it shows it: valid dates and
// costs, text that fits. Some have notes, and some notes take two blocks.
TEST(SampleEquipment, ItemsAreValidAndVaried) {
  SampleEquipment sample;
  std::set<std::string> departments;
  int with_notes = 0, long_notes = 0;
  for (int i = 0; i < 300; ++i) {
    Item item, copy;
    sample.Next(item.record, item.notes);
    ClearEquipment(copy.view());
    for (const EquipmentField& f : EquipmentFields()) {
      ASSERT_EQ(SetField(f, GetField(f, item.view()), copy.view()), "") << f.name;
    }
    EXPECT_EQ(std::memcmp(&item, &copy, sizeof item), 0);
    std::string notes = GetField(*FindEquipmentField("NOTES"), item.view());
    with_notes += !notes.empty();
    long_notes += notes.size() > 252;
    departments.insert(GetField(*FindEquipmentField("DEPT"), item.view()));
    EXPECT_NE(GetField(*FindEquipmentField("PURCHASED"), item.view()), "");
  }
  EXPECT_GT(with_notes, 50);
  EXPECT_GT(long_notes, 0);
  EXPECT_GT(departments.size(), 5u);
}

}  // namespace
}  // namespace lenslog
