// BUILD as a statement on the equipment file.
#include <gtest/gtest.h>

#include <cstring>

#include "app/declarations.h"
#include "engine/format/datafile.h"
#include "engine/ops/build.h"
#include "engine/ops/keycheck.h"
#include "engine/ops/records.h"
#include "engine/tests/engine_fixture.h"

namespace lenslog {
namespace {

const std::string kDat = "/data/LENSLG.DAT";

// Gives each test a newly created equipment file without records. gtest skips the test body when
// the ASSERT in SetUp fails, so no test runs on a file that Create could not make.
class BuildFileTest : public EngineTest {
 protected:
  void SetUp() override {
    EngineTest::SetUp();
    ASSERT_EQ(Create(itm_), ErrorCode::kNone);
  }
  void TearDown() override {
    itm_.Close();
    EngineTest::TearDown();
  }
  // Copies only the bytes each string has: the rest of a field stays as Clear left it, and a
  // string longer than its field would run into the next one.
  void Fill(const std::string& dept, const std::string& make, const std::string& vendor) {
    Clear(itm_);
    std::memcpy(itm_.record(), dept.data(), dept.size());
    std::memcpy(itm_.record() + 55, make.data(), make.size());
    std::memcpy(itm_.record() + 116, vendor.data(), vendor.size());
  }
  // Every key's entries in order, as (record, value) pairs.
  std::vector<std::vector<std::pair<uint32_t, std::vector<uint8_t>>>> AllEntries() {
    std::vector<std::vector<std::pair<uint32_t, std::vector<uint8_t>>>> keys;
    for (size_t k = 0; k < itm_.key_count(); ++k) {
      KeyFile& kf = itm_.key(k);
      EXPECT_EQ(CheckKeyFile(kf), "") << "key " << k;
      auto& entries = keys.emplace_back();
      auto at = kf.First();
      // A key without entries keeps its empty list, so that keys[k] still belongs to key k.
      if (!at.ok() || !*at) continue;
      KeyCursor c = **at;
      // First already stands on an entry, so the entry is taken before Next moves the cursor;
      // testing Next first would lose it.
      do entries.emplace_back(c.record(kf.entry_size()),
                              std::vector<uint8_t>(c.value(kf.entry_size()), c.value(kf.entry_size()) + kf.key_length()));
      while (*kf.Next(c));
    }
    return keys;
  }

