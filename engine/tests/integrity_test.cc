/*
 * Damages a small equipment data file one way at a time and compares the exact list of problems
 * that CheckIntegrity returns. The fixture builds three records; the damage then goes in through
 * the open file's header and keys, or through the raw bytes once the file is closed. A second test
 * leaves a change log beside the files and follows it through FindWorkFiles, the check and the
 * next open.
 */
#include "engine/ops/integrity.h"

#include <gtest/gtest.h>

#include <functional>

#include "base/endian.h"
#include "engine/format/change_journal.h"
#include "engine/tests/equipment_fixture.h"

namespace lenslog {

// Stands outside the unnamed namespace so that GoogleTest finds it by argument-dependent lookup
// and can print problems as text.
void PrintTo(const IntegrityProblem& p, std::ostream* os) { *os << p.file << ": " << p.text; }

namespace {

constexpr char kData[] = "/data/LENSLG.DAT";
// Record n starts at 636 + (n - 1) * 346, so record 2 is at 982 and record 3 at 1328. The cases
// below use the four bytes at offset 1 of a record as its memo block and offset 5 as the start of
// its data.
constexpr size_t kRecord1 = 636, kRecordLength = 346;

class IntegrityTest : public EquipmentTest {
 protected:
  // Three records, the first two with memos, the third deleted.
  void SetUp() override {
    EquipmentTest::SetUp();
    AddItem({"Studio", "Nikon", "F3", "Adorama", 100, "first notes"});
    AddItem({"Lab", "Jobo", "", "B&H", 200, "second notes"});
    AddItem({"", "", "", "", 0, ""});
    ASSERT_EQ(Get(itm_, 3), ErrorCode::kNone);
    // Record 3 becomes the one entry of the deleted chain, which the header cases count on.
    ASSERT_EQ(Delete(itm_), ErrorCode::kNone);
  }
  // The log a writer stopped after `count` changes would leave, each
  // writing the data of deleted record 3 (which nothing reads): bytes the
  // file holds already, or new ones.
  void LeaveLog(size_t count, bool in_files = false) {
    itm_.Close();
    const uint64_t at = kRecord1 + 2 * kRecordLength + 5;
    const std::vector<uint8_t> data = ReadAll(kData);
    auto log = ChangeLog::Create(*fs_, "/data/LENSLG.JNL", "", 4096);
    ASSERT_TRUE(log.ok());
    for (size_t i = 0; i < count; ++i) {
      std::vector<uint8_t> bytes(data.begin() + ptrdiff_t(at), data.begin() + ptrdiff_t(at + 20));
      // The first change writes twenty 'a', the second twenty 'b', to the same place.
      if (!in_files) bytes.assign(20, uint8_t('a' + i));
      ASSERT_TRUE(*(*log)->Append({{kLoggedDataFile, at, bytes}}));
    }
  }
  void EditData(const std::function<void(std::vector<uint8_t>&)>& edit) {
    // Closed first and left closed, since the edit may change the file's length.
    itm_.Close();
    auto bytes = ReadAll(kData);
    edit(bytes);
    WriteAll(kData, bytes);
  }
};

TEST_F(IntegrityTest, FindsEachKindOfDamageInTheFileItIsIn) {
  struct Case {
    const char* name;
    std::function<void()> damage;
    std::vector<IntegrityProblem> expected;
  } cases[] = {
      {"sound", [] {}, {}},
      {"deleted count",
       [this] {
         itm_.header().deleted = 2;
         EXPECT_TRUE(itm_.WriteHeader().ok());
       },
       {{kData, "the header's deleted count is 2, the deleted chain holds 1"}}},
      {"deleted chain through a live record",
       [this] {
         // Record 3 also drops off the chain here, yet one problem is expected: a broken chain is
         // reported without the faults that follow from it.
         itm_.header().chain_head = 2;
         EXPECT_TRUE(itm_.WriteHeader().ok());
       },
       {{kData, "the deleted chain reaches record 2, which is not deleted"}}},
      {"a deleted record off the chain",
       [this] {
         // Head and count are cleared together, so the header agrees with itself and record 3
         // alone shows the fault.
         itm_.header().chain_head = 0;
         itm_.header().deleted = 0;
         EXPECT_TRUE(itm_.WriteHeader().ok());
       },
       {{kData, "1 deleted records are not on the deleted chain"}}},
      {"missing key entry",
       [this] {
         // Remove needs the value as well as the record number; this Get fills saved_values for
         // record 2.
         ASSERT_EQ(Get(itm_, 2), ErrorCode::kNone);
         ASSERT_TRUE(itm_.key(BY_VENDER).Remove(2, itm_.saved_values[BY_VENDER]).ok());
       },
       {{"/data/LENSLG.K03", "record 2 has no entry"}}},
      {"a key entry of a deleted record",
       [this] {
         ASSERT_EQ(Get(itm_, 2), ErrorCode::kNone);
         // Record 2 keeps its own entry; the new one pairs its value with deleted record 3.
         ASSERT_TRUE(itm_.key(BY_VENDER).Insert(3, itm_.saved_values[BY_VENDER]).ok());
       },
       {{"/data/LENSLG.K03", "the entry of record 3 belongs to no live record with a kept value"}}},
      {"a department changed behind its key",
       [this] { EditData([](auto& b) { b[kRecord1 + kRecordLength + 5] ^= 0x01; }); },
       {{"/data/LENSLG.K01", "the entry of record 2 does not hold the record's value"}}},
      {"two records share a memo",
       [this] { EditData([](auto& b) { PutU32(&b[kRecord1 + kRecordLength + 1], 1); }); },
       {{"/data/LENSLG.MEM", "record 2: memo block 1 is also used by record 1"}}},
      {"a record cut short",
       [this] { EditData([](auto& b) { b.resize(b.size() - 10); }); },
       {{kData, "holds 2 whole records, the header counts 3"},
        {kData, "the deleted chain reaches record 3, which is not in the file"}}},
      {"a missing memo file",
       [this] {
         itm_.Close();
         ASSERT_TRUE(fs_->Delete("/data/LENSLG.MEM").ok());
       },
       {{"/data/LENSLG.MEM", "is missing"}}},
      {"a damaged memo header",
       [this] {
         itm_.Close();
         WriteAll("/data/LENSLG.MEM", {'X', '3', 0, 0, 0, 0});
       },
       {{"/data/LENSLG.MEM", "cannot be opened: INVALID MEMO FILE (60)"}}},
      {"not a data file",
       [this] { EditData([](auto& b) { b[0] = 'X'; }); },
       {{kData, "is not a data file: the header is short or lacks its signature"}}},
      {"changes left in the change log",
       [this] { LeaveLog(1); },
       {{kData, "an operation was interrupted; a repair writes the 1 change waiting in /data/LENSLG.JNL to the files"}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // The framework has already run SetUp once, so tear down before building fresh files; its own
    // TearDown then matches the last case's SetUp.
    TearDown();
    SetUp();
    c.damage();
    itm_.Close();
    EXPECT_EQ(CheckIntegrity(itm_), c.expected);
  }
}

// The change log is a work file: check says what the next open makes of
// it, and that open writes its changes and removes it.
TEST_F(IntegrityTest, ListsTheChangeLogAndTheNextOpenRemovesIt) {
  const std::string fate = "work file (4096 bytes): the change log, ";
  LeaveLog(2);
  EXPECT_EQ(FindWorkFiles(*fs_, itm_.decl()),
            (std::vector<IntegrityProblem>{{"/data/LENSLG.JNL", fate + "2 changes waiting to be written to the files; "
                                                                       "the next open for writing writes them and removes it"}}));
  // Made over the log of two changes, which the new one replaces.
  LeaveLog(0);
  EXPECT_EQ(FindWorkFiles(*fs_, itm_.decl()),
            (std::vector<IntegrityProblem>{
                {"/data/LENSLG.JNL", fate + "no changes waiting; the next open for writing removes it"}}));
  // A copy of the files made while the writer ran: its changes are there.
  LeaveLog(2, true);
  EXPECT_EQ(FindWorkFiles(*fs_, itm_.decl()),
            (std::vector<IntegrityProblem>{
                {"/data/LENSLG.JNL", fate + "2 changes that the files hold already; the next open for writing removes it"}}));
  // Changes the files hold already are no problem to the check, unlike the waiting change in the
  // damage test.
  EXPECT_EQ(CheckIntegrity(itm_), std::vector<IntegrityProblem>{});
  itm_.Close();
  LeaveLog(2);
  ASSERT_EQ(Open(itm_), ErrorCode::kNone);
  EXPECT_FALSE(fs_->Exists("/data/LENSLG.JNL"));
  itm_.Close();
  // The open wrote into the deleted record's data, so the files stay sound.
  EXPECT_EQ(CheckIntegrity(itm_), std::vector<IntegrityProblem>{});
}

}  // namespace
}  // namespace lenslog
