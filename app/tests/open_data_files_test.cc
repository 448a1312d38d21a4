#include <gtest/gtest.h>

#include <cstdio>

#include "app/program.h"
#include "app/tests/app_fixture.h"
#include "engine/ops/records.h"
#include "engine/ops/recovery.h"
#include "screen/centre.h"

namespace lenslog {
namespace {

using OpenDataFilesTest = AppFixture;

const char* const kEquipmentFiles[] = {"/data/LENSLG.DAT", "/data/LENSLG.K01", "/data/LENSLG.K02",
                                       "/data/LENSLG.K03", "/data/LENSLG.MEM"};

// Both files made as a first start makes them, then closed again.
void MakeFiles() {
  SetColourOverride(7, 0);
  G_OPENFILES();
  ITM_FILE.Close();
  CON_FILE.Close();
}

TEST_F(OpenDataFilesTest, FirstStartCreatesEveryFileSilentlyAndClearsTheScreen) {
  SetColourOverride(7, 0);
  G_OPENFILES();
  for (const char* path : kEquipmentFiles) EXPECT_TRUE(Files().Exists(path)) << path;
  EXPECT_TRUE(Files().Exists("/data/CONTROL.DAT"));
  EXPECT_TRUE(ITM_FILE.is_open());
  EXPECT_TRUE(CON_FILE.is_open());
  EXPECT_EQ(Records(CON_FILE), 0u);
  EXPECT_EQ(keys_.Remaining(), 0u);  // nothing asked: a prompt would wait for ever
  EXPECT_EQ(LookWith("OPENING FILE: CONTROL.DAT").Text(25, 1, 80), Centre("OPENING FILE: CONTROL.DAT", 80));
  EXPECT_EQ(LookWith("OPENING FILE: CONTROL.DAT").Attr(25, 29), 0x07);
  EXPECT_EQ(VideoText(Video()), std::string(25, '\n'));
}

// A key file that is missing or fails its open checks (38) is built again.
TEST_F(OpenDataFilesTest, AMissingOrDamagedKeyFileIsRebuiltWithTheNoticeInReverse) {
  struct Case {
    const char* name;
    uint64_t keep;  // bytes of LENSLG.K02 left; 0 deletes it
  } cases[] = {{"missing", 0}, {"cut to 1000 bytes", 1000}, {"header cut short", 20}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    MakeFiles();
    if (c.keep == 0) {
      ASSERT_TRUE(Files().Delete("/data/LENSLG.K02").ok());
    } else {
      auto key = Files().Open("/data/LENSLG.K02", OpenMode::kReadWrite);
      ASSERT_TRUE(key.ok());
      ASSERT_TRUE((*key)->Truncate(c.keep).ok());
    }
    SetColourOverride(7, 0);
    G_OPENFILES2(ITM_FILE);
    const Look& notice = LookWith("REBUILDING KEY FILES FOR LENSLG.DAT");
    EXPECT_EQ(notice.Text(25, 1, 80), Centre("REBUILDING KEY FILES FOR LENSLG.DAT", 80));
    EXPECT_EQ(notice.Attr(25, 1), 0x70);
    EXPECT_EQ(notice.Attr(25, 40), 0x70);
    EXPECT_TRUE(Files().Exists("/data/LENSLG.K02"));
    EXPECT_TRUE(ITM_FILE.is_open());
    EXPECT_EQ(LastError(), ErrorCode::kNone);
    EXPECT_EQ(RowBytes(Video(), 25), std::string(80, ' '));  // cleared after the build
    EXPECT_EQ(Video().at(25, 1).attr, 0x07);
    ITM_FILE.Close();
  }
}

TEST_F(OpenDataFilesTest, AnOperationCutShortIsRepairedLikeALostKeyFile) {
  MakeFiles();
  ASSERT_EQ(Open(ITM_FILE), ErrorCode::kNone);
  Clear(ITM_FILE);
  ASSERT_EQ(Add(ITM_FILE), ErrorCode::kNone);
  BeginChange(ITM_FILE, Change::kPut);  // and the program is killed here
  ITM_FILE.Close();
  SetColourOverride(7, 0);
  G_OPENFILES2(ITM_FILE);
  EXPECT_EQ(LookWith("REBUILDING KEY FILES FOR LENSLG.DAT").Text(25, 1, 80),
            Centre("REBUILDING KEY FILES FOR LENSLG.DAT", 80));
  EXPECT_TRUE(ITM_FILE.is_open());
  EXPECT_FALSE(ChangePending(ITM_FILE.header()));
  EXPECT_EQ(Records(ITM_FILE), 1u);
  EXPECT_EQ(LastError(), ErrorCode::kNone);
}

// A file that cannot be made usable: the stop prompt comes back after Enter
// until Esc ends the program with exit code 0. Each prompt's two message
// lines go to standard error, for the death test to match.
void OpenAndReportPrompts(AppFixture& fixture, ScriptedKeyboard& keys) {
  (void)fixture;
  keys.SetIdleHook([] {
    std::fprintf(stderr, "[%s|%s]\n", RowBytes(Video(), 13).substr(17, 46).c_str(),
                 RowBytes(Video(), 14).substr(17, 46).c_str());
  });
  keys.Key(keys::kEnter, 200).Key(keys::kEsc, 200);
  SetColourOverride(7, 0);
  G_OPENFILES2(ITM_FILE);
}

using OpenDataFilesDeathTest = OpenDataFilesTest;

TEST_F(OpenDataFilesDeathTest, AMissingMemoFileStopsUntilEsc) {
  MakeFiles();
  ASSERT_TRUE(Files().Delete("/data/LENSLG.MEM").ok());
  const std::string first = Centre("'Cannot Open Memo File for LENSLG.DATMEMO FILE", 46);
  const std::string more = Centre("NOT FOUND'", 46);
  // Shown once, then again after Enter.
  const std::string prompt = "\\[" + first + "\\|" + more + "\\]";
  EXPECT_EXIT(OpenAndReportPrompts(*this, keys_), testing::ExitedWithCode(0), prompt + "\n(.*\n)*" + prompt);
}

TEST_F(OpenDataFilesDeathTest, AnyOtherOpenFailureStopsWithCannotOpen) {
  MakeFiles();
  // A key file of another key: its entry size (offset 31) does not match.
  std::unique_ptr<File> key = std::move(*Files().Open("/data/LENSLG.K01", OpenMode::kReadWrite));
  const uint8_t wrong_size[2] = {99, 0};
  ASSERT_TRUE(key->Write(31, wrong_size, sizeof wrong_size).ok());
  key.reset();
  SetColourOverride(7, 0);
  EXPECT_EXIT(OpenAndReportPrompts(*this, keys_), testing::ExitedWithCode(0), "'Cannot Open LENSLG.DAT - Error: ");
}

}  // namespace
}  // namespace lenslog
