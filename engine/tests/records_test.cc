/*
 * Exercises ADD, GET, PUT, DELETE and CLEAR on the equipment file, then ADD, GET, PUT and DELETE
 * on control-file records. The operations exchange data through shared buffers such as ITM and
 * CON, so a test fills the buffer, calls the operation, then looks at the buffer, the current
 * record number and the header counters. A successful ADD or read makes a record current, which
 * PUT and DELETE need. Tests that look at file bytes close the file first.
 */
#include "engine/ops/records.h"

#include <gtest/gtest.h>

#include "base/endian.h"
#include "engine/tests/equipment_fixture.h"

namespace lenslog {
namespace {

// Key numbers for the calls that take a key; they count from 0, so 3 is the first that names no
// key.
constexpr size_t kByDept = 0, kByMake = 1, kByVender = 2;

TEST_F(EquipmentTest, AddThenGetByNumberRoundTripsRecordAndNotes) {
  AddItem({"Studio", "Nikon", "F3", "Adorama", 123456, "Shutter serviced 1998."});
  uint32_t second = AddItem({"Lab", "Jobo", "ATL-2", "B&H", -5, ""});
  EXPECT_EQ(second, 2u);
  EXPECT_EQ(Records(itm_), 2u);
  Fill({});
  ASSERT_EQ(Get(itm_, 1), ErrorCode::kNone);
  EXPECT_EQ(Trimmed(ITM.DEPT), "Studio");
  EXPECT_EQ(Trimmed(ITM.MODEL), "F3");
  EXPECT_EQ(UnpackDecimal(ITM.COST, 2).ToCents(), 123456);
  EXPECT_EQ(NotesText(), "Shutter serviced 1998.");
  EXPECT_EQ(Pointer(itm_), 1u);
  ASSERT_EQ(Get(itm_, 2), ErrorCode::kNone);
  EXPECT_EQ(NotesText(), "");
  EXPECT_EQ(UnpackDecimal(ITM.COST, 2).ToCents(), -5);

  itm_.Close();  // the record data is scrambled on disk
  auto bytes = ReadAll("/data/LENSLG.DAT");
  ASSERT_EQ(bytes.size(), 636u + 2 * 346);
  EXPECT_EQ(bytes[636], kStatusAdded);
  // A slot starts with a status byte and a four-byte notes pointer, so the first record's
  // department is at 636 + 1 + 4 = 641.
  const std::string dept(bytes.begin() + 641, bytes.begin() + 651);
  EXPECT_EQ(dept.find("Studio"), std::string::npos);
  EXPECT_EQ(GetU32(&bytes[636 + 346 + 1]), 0u);  // no memo for blank notes
}

TEST_F(EquipmentTest, GetOutOfRangeOrDeletedKeepsTheBufferAndForgetsTheCurrentRecord) {
  AddItem({"A", "M1", "", "V"});
  AddItem({"B", "M2", "", "V"});
  ASSERT_EQ(Get(itm_, 2), ErrorCode::kNone);
  ASSERT_EQ(Delete(itm_), ErrorCode::kNone);
  Fill({"Kept", "", "", ""});
  // 0 lies before the first slot, 2 is the slot just deleted and 3 is past the two slots; all
  // three must fail alike.
  for (uint32_t n : {0u, 2u, 3u}) {
    EXPECT_EQ(Get(itm_, n), ErrorCode::kRecordNotFound) << n;
    EXPECT_EQ(Pointer(itm_), 0u) << n;
    EXPECT_EQ(Trimmed(ITM.DEPT), "Kept") << n;
  }
  EXPECT_EQ(ErrorText(), "RECORD NOT FOUND");
}

TEST_F(EquipmentTest, DeletedRecordsAreReusedLastDeletedFirst) {
  for (int i = 1; i <= 8; ++i) AddItem({"D" + std::to_string(i), "M", "", "V"});
  for (uint32_t n : {3u, 7u}) {
    ASSERT_EQ(Get(itm_, n), ErrorCode::kNone);
    ASSERT_EQ(Delete(itm_), ErrorCode::kNone);
  }
  EXPECT_EQ(itm_.header().chain_head, 7u);
  EXPECT_EQ(Records(itm_), 6u);
  // Deleting 3 and then 7 leaves the chain 7, 3. Two ADDs use it up in that order, and the third
  // has to append slot 9 to the eight there were.
  EXPECT_EQ(AddItem({"new", "M", "", "V"}), 7u);
  EXPECT_EQ(AddItem({"new", "M", "", "V"}), 3u);
  EXPECT_EQ(AddItem({"new", "M", "", "V"}), 9u);
  EXPECT_EQ(itm_.header().deleted, 0u);
  EXPECT_EQ(itm_.header().slots, 9u);
  EXPECT_EQ(itm_.header().chain_head, 0u);
}

TEST_F(EquipmentTest, DuplicateAndCaseVariantValuesShareAKeyInRecordOrder) {
  AddItem({"studio", "Nikon", "F3", "V"});
  AddItem({"Lab", "Canon", "A1", "V"});
  AddItem({"STUDIO", "NIKON", "FM2", "V"});
  Fill({"Studio", "nikon", "", ""});
  ASSERT_EQ(GetByKey(itm_, kByDept), ErrorCode::kNone);
  EXPECT_EQ(Pointer(itm_), 1u);  // the lower record number among equal values
  EXPECT_EQ(KeyPointer(itm_, kByDept), 2u);
  // LAB sorts before STUDIO, so record 2 comes first. Records 1 and 3 have the same department and
  // make once case is ignored, so their record numbers decide; the differing models play no part
  // in this key.
  const uint32_t dept_order[] = {2, 1, 3};
  for (uint32_t pos = 1; pos <= 3; ++pos) {
    ASSERT_EQ(GetByPosition(itm_, kByDept, pos), ErrorCode::kNone);
    EXPECT_EQ(Pointer(itm_), dept_order[pos - 1]) << pos;
  }
  EXPECT_EQ(GetByPosition(itm_, kByDept, 4), ErrorCode::kRecordNotFound);
  EXPECT_EQ(GetByPosition(itm_, kByDept, 0), ErrorCode::kRecordNotFound);
  Fill({"Nowhere", "", "", ""});
  EXPECT_EQ(GetByKey(itm_, kByDept), ErrorCode::kRecordNotFound);
  // A wrong key number halts, unlike a value that is not found, which comes back as an error code.
  EXPECT_HALT(GetByKey(itm_, 3), ErrorCode::kInvalidRecordDeclaration);
}

TEST_F(EquipmentTest, BlankKeyComponentsGiveNoEntry) {
  AddItem({"", "", "", "Vendor"});
  AddItem({"", "", "", ""});
  // Both records are stored, yet the three keys hold 0, 0 and 1 entries: a record can be in the
  // file and absent from a key, so entry counts need not equal Records.
  EXPECT_EQ(itm_.key(kByDept).header().entries, 0u);
  EXPECT_EQ(itm_.key(kByMake).header().entries, 0u);
  EXPECT_EQ(itm_.key(kByVender).header().entries, 1u);
  EXPECT_EQ(Records(itm_), 2u);
  ASSERT_EQ(Get(itm_, 2), ErrorCode::kNone);
  EXPECT_EQ(Delete(itm_), ErrorCode::kNone);  // nothing to remove from the keys
}

TEST_F(EquipmentTest, PutTouchesOnlyTheKeysThatChanged) {
  AddItem({"Studio", "Nikon", "F3", "Adorama", 100, "old"});
  ASSERT_EQ(Put(itm_), ErrorCode::kNone);  // right after ADD
  itm_.Close();
  // Taken after the close and compared byte for byte further down, so even a rewrite that left the
  // entries equal but moved them would show.
  const auto keys_before = KeyFileBytes();
  ASSERT_EQ(Get(itm_, 1), ErrorCode::kNone);
  const uint32_t stamp = itm_.header().time;
  // The cost is in none of the keys, so this PUT must leave both the key files and the header's
  // time alone.
  ASSERT_TRUE(PackDecimal(Decimal::FromCents(999), ITM.COST).ok());
  ASSERT_EQ(Put(itm_), ErrorCode::kNone);
  EXPECT_EQ(itm_.header().time, stamp);
  itm_.Close();
  EXPECT_EQ(KeyFileBytes(), keys_before);
  auto data = ReadAll("/data/LENSLG.DAT");
  EXPECT_EQ(data[636], kStatusAdded | kStatusPut);

  ASSERT_EQ(Get(itm_, 1), ErrorCode::kNone);
  EXPECT_EQ(UnpackDecimal(ITM.COST, 2).ToCents(), 999);
  // The make is part of the department key as well as the make key, so this one change has to move
  // entries in both and give the header a new time.
  SetText(ITM.MAKE, "Leica");
  ASSERT_EQ(Put(itm_), ErrorCode::kNone);
  EXPECT_NE(itm_.header().time, stamp);
  Fill({"Studio", "Leica", "", ""});
  EXPECT_EQ(GetByKey(itm_, kByDept), ErrorCode::kNone);
  // The old value must be gone too: a PUT that inserted the new entry without removing the old
  // would still find the record here.
  Fill({"Studio", "Nikon", "", ""});
  EXPECT_EQ(GetByKey(itm_, kByDept), ErrorCode::kRecordNotFound);
  Fill({"", "Leica", "F3", ""});
  EXPECT_EQ(GetByKey(itm_, kByMake), ErrorCode::kNone);
  EXPECT_EQ(NotesText(), "old");
}

TEST_F(EquipmentTest, PutAndDeleteNeedAnAvailableRecord) {
  EXPECT_EQ(Put(itm_), ErrorCode::kRecordNotAvailable);
  EXPECT_EQ(Delete(itm_), ErrorCode::kRecordNotAvailable);
  AddItem({"A", "B", "", ""});
  ASSERT_EQ(Delete(itm_), ErrorCode::kNone);
  EXPECT_EQ(Put(itm_), ErrorCode::kRecordNotAvailable);
  EXPECT_EQ(Delete(itm_), ErrorCode::kRecordNotAvailable);
  itm_.Close();
  EXPECT_EQ(Put(itm_), ErrorCode::kRecordNotAvailable);
  EXPECT_EQ(Pointer(itm_), 0u);
}

TEST_F(EquipmentTest, DeletingTheOnlyRecordEmptiesTheCounters) {
  AddItem({"A", "B", "C", "D", 1, "notes"});
  ASSERT_EQ(Delete(itm_), ErrorCode::kNone);
  const DataHeader& h = itm_.header();
  // DELETE keeps the slot and marks it free, so slots stays 1 and the record count is 1 - 1 = 0. A
  // first or last live number of 0 means there is none.
  EXPECT_EQ(h.slots, 1u);
  EXPECT_EQ(h.deleted, 1u);
  EXPECT_EQ(h.first_live, 0u);
  EXPECT_EQ(h.last_live, 0u);
  EXPECT_EQ(Records(itm_), 0u);
  EXPECT_EQ(Trimmed(ITM.DEPT), "A");  // the buffers keep their contents
  EXPECT_EQ(NotesText(), "notes");
  EXPECT_EQ(itm_.memo()->free_head(), 1u);
}

TEST_F(EquipmentTest, FirstAndLastLiveRecordsFollowDeletes) {
  for (int i = 0; i < 5; ++i) AddItem({"D", "M", "", ""});
  // Deleting 5 after 4 makes the last live record step back over a slot already deleted, from 5 to
  // 3 and not to 4. Deleting 1 then moves the first to 2.
  for (uint32_t n : {4u, 5u, 1u}) {
    ASSERT_EQ(Get(itm_, n), ErrorCode::kNone);
    ASSERT_EQ(Delete(itm_), ErrorCode::kNone);
  }
  EXPECT_EQ(itm_.header().last_live, 3u);
  EXPECT_EQ(itm_.header().first_live, 2u);
  itm_.Close();  // the counters on disk are those of the last operation
  ASSERT_EQ(Open(itm_), ErrorCode::kNone);
  EXPECT_EQ(itm_.header().last_live, 3u);
  EXPECT_EQ(itm_.header().deleted, 3u);
}

TEST_F(EquipmentTest, ClearGivesLowestBlankAndHighestValues) {
  Clear(itm_, 1);
  for (char c : ITM.DEPT) EXPECT_EQ(uint8_t(c), 0xFF);
  // Eleven nines in cents, 999,999,999.99, is the highest cost the field takes; the lowest is the
  // same number negated.
  EXPECT_EQ(UnpackDecimal(ITM.COST, 2).ToCents(), 99999999999);
  // CLEAR reaches the notes buffer as well as the record, here checked at its 255th byte.
  EXPECT_EQ(uint8_t(ITM_NOTES[254]), 0xFF);
  Clear(itm_, -1);
  for (char c : ITM.VENDER) EXPECT_EQ(c, '\0');
  EXPECT_EQ(UnpackDecimal(ITM.COST, 2).ToCents(), -99999999999);
  Clear(itm_);
  EXPECT_EQ(Trimmed(ITM.PURCHASED), "");
  EXPECT_EQ(ITM.COST[0], 0);
  EXPECT_EQ(NotesText(), "");
}

TEST_F(EquipmentTest, AShortRecordHalts) {
  AddItem({"A", "B", "", ""});
  itm_.Close();
  auto bytes = ReadAll("/data/LENSLG.DAT");
  // The header still counts one record of 346 bytes, but 345 are left, so the read cannot be
  // completed.
  bytes.resize(bytes.size() - 1);
  WriteAll("/data/LENSLG.DAT", bytes);
  EXPECT_HALT(Get(itm_, 1), ErrorCode::kInvalidDataFile);  // opens by itself first
}

// The control file: one record, reused after a delete.
TEST_F(EngineTest, ControlFileKeepsItsOneRecord) {
  DataFile con(kControlDecl, files_, clock_);
  ASSERT_EQ(Create(con), ErrorCode::kNone);
  EXPECT_EQ(Get(con, 1), ErrorCode::kRecordNotFound);
  SetText(CON.NAME, "A. Adams");
  ASSERT_EQ(Add(con), ErrorCode::kNone);
  EXPECT_EQ(Records(con), 1u);
  ASSERT_EQ(Delete(con), ErrorCode::kNone);
  // Writes what CON holds into the freed slot 1, so the file does not grow to a second record.
  ASSERT_EQ(Add(con), ErrorCode::kNone);
  EXPECT_EQ(Records(con), 1u);
  EXPECT_EQ(Pointer(con), 1u);
  con.Close();
  EXPECT_EQ(Records(con), 1u);  // reopens
}

// A key without duplicates refuses a second equal value.
TEST_F(EngineTest, AKeyWithoutDuplicatesRefusesASecondValue) {
  static constexpr KeyComponentDecl kName[] = {{kTypeText, 1, 0, 40}};
  // Upper-casing makes "Ansel", "ANSEL" and "ansel" one key value, which is what the refusals
  // below rest on.
  static constexpr KeyDecl kKeys[] = {{"CON:BY_NAME", kKeyUpperCase, kName}};
  FileDecl unique = kControlDecl;
  unique.dos_name = "UNIQUE";
  unique.keys = kKeys;
  DataFile f(unique, files_, clock_);
  ASSERT_EQ(Create(f), ErrorCode::kNone);
  SetText(CON.NAME, "Ansel");
  ASSERT_EQ(Add(f), ErrorCode::kNone);
  SetText(CON.NAME, "ANSEL");
  EXPECT_EQ(Add(f), ErrorCode::kCreatesDuplicateKey);
  EXPECT_EQ(Records(f), 1u);
  SetText(CON.NAME, "Imogen");
  ASSERT_EQ(Add(f), ErrorCode::kNone);
  SetText(CON.NAME, "ansel");
  // The current record is 2, Imogen, and the value belongs to record 1. PUT has to check against
  // the other records before it writes anything.
  EXPECT_EQ(Put(f), ErrorCode::kCreatesDuplicateKey);
  // Replaces the refused name in CON with the stored one, so the next check is on the disk's
  // contents.
  ASSERT_EQ(Get(f, 2), ErrorCode::kNone);
  EXPECT_EQ(Trimmed(CON.NAME), "Imogen");  // nothing was written
}

}  // namespace
}  // namespace lenslog
