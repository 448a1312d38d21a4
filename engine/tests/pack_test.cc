/*
 * Tests Pack, which copies the live records and their memos into work files, swaps these in for
 * the data and memo files and rebuilds the keys. Most tests set up a small equipment file, delete
 * some records, pack, and then compare the header, the records or the raw bytes on disk. The files
 * are closed before their bytes are read or replaced, and reopened by the next operation. The last
 * test builds by hand the states an interrupted swap can leave and checks what Open makes of them.
 */
#include "engine/ops/pack.h"

#include <gtest/gtest.h>

#include "base/endian.h"
#include "engine/format/memofile.h"
#include "engine/ops/build.h"
#include "engine/ops/integrity.h"
#include "engine/ops/recovery.h"
#include "engine/tests/equipment_fixture.h"

namespace lenslog {
namespace {

constexpr char kData[] = "/data/LENSLG.DAT";
constexpr char kMemo[] = "/data/LENSLG.MEM";
constexpr char kPacked[] = "/data/LENSLG.T00";
constexpr char kPackedMemo[] = "/data/LENSLG.M00";
// Record n starts at 636 + (n - 1) * 346, so record 2 is at 982. Its status byte comes first and
// its memo block number follows at offset 1.
constexpr size_t kRecord1 = 636, kRecordLength = 346;

class PackTest : public EquipmentTest {
 protected:
  // In an empty file record i gets department Di, make Mi and cost i, so a test can tell where
  // each record went after renumbering. Odd records get no notes.
  void AddNumbered(int count, const std::string& notes_of_even = "") {
    for (int i = 1; i <= count; ++i) {
      AddItem({"D" + std::to_string(i), "M" + std::to_string(i), "", "V", i, i % 2 == 0 ? notes_of_even : ""});
    }
  }
  // Delete acts on the record that Get has just made current. A failed ASSERT leaves only this
  // helper, not the test that called it.
  void DeleteRecords(std::initializer_list<uint32_t> numbers) {
    for (uint32_t n : numbers) {
      ASSERT_EQ(Get(itm_, n), ErrorCode::kNone);
      ASSERT_EQ(Delete(itm_), ErrorCode::kNone);
    }
  }
  std::vector<std::string> Departments() {
    std::vector<std::string> depts;
    // Get fails on a deleted record, so its number is passed over and the result lists the live
    // records in file order.
    for (uint32_t n = 1; n <= itm_.header().slots; ++n) {
      if (Get(itm_, n) == ErrorCode::kNone) depts.push_back(Trimmed(ITM.DEPT));
    }
    return depts;
  }
  // Leaves the file closed, so a test that goes on must open it again or call something that does.
  void ExpectSound() {
    itm_.Close();
    EXPECT_EQ(CheckIntegrity(itm_), std::vector<IntegrityProblem>{});
    itm_.Close();
  }
};

TEST_F(PackTest, DropsDeletedRecordsRenumbersTheRestAndRebuildsTheKeys) {
  AddNumbered(6);
  DeleteRecords({2, 5});
  ASSERT_EQ(Pack(itm_), ErrorCode::kNone);
  EXPECT_EQ(Departments(), (std::vector<std::string>{"D1", "D3", "D4", "D6"}));
  const DataHeader& h = itm_.header();
  EXPECT_EQ(h.slots, 4u);
  EXPECT_EQ(h.deleted, 0u);
  EXPECT_EQ(h.chain_head, 0u);
  EXPECT_EQ(h.first_live, 1u);
  EXPECT_EQ(h.last_live, 4u);
  ASSERT_EQ(GetByPosition(itm_, BY_MAKE, 4), ErrorCode::kNone);  // M6, now record 4
  EXPECT_EQ(Pointer(itm_), 4u);
  EXPECT_FALSE(fs_->Exists(kPacked));
  ExpectSound();
}

TEST_F(PackTest, WithNothingToDropTheDataFileKeepsEveryByte) {
  AddNumbered(3, "notes");
  itm_.Close();
  std::vector<uint8_t> data = ReadAll(kData), memo = ReadAll(kMemo);
  ASSERT_EQ(Pack(itm_), ErrorCode::kNone);
  itm_.Close();
  EXPECT_EQ(ReadAll(kData), data);
  EXPECT_EQ(ReadAll(kMemo), memo);
  EXPECT_FALSE(fs_->Exists(kPacked));
}

TEST_F(PackTest, AFileWhoseEveryRecordIsDeletedKeepsOnlyItsHeaderAndDescriptors) {
  AddNumbered(3);
  DeleteRecords({1, 2, 3});
  ASSERT_EQ(Pack(itm_), ErrorCode::kNone);
  EXPECT_EQ(Records(itm_), 0u);
  EXPECT_EQ(itm_.header().first_live, 0u);
  EXPECT_EQ(itm_.header().last_live, 0u);
  itm_.Close();
  // With no records left, the file ends exactly where record 1 would begin.
  EXPECT_EQ(SizeOf(kData), kRecord1);
}

TEST_F(PackTest, CompactsTheMemoFileIntoConsecutiveBlocksInRecordOrder) {
  std::string two_blocks(255, 'x');
  AddItem({"A", "M", "", "V", 0, two_blocks});
  AddItem({"B", "M", "", "V", 0, "second"});
  AddItem({"C", "M", "", "V", 0, "third"});
  AddItem({"D", "M", "", "V", 0, ""});
  DeleteRecords({1});  // its two blocks go on the free chain
  ASSERT_EQ(Pack(itm_), ErrorCode::kNone);
  // Looked at before any Get, which would replace what Pack left in the memo buffer.
  EXPECT_EQ(NotesText(), "third");  // the last live record with a memo
  ASSERT_EQ(Get(itm_, 1), ErrorCode::kNone);
  EXPECT_EQ(NotesText(), "second");
  ASSERT_EQ(Get(itm_, 2), ErrorCode::kNone);
  EXPECT_EQ(NotesText(), "third");
  EXPECT_EQ(itm_.memo()->free_head(), 0u);
  itm_.Close();
  auto memo = ReadAll(kMemo);
  // B and C take one block each, so the file is 6 + 512 = 518 bytes. They point to blocks 1 and 2,
  // and D, which has no notes, holds 0.
  EXPECT_EQ(memo.size(), 6u + 2 * 256);
  auto data = ReadAll(kData);
  EXPECT_EQ(GetU32(&data[kRecord1 + 1]), 1u);
  EXPECT_EQ(GetU32(&data[kRecord1 + kRecordLength + 1]), 2u);
  EXPECT_EQ(GetU32(&data[kRecord1 + 2 * kRecordLength + 1]), 0u);
  ExpectSound();
}

// PACK hands BUILD the key entries of the records it copies; BUILD reads the
// packed file only when a sort area could fill. The key files are the same.
TEST_F(PackTest, TheKeysGatheredWhileCopyingEqualTheKeysReadFromThePackedFile) {
  // The remainders give only 4 departments and 7 makes, so the keys hold many duplicates and the
  // order among equal values is compared too.
  for (int i = 1; i <= 40; ++i) AddItem({"D" + std::to_string(i % 4), "M" + std::to_string(i % 7), "", "V", i});
  DeleteRecords({3, 17, 28});
  itm_.Close();
  const std::vector<uint8_t> data = ReadAll(kData);
  const char* kKeys[] = {"/data/LENSLG.K01", "/data/LENSLG.K02", "/data/LENSLG.K03"};
  auto key_files = [&] {
    itm_.Close();
    std::vector<std::vector<uint8_t>> keys;
    for (const char* k : kKeys) keys.push_back(ReadAll(k));
    return keys;
  };
  ASSERT_EQ(Pack(itm_), ErrorCode::kNone);
  const auto gathered = key_files();
  ASSERT_EQ(Build(itm_), ErrorCode::kNone);
  EXPECT_EQ(key_files(), gathered);

  // The unpacked records are put back so that the second Pack does the same work, now with room
  // for 8 sort entries against 37 live records.
  WriteAll(kData, data);
  SetSortAreaEntries(8);
  // EXPECT, not ASSERT, so that a failed check still reaches the next line and the small sort area
  // does not carry over into other tests.
  EXPECT_EQ(Pack(itm_), ErrorCode::kNone);
  SetSortAreaEntries(0);
  EXPECT_EQ(key_files(), gathered);
  ExpectSound();
}

TEST_F(PackTest, ClearsTheHeldBit) {
  AddNumbered(2);
  DeleteRecords({1});
  itm_.Close();
  auto data = ReadAll(kData);
  // Record 2 is the survivor and becomes record 1, which is why the status is read back at
  // kRecord1.
  data[kRecord1 + kRecordLength] |= kStatusHeld;
  WriteAll(kData, data);
  ASSERT_EQ(Pack(itm_), ErrorCode::kNone);
  itm_.Close();
  EXPECT_EQ(ReadAll(kData)[kRecord1], kStatusAdded);
}

TEST_F(PackTest, AHeaderThatPointsPastTheFileHaltsBeforeAnythingIsWritten) {
  AddNumbered(2);
  DeleteRecords({1});
  // The false offset is written to disk before closing, because Pack must meet it when it opens
  // the file again.
  itm_.header().record1_offset = 1u << 30;
  EXPECT_TRUE(itm_.WriteHeader().ok());
  itm_.Close();
  try {
    (void)Pack(itm_);
    ADD_FAILURE() << "PACK did not halt";
  } catch (const HaltedForTest& halt) {
    EXPECT_EQ(halt.code, ErrorCode::kInvalidDataFile);
  }
  EXPECT_FALSE(fs_->Exists(kPacked));
}

// An interrupted swap, by the point it reached: the next OPEN completes a
// finished pack (and has its keys rebuilt) only when the data file says a
// pack was under way, and leaves an unfinished one or a stray alone.
TEST_F(PackTest, OpenCompletesAnInterruptedSwapAndIgnoresAnUnfinishedPack) {
  AddItem({"A", "M", "", "V", 0, std::string(255, 'x')});
  AddItem({"B", "M", "", "V", 0, "kept notes"});
  DeleteRecords({1});
  itm_.Close();
  const auto old_data = ReadAll(kData), old_memo = ReadAll(kMemo);
  auto marked_data = old_data;  // as PACK leaves it while it writes the work files
  {
    // Only the header bytes are replaced. They are decoded and encoded with the same owner key, so
    // the records behind them stay as they were.
    std::array<uint8_t, kHeaderSize> raw{};
    std::copy_n(old_data.begin(), kHeaderSize, raw.begin());
    DataHeader h;
    ASSERT_TRUE(DataHeader::Decode(raw, itm_.owner_key(), h));
    MarkPending(h, Change::kPack);
    raw = h.Encode(itm_.owner_key());
    std::copy(raw.begin(), raw.end(), marked_data.begin());
  }
  ASSERT_EQ(Pack(itm_), ErrorCode::kNone);
  itm_.Close();
  const auto new_data = ReadAll(kData), new_memo = ReadAll(kMemo);

  struct Case {
    const char* name;
    bool pack_marked, memo_swapped, data_header_written;
  } cases[] = {{"work files finished", true, false, true},
               {"memo swapped", true, true, true},
               {"packed file unfinished", false, false, false},
               {"finished work files, no pack under way", false, false, true}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    WriteAll(kData, old_data);
    WriteAll(kMemo, old_memo);
    // The previous case left other key files behind. Without this rebuild they would not match the
    // old records, and Open could ask for a rebuild for that reason alone.
    ASSERT_EQ(Build(itm_), ErrorCode::kNone);  // key files of the old records
    itm_.Close();
    // The mark goes on only after Build has finished and closed the file, leaving the Open below
    // to act on it.
    if (c.pack_marked) WriteAll(kData, marked_data);
    WriteAll(c.memo_swapped ? kMemo : kPackedMemo, new_memo);
    auto packed = new_data;
    // A zeroed header stands for a packed file whose records are there but whose header was not
    // yet written.
    if (!c.data_header_written) std::fill_n(packed.begin(), kHeaderSize, 0);
    WriteAll(kPacked, packed);

    if (c.pack_marked) {
      EXPECT_EQ(Open(itm_), ErrorCode::kKeyFileMustBeRebuilt);  // KEY FILE MUST BE REBUILT
      EXPECT_EQ(ReadAll(kData), new_data);
      EXPECT_EQ(ReadAll(kMemo), new_memo);
      EXPECT_FALSE(fs_->Exists(kPacked));
      EXPECT_FALSE(fs_->Exists(kPackedMemo));
      ASSERT_EQ(Build(itm_), ErrorCode::kNone);
      // B was record 2 before the pack and is record 1 now; its notes show that the data and memo
      // files belong together.
      ASSERT_EQ(Get(itm_, 1), ErrorCode::kNone);
      EXPECT_EQ(NotesText(), "kept notes");
      ExpectSound();
    } else {
      EXPECT_EQ(Open(itm_), ErrorCode::kNone);
      itm_.Close();
      EXPECT_EQ(ReadAll(kData), old_data);
      EXPECT_EQ(ReadAll(kMemo), old_memo);
      EXPECT_EQ(ReadAll(kPacked), packed);
      ASSERT_EQ(Pack(itm_), ErrorCode::kNone);  // writes it afresh
      itm_.Close();
      EXPECT_EQ(ReadAll(kMemo), new_memo);
      EXPECT_FALSE(fs_->Exists(kPacked));
    }
  }
}

}  // namespace
}  // namespace lenslog
