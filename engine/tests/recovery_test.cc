/*
 * Checks how OPEN repairs a file whose last operation was cut short. An operation sets a marker in
 * the data file's header and clears it when done; an OPEN that finds it set lays the deleted
 * chain, counters and free notes chain again, removes the key files and asks for BUILD. The tests
 * damage the files, set the marker, then open, build and compare.
 */
#include "engine/ops/recovery.h"

#include <gtest/gtest.h>

#include "base/endian.h"
#include "engine/ops/build.h"
#include "engine/ops/integrity.h"
#include "engine/tests/equipment_fixture.h"

namespace lenslog {

// Defined with the integrity tests, in the same test program.
void PrintTo(const IntegrityProblem& p, std::ostream* os);

namespace {

constexpr char kMemo[] = "/data/LENSLG.MEM";

// Starts each test with four slots: records 1 to 3 live and 4 deleted. Record 3 has no notes, so
// record 4's went to block 3, which its DELETE freed.
class RecoveryTest : public EquipmentTest {
 protected:
  void SetUp() override {
    EquipmentTest::SetUp();
    AddItem({"PHOTO", "NIKON", "F3", "ADORAMA", 45000, "first notes"});
    AddItem({"ART", "CANON", "A-1", "KEH", 30000, "second notes"});
    AddItem({"FILM", "LEICA", "M6", "KEH", 120000});
    AddItem({"LAB", "MAMIYA", "RB67", "KEH", 80000, "notes to be freed"});
    ASSERT_EQ(Get(itm_, 4), ErrorCode::kNone);
    ASSERT_EQ(Delete(itm_), ErrorCode::kNone);
  }

  // Leaves the file as an operation interrupted after it set its marker.
  void InterruptAnOperation() {
    // Nothing ends the change, and closing the file does not clear the marker.
    BeginChange(itm_, Change::kAdd);
    itm_.Close();
  }

  void ExpectRepairedAndWhole() {
    EXPECT_EQ(Open(itm_), ErrorCode::kKeyFileMustBeRebuilt);
    EXPECT_FALSE(fs_->Exists("/data/LENSLG.K01")) << "the keys of an interrupted operation are built again";
    EXPECT_EQ(Build(itm_), ErrorCode::kNone);
    ASSERT_EQ(Get(itm_, 2), ErrorCode::kNone);
    EXPECT_EQ(NotesText(), "second notes");
    EXPECT_EQ(Records(itm_), 3u);
    itm_.Close();
    EXPECT_EQ(CheckIntegrity(itm_), std::vector<IntegrityProblem>{});
    itm_.Close();
    EXPECT_FALSE(ChangePending(HeaderOnDisk()));
  }

  // Needs a file already repaired and built, since OPEN must succeed. The header is copied before
  // the close.
  DataHeader HeaderOnDisk() {
    EXPECT_EQ(Open(itm_), ErrorCode::kNone);
    DataHeader h = itm_.header();
    itm_.Close();
    return h;
  }
};

TEST_F(RecoveryTest, TheMarkerIsOnTheDiskUntilTheOperationEnds) {
  BeginChange(itm_, Change::kDelete);
  itm_.Close();
  auto bytes = ReadAll("/data/LENSLG.DAT");
  EXPECT_EQ(bytes[2] & kAttrTransaction, kAttrTransaction);
  ASSERT_EQ(Open(itm_), ErrorCode::kKeyFileMustBeRebuilt);
  ASSERT_EQ(Build(itm_), ErrorCode::kNone);
  Fill({"NEW", "PENTAX"});
  ASSERT_EQ(Add(itm_), ErrorCode::kNone);
  itm_.Close();
  EXPECT_EQ(ReadAll("/data/LENSLG.DAT")[2] & kAttrTransaction, 0) << "cleared once ADD is done";
}

TEST_F(RecoveryTest, OpenLaysTheDeletedChainAndTheCountersAgain) {
  DataHeader& h = itm_.header();
  h.chain_head = 0;  // the chain and the counters of a DELETE cut short
  h.deleted = 0;
  h.last_live = 4;
  h.slots = 6;  // two slots that never reached the disk
  // The false counters must reach the disk before the marker, as OPEN starts from what is there.
  EXPECT_TRUE(itm_.WriteHeader().ok());
  InterruptAnOperation();
  ExpectRepairedAndWhole();
  DataHeader repaired = HeaderOnDisk();
  EXPECT_EQ(repaired.slots, 4u);
  EXPECT_EQ(repaired.chain_head, 4u);
  EXPECT_EQ(repaired.deleted, 1u);
  EXPECT_EQ(repaired.last_live, 3u);
}

TEST_F(RecoveryTest, OpenLaysAFreeChainThatRunsIntoARecordsNotesAgain) {
  itm_.Close();
  auto memo = ReadAll(kMemo);
  PutU32(&memo[2], 1);  // the free chain now starts in record 1's notes
  WriteAll(kMemo, memo);
  // Without the marker OPEN succeeds and leaves the bad chain unnoticed; the interruption is what
  // brings on the repair.
  ASSERT_EQ(Open(itm_), ErrorCode::kNone);
  InterruptAnOperation();
  ExpectRepairedAndWhole();
  ASSERT_EQ(Open(itm_), ErrorCode::kNone);
  ASSERT_EQ(Get(itm_, 1), ErrorCode::kNone);
  EXPECT_EQ(NotesText(), "first notes");
  EXPECT_EQ(itm_.memo()->free_head(), 3u) << "the freed block, and only it, is free again";
}

}  // namespace
}  // namespace lenslog
