#include "engine/ops/key_listing.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "engine/ops/sequence.h"
#include "engine/tests/equipment_fixture.h"

namespace lenslog {
namespace {

constexpr size_t kByDept = 0;

class KeyListingTest : public EquipmentTest {
 protected:
  // The listing of the department key; the halt's report when it halted.
  std::string List() {
    (void)fs_->Delete("/data/VESTRAL.DMP");
    try {
      KeyListing listing(itm_, kByDept);
      SetKey(itm_, kByDept);
      while (Next(itm_) == ErrorCode::kNone) listing.Met(Pointer(itm_));
      listing.Finish();
      return "";
    } catch (const HaltedForTest& halt) {
      EXPECT_EQ(halt.code, ErrorCode::kKeyFileMustBeRebuilt);
    }
    itm_.Close();
    auto dump = ReadAll("/data/VESTRAL.DMP");
    return std::string(dump.begin(), dump.end());
  }
};

// A key that lost an entry, or holds one for a record whose value it leaves
// out, halts the listing naming the key file; a sound key lists quietly.
TEST_F(KeyListingTest, AKeyThatLacksARecordOrListsAWrongOneHalts) {
  struct Case {
    const char* name;
    std::function<void(DataFile&, KeyFile&)> damage;
    const char* says;
  } cases[] = {
      {"sound", [](DataFile&, KeyFile&) {}, nullptr},
      {"entry lost", [](DataFile& f, KeyFile& k) { ASSERT_TRUE(k.Remove(2, k.BuildValue(f.record())).ok()); },
       "lacks record 2"},
      {"entry for a blank record",
       [](DataFile&, KeyFile& k) { ASSERT_TRUE(k.Insert(4, std::vector<uint8_t>(k.key().length(), 'Z')).ok()); },
       "lists record 4, whose value it leaves out"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ASSERT_EQ(Create(itm_), ErrorCode::kNone);
    AddItem({"Lab", "M"});
    AddItem({"Studio", "M"});
    AddItem({"Field", "M"});
    AddItem({"", ""});  // no entry in the department key
    ASSERT_EQ(Get(itm_, 2), ErrorCode::kNone);
    c.damage(itm_, itm_.key(kByDept));
    const std::string report = List();
    if (c.says == nullptr) {
      EXPECT_EQ(report, "");
    } else {
      EXPECT_NE(report.find("/data/LENSLG.K01 :the key " + std::string(c.says) + "; rebuild the key files"),
                std::string::npos)
          << report;
    }
    itm_.Close();
  }
}

}  // namespace
}  // namespace lenslog
