/*
 * Tests the memory aids of a data file: a read-ahead buffer, a record cache and node caches for
 * its keys. The two count functions are checked as plain arithmetic, and the other tests work on
 * the equipment file. Release drops one record aid per call and leaves key caches to ReleaseKey,
 * so both are needed to get back to a file without aids.
 */
#include "engine/ops/memory_aids.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/ops/sequence.h"
#include "engine/tests/equipment_fixture.h"

namespace lenslog {
namespace {

TEST(MemoryAids, Counts) {
  const uint64_t most = (kAidMemory - 5000) / 346;
  // Up to 1, x is a share of the records that fit in memory. Above that, 7 and 1000 are record
  // counts, but 3460 counts as bytes: 3460 / 346 = 10. The slots cap the result, so a quarter
  // share of a file with 10 slots gives 10.
  struct Case {
    double x;
    uint32_t slots;
    uint32_t count;
  } cases[] = {
      {0, 100, 0},         {-1, 100, 0},          {0.25, 100000, uint32_t(most / 4)},
      {1, 100000, uint32_t(most)}, {0.25, 10, 10}, {7, 100, 7},
      {1000, 100000, 1000}, {3460, 100000, 10},   {1e9, 100000, uint32_t(most)},
  };
  for (const auto& c : cases) EXPECT_EQ(RecordAidCount(c.x, 346, c.slots), c.count) << c.x;
  EXPECT_EQ(NodeAidCount(3, 14), 14u + 14u * 14u);
  EXPECT_EQ(NodeAidCount(2048, 14), 4u);
  EXPECT_EQ(NodeAidCount(1, 14), (kAidMemory - 5000) / 526);
}

class MemoryAidsTest : public EquipmentTest {
 protected:
  // Every record read walking in file order forwards, then backwards, as
  // department texts.
  std::vector<std::string> WalkBothWays() {
    // Checks here are EXPECT because ASSERT cannot be used in a function that returns a value.
    std::vector<std::string> seen;
    EXPECT_EQ(Set(itm_), ErrorCode::kNone);
    while (Next(itm_) == ErrorCode::kNone) seen.push_back(Trimmed(ITM.DEPT));
    EXPECT_EQ(Set(itm_), ErrorCode::kNone);
    while (Previous(itm_) == ErrorCode::kNone) seen.push_back(Trimmed(ITM.DEPT));
    return seen;
  }
  // Changes records while walking: renames every third, deletes every fifth.
  void ChangeWhileWalking() {
    ASSERT_EQ(Set(itm_), ErrorCode::kNone);
    while (Next(itm_) == ErrorCode::kNone) {
      const uint32_t n = Pointer(itm_);
      // Multiples of 15 are deleted, not renamed, since this test comes first. Of 40 records 8 are
      // deleted and 11 renamed; the one added afterwards makes 33.
      if (n % 5 == 0) {
        ASSERT_EQ(Delete(itm_), ErrorCode::kNone);
      } else if (n % 3 == 0) {
        SetText(ITM.DEPT, "changed " + std::to_string(n));
        ASSERT_EQ(Put(itm_), ErrorCode::kNone);
      }
    }
    AddItem({"added", "M"});  // reuses the last deleted record
  }
};

TEST_F(MemoryAidsTest, BufferAndCacheNeverChangeWhatIsRead) {
  for (int i = 1; i <= 40; ++i) AddItem({"D" + std::to_string(i), "M"});
  ChangeWhileWalking();
  const std::vector<std::string> plain = WalkBothWays();
  itm_.Close();
  ASSERT_EQ(Create(itm_), ErrorCode::kNone);
  for (int i = 1; i <= 40; ++i) AddItem({"D" + std::to_string(i), "M"});
  Cache(itm_, 0.25);  // all 40 records
  Buffer(itm_, 7);
  CacheKey(itm_, 0, 2);  // the leaves under the root
  EXPECT_GT(itm_.key(0).cached_nodes(), 0u);
  ASSERT_NE(itm_.record_cache(), nullptr);
  ASSERT_NE(itm_.read_ahead(), nullptr);
  ChangeWhileWalking();
  EXPECT_EQ(WalkBothWays(), plain);
  // The first call drops the read-ahead and keeps the record cache; the second drops the cache.
  Release(itm_);
  EXPECT_EQ(itm_.read_ahead(), nullptr);
  EXPECT_NE(itm_.record_cache(), nullptr);
  Release(itm_);
  EXPECT_EQ(itm_.record_cache(), nullptr);
  ReleaseKey(itm_, 0);
  EXPECT_EQ(itm_.key(0).cached_nodes(), 0u);
  EXPECT_EQ(WalkBothWays(), plain);
}

TEST_F(MemoryAidsTest, WhileNotesAreUnreadTheMemoBufferKeepsWhatItHeld) {
  AddItem({"B", "M", "", "", 0, "notes of B"});
  AddItem({"A", "M", "", "", 0, "notes of A"});
  ASSERT_EQ(Get(itm_, 1), ErrorCode::kNone);
  {
    NotesUnread unread(itm_);
    ASSERT_EQ(Get(itm_, 2), ErrorCode::kNone);
    EXPECT_EQ(NotesText(), "notes of B");
    ASSERT_EQ(SetKey(itm_, 0), ErrorCode::kNone);
    for (const char* dept : {"A", "B"}) {
      ASSERT_EQ(Next(itm_), ErrorCode::kNone);
      EXPECT_EQ(Trimmed(ITM.DEPT), dept);
    }
    // The walk ended on B, so record 2 is fetched again to show that its own notes still stay out
    // of the buffer.
    ASSERT_EQ(Get(itm_, 2), ErrorCode::kNone);
    EXPECT_EQ(NotesText(), "notes of B");
  }
  ASSERT_EQ(Get(itm_, 2), ErrorCode::kNone);
  EXPECT_EQ(NotesText(), "notes of A");
}

TEST_F(MemoryAidsTest, AKeyCacheHoldsTheNodesBelowTheRootUntilReleased) {
  for (int i = 0; i < 40; ++i) AddItem({"D" + std::to_string(i), "M"});
  CacheKey(itm_, 0, 0.25);
  // A key of one node would give 0 on both sides, so the check needs enough records to split the
  // root.
  EXPECT_EQ(itm_.key(0).cached_nodes(), itm_.key(0).header().nodes - 1);
  ReleaseKey(itm_, 0);
  EXPECT_EQ(itm_.key(0).cached_nodes(), 0u);
}

TEST_F(MemoryAidsTest, NothingIsMadeForAnEmptyFileOrAShallowKey) {
  Buffer(itm_, 0.25);
  Cache(itm_, 0.25);
  EXPECT_EQ(itm_.read_ahead(), nullptr);
  EXPECT_EQ(itm_.record_cache(), nullptr);
  AddItem({"A", "M"});
  CacheKey(itm_, 0, 0.25);
  EXPECT_EQ(itm_.key(0).cached_nodes(), 0u);  // one node only
  EXPECT_HALT(CacheKey(itm_, 3, 0.25), ErrorCode::kInvalidRecordDeclaration);
}

}  // namespace
}  // namespace lenslog