  DataFile itm_{kEquipmentDecl, files_, clock_};
};

TEST_F(BuildFileTest, EmptyFileGetsEmptyKeyFiles) {
  EXPECT_EQ(Build(itm_), ErrorCode::kNone);
  itm_.Close();
  for (const char* k : {"/data/LENSLG.K01", "/data/LENSLG.K02", "/data/LENSLG.K03"}) {
    std::vector<uint8_t> bytes = ReadAll(k);
    ASSERT_EQ(bytes.size(), 1024u) << k;
    EXPECT_EQ(bytes[0], 1);   // root 1
    EXPECT_EQ(bytes[8], 1);   // one node
    EXPECT_EQ(bytes[33], 1);  // depth 1
  }
}

TEST_F(BuildFileTest, RebuiltKeysEqualTheKeysGrownByTheRecordOperations) {
  static const char* kDepts[] = {"Studio", "LAB", "lab", "", "Darkroom"};
  static const char* kMakes[] = {"Nikon", "", "Canon", "canon", "Leica", "Sinar"};
  // The cycles of 5 and 6 meet so that r = 13 and r = 43 have both department and make blank.
  // Neither is deleted below, so key 0 must end up with fewer entries than there are records.
  for (int r = 0; r < 60; ++r) {
    Fill(kDepts[r % 5], kMakes[r % 6], r % 7 == 0 ? "" : "Vendor" + std::to_string(r % 11));
    ASSERT_EQ(Add(itm_), ErrorCode::kNone);
  }
  for (uint32_t r : {3u, 17u, 40u}) {
    ASSERT_EQ(Get(itm_, r), ErrorCode::kNone);
    ASSERT_EQ(Delete(itm_), ErrorCode::kNone);
  }
  const auto grown = AllEntries();
  EXPECT_LT(grown[0].size(), Records(itm_));  // blank department and make: no entry

  Fill("KEEP", "THIS", "BUFFER");
  std::vector<uint8_t> buffer(itm_.record(), itm_.record() + kEquipmentDecl.record_length);
  // Makes a record current, so that the zero Pointer after Build shows that Build gave it up. Get
  // also overwrites the buffer, which is why it is filled a second time.
  ASSERT_EQ(Get(itm_, 5), ErrorCode::kNone);
  Fill("KEEP", "THIS", "BUFFER");
  EXPECT_EQ(Build(itm_), ErrorCode::kNone);
  EXPECT_EQ(std::vector<uint8_t>(itm_.record(), itm_.record() + kEquipmentDecl.record_length), buffer);
  EXPECT_EQ(Pointer(itm_), 0u);
  EXPECT_EQ(AllEntries(), grown);
  // Building one key must leave the others as they were, so all keys are compared again.
  EXPECT_EQ(Build(itm_, BY_MAKE), ErrorCode::kNone);
  EXPECT_EQ(AllEntries(), grown);
  // Equal values do occur, as r = 0 and r = 30 both hold Studio and Nikon, but these keys must not
  // cause a duplicate report.
  EXPECT_FALSE(fs_->Exists("/data/LENSLG.BLD"));
}

// All keys from one pass while every sort area can hold every record; key by
// key, through run files, once they cannot: the same files either way.
TEST_F(BuildFileTest, ASortAreaThatCanFillGivesTheSameKeyFiles) {
  for (int r = 0; r < 40; ++r) {
    Fill("D" + std::to_string(r % 3), "M" + std::to_string(r % 7), "V" + std::to_string(r % 5));
    ASSERT_EQ(Add(itm_), ErrorCode::kNone);
  }
  ASSERT_EQ(Build(itm_), ErrorCode::kNone);
  itm_.Close();
  const char* kKeys[] = {"/data/LENSLG.K01", "/data/LENSLG.K02", "/data/LENSLG.K03"};
  std::vector<std::vector<uint8_t>> one_pass;
  for (const char* k : kKeys) one_pass.push_back(ReadAll(k));
  // Room for 6 entries against 40 records forces the build through run files.
  SetSortAreaEntries(6);
  // EXPECT rather than ASSERT, so that a wrong result still reaches the reset below; the setting
  // is not part of itm_ and would carry over into later tests.
  EXPECT_EQ(Build(itm_), ErrorCode::kNone);
  SetSortAreaEntries(0);
  itm_.Close();
  for (size_t k = 0; k < std::size(kKeys); ++k) EXPECT_EQ(ReadAll(kKeys[k]), one_pass[k]) << kKeys[k];
  EXPECT_FALSE(fs_->Exists("/data/LENSLG.KTP"));
}

TEST_F(BuildFileTest, AClosedFileWithAMissingKeyFileIsOpenedAndRebuilt) {
  Fill("LAB", "Nikon", "Acme");
  ASSERT_EQ(Add(itm_), ErrorCode::kNone);
  itm_.Close();
  ASSERT_TRUE(fs_->Delete("/data/LENSLG.K02").ok());
  // Open refuses and leaves the file closed, so the Build that follows has to open it without the
  // missing key file.
  EXPECT_EQ(Open(itm_), ErrorCode::kKeyFileMustBeRebuilt);
  EXPECT_FALSE(itm_.is_open());
  EXPECT_EQ(Build(itm_), ErrorCode::kNone);
  ASSERT_TRUE(itm_.is_open());
  ASSERT_EQ(itm_.key_count(), 3u);
  EXPECT_EQ(itm_.key(BY_MAKE).header().entries, 1u);
}

TEST_F(BuildFileTest, ARecordCutShortHaltsInBuild) {
  for (int r = 0; r < 3; ++r) {
    Fill("LAB", "Nikon", "Acme");
    ASSERT_EQ(Add(itm_), ErrorCode::kNone);
  }
  itm_.Close();
  std::vector<uint8_t> bytes = ReadAll(kDat);
  // The cut falls inside the third record, since a record is longer than 10 bytes; the header at
  // the front is untouched.
  bytes.resize(bytes.size() - 10);
  WriteAll(kDat, bytes);
  EXPECT_HALT(Build(itm_), ErrorCode::kInvalidDataFile);
  EXPECT_FALSE(fs_->Exists("/data/LENSLG.KTP"));
}

TEST_F(BuildFileTest, ALogFileHalts59) {
  // An empty log is enough: its presence alone must stop Build.
  WriteAll("/data/LENSLG.LOG", {});
  EXPECT_HALT(Build(itm_), ErrorCode::kLogoutAlreadyActive);
}

}  // namespace
}  // namespace lenslog
