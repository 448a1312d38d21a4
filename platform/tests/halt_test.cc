/*
 * Pins down the text and side effects of a run-time halt: the error lines, the system report with
 * its open-file table, the dump file and the exit code. The report tests call the line builders
 * directly and compare strings, while the halt tests run the whole path on an in-memory file
 * system, with an exit hook that throws so control comes back to the test. Last error, DOS error,
 * open-file list, exit hook and file system are process-wide, so tests set what they rely on and
 * undo what would outlive them.
 */
#include "platform/halt.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <memory>
#include <string>

#include "base/end_reason.h"
#include "base/errors.h"
#include "platform/files.h"
#include "platform/open_files.h"

namespace lenslog {
namespace {

const DateTime kEvening = {2026, 3, 7, 21, 5, 0, 0};

class HaltReportTest : public ::testing::Test {
 protected:
  // Both error values outlive a test, and the fourth report line is built from the DOS error, so a
  // leftover would change the expected text.
  void SetUp() override {
    ClearError();
    SetDosError(0);
  }
};

TEST_F(HaltReportTest, ReportLines) {
  auto lines = HaltReportLines("ERROR IN OPEN", ErrorCode::kInvalidDataFile, kEvening);
  ASSERT_EQ(lines.size(), 4u);
  EXPECT_EQ(lines[0], "VESTRAL " + std::string(kRuntimeVersion) + "  3/07/26  9:05 pm");
  EXPECT_EQ(lines[1], "ERROR IN OPEN");
  EXPECT_EQ(lines[2], "ERROR CODE:36 INVALID DATA FILE");
  EXPECT_EQ(lines[3], "DOS ERROR :0 ");
  // The substr skips the 8 characters of "VESTRAL " and the version, leaving the separator and the
  // date. Midnight prints as 12:00 am and the year 2000 as 00. A one-digit month or hour is padded
  // with a space, hence the double spaces in the first line above.
  EXPECT_EQ(HaltReportLines("x", ErrorCode::kInvalidFunctionNumber, {2000, 12, 31, 0, 0})[0].substr(8 + kRuntimeVersion.size()),
            " 12/31/00 12:00 am");
}

// 73 still finds its own text, while 74 is printed as 1000 and not as itself.
TEST_F(HaltReportTest, CodeAboveTheTableIsAnInternalError) {
  EXPECT_EQ(HaltReportLines("x", static_cast<ErrorCode>(74), kEvening)[2], "ERROR CODE:1000 ** INTERNAL ERROR **");
  EXPECT_EQ(HaltReportLines("x", ErrorCode::kMemoFileNotFound, kEvening)[2], "ERROR CODE:73 MEMO FILE NOT FOUND");
}

// Rows one and two differ only in errno: a would-block turns DOS error 5 into 32. Rows two and
// three differ only in the error code: when that already says access denied, the line shows 0,
// otherwise 5 is printed. A number without a text, such as 40, keeps its number.
TEST_F(HaltReportTest, DosErrorChoice) {
  struct Case {
    uint16_t dos;
    int os_errno;
    ErrorCode code;
    const char* line;
  } cases[] = {
      {5, EWOULDBLOCK, ErrorCode::kAccessDenied, "DOS ERROR :32 SHARING VIOLATION"},
      {5, EACCES, ErrorCode::kAccessDenied, "DOS ERROR :0 "},
      {5, EACCES, ErrorCode::kInvalidDataFile, "DOS ERROR :5 ACCESS DENIED"},
      {2, ENOENT, ErrorCode::kKeyFileMustBeRebuilt, "DOS ERROR :2 FILE NOT FOUND"},
      {0, 0, ErrorCode::kInvalidDataFile, "DOS ERROR :0 "},
      {40, 0, ErrorCode::kInvalidDataFile, "DOS ERROR :40 UNKNOWN DOS ERROR"},
  };
  for (const auto& c : cases) {
    SetDosError(c.dos, c.os_errno);
    EXPECT_EQ(HaltReportLines("x", c.code, kEvening)[3], c.line) << c.dos << "/" << c.code;
  }
}

TEST_F(HaltReportTest, SystemReportListsTheOpenFiles) {
  auto lines = SystemReportLines();
  EXPECT_EQ(lines.back(), "-------------------");
  EXPECT_EQ(lines[0].rfind("COMPUTER  :", 0), 0u);
  EXPECT_EQ(lines[1].rfind("OPER. SYS.:", 0), 0u);
  EXPECT_EQ(lines[2].rfind("CONV MEM  :", 0), 0u);
  // The three characters after the kind fill the columns between kind and path, here "O R". The
  // key entry below leaves them out and gets blanks.
  auto handle = AddOpenFile({"/data/LENSLG.DAT", 0, FileKind::kFile, 'O', ' ', 'R'});
  ASSERT_TRUE(handle.ok());
  auto key = AddOpenFile({"/data/LENSLG.K01", 0, FileKind::kKey});
  ASSERT_TRUE(key.ok());
  lines = SystemReportLines();
  ASSERT_GE(lines.size(), 4u);
  // Counted from the end, because the number of lines before the file table is not fixed here. The
  // handles 05 and 06 need a list that was empty before this test.
  EXPECT_EQ(lines[lines.size() - 4], "OPEN FILES:");
  EXPECT_EQ(lines[lines.size() - 3], "  1| 05 FILE O R /data/LENSLG.DAT");
  EXPECT_EQ(lines[lines.size() - 2], "  2| 06  KEY     /data/LENSLG.K01");
  RemoveOpenFile(*handle);
  RemoveOpenFile(*key);
}

TEST(OpenFiles, ASecondEntryForAPathIsRefusedAndHandlesAreReused) {
  auto a = AddOpenFile({"/d/A.DAT", 0, FileKind::kFile});
  ASSERT_TRUE(a.ok());
  EXPECT_EQ(AddOpenFile({"/d/A.DAT", 0, FileKind::kMemo}).status().code(), ErrorCode::kFileAlreadyOpen);
  auto b = AddOpenFile({"/d/B.DAT", 0, FileKind::kFile});
  RemoveOpenFile(*a);
  EXPECT_FALSE(IsFileListed("/d/A.DAT"));
  // B still holds the next handle, so C gets the freed number of A and does not go after B.
  auto c = AddOpenFile({"/d/C.DAT", 0, FileKind::kFile});
  EXPECT_EQ(*c, *a);
  RemoveOpenFile(*b);
  RemoveOpenFile(*c);
  EXPECT_TRUE(OpenFilesList().empty());
}

struct HaltedForTest {
  ErrorCode code;
};
// Throwing unwinds out of Halt, so the test process survives and can look at what was written.
void ThrowHalt(ErrorCode code) { throw HaltedForTest{code}; }

TEST(Halt, AppendsBothReportsToTheDumpFileAndEndsWithReason72) {
  auto fs = NewMemFileSystem();
  SetFiles(fs.get());
  RememberStartupDirectory("/start");
  SetHaltExitForTesting(&ThrowHalt);
  SetDosError(0);
  // Two halts, so that the dump shows whether the second report was added or replaced the first.
  for (int i = 0; i < 2; ++i) {
    try {
      Halt("ERROR IN ADD", ErrorCode::kInvalidDataFile);
    } catch (const HaltedForTest& h) {
      EXPECT_EQ(h.code, ErrorCode::kInvalidDataFile);
    }
  }
  // Both globals are reset before the first ASSERT, which returns from the test on failure and
  // would leave the global pointing at a destroyed file system.
  SetHaltExitForTesting(nullptr);
  SetFiles(nullptr);
  EXPECT_EQ(EndReason(), ErrorCode::kRunTimeHalt);
  auto dump = fs->Open("/start/VESTRAL.DMP", OpenMode::kReadOnly);
  ASSERT_TRUE(dump.ok());
  std::string text(size_t(*(*dump)->Size()), '\0');
  ASSERT_TRUE((*dump)->Read(0, text.data(), text.size()).ok());
  EXPECT_NE(text.find("\r\nERROR IN ADD\r\nERROR CODE:36 INVALID DATA FILE\r\n"), std::string::npos);
  size_t first_end = text.find("-------------------\r\n");
  ASSERT_NE(first_end, std::string::npos);
  EXPECT_NE(text.find("-------------------\r\n", first_end + 1), std::string::npos);  // appended
}

// Past 256 KB the oldest whole reports go; the newest stays.
TEST(Halt, TheDumpFileKeepsItsNewestReportsWithinItsCap) {
  auto fs = NewMemFileSystem();
  SetFiles(fs.get());
  RememberStartupDirectory("/start");
  // Two of these take just over 240 KB, so less than 16 KB is left below the cap for the sixty new
  // reports.
  const std::string old_report = "VESTRAL old\r\n" + std::string(120 * 1024, 'x') + "\r\n-------------------\r\n";
  {
    auto dump = fs->Create("/start/VESTRAL.DMP");
    ASSERT_TRUE(dump.ok());
    for (int i = 0; i < 2; ++i) ASSERT_TRUE((*dump)->Write(i * old_report.size(), old_report.data(), old_report.size()).ok());
  }
  SetHaltExitForTesting(&ThrowHalt);
  SetDosError(0);
  for (int i = 0; i < 60; ++i) {
    try {
      Halt("/start/LENSLG.DAT :100", ErrorCode::kDiskFull);
    } catch (const HaltedForTest&) {
    }
  }
  SetHaltExitForTesting(nullptr);
  SetFiles(nullptr);
  auto dump = fs->Open("/start/VESTRAL.DMP", OpenMode::kReadOnly);
  ASSERT_TRUE(dump.ok());
  std::string text(size_t(*(*dump)->Size()), '\0');
  ASSERT_TRUE((*dump)->Read(0, text.data(), text.size()).ok());
  EXPECT_LE(text.size(), 256u * 1024);
  // First and last match coincide once no more than one old report is left.
  EXPECT_EQ(text.find("VESTRAL old"), text.rfind("VESTRAL old"));  // one of the two is gone
  EXPECT_TRUE(text.starts_with("VESTRAL "));  // whole reports only
  const std::string newest = text.substr(text.rfind("VESTRAL "));
  EXPECT_NE(newest.find("\r\nERROR CODE:100 DISK FULL\r\n"), std::string::npos);
  EXPECT_TRUE(newest.ends_with("-------------------\r\n"));
}

// Access denied together with a would-block errno is changed to a sharing violation before the
// halt, so both the hook and LastError see the new code.
TEST(Halt, IoFailureNamesThePathAndASharingViolationBecomes64) {
  SetHaltExitForTesting(&ThrowHalt);
  ClearError();
  try {
    HaltOnIoError("/d/LENSLG.DAT", Status::Error(ErrorCode::kAccessDenied, EWOULDBLOCK));
  } catch (const HaltedForTest& h) {
    EXPECT_EQ(h.code, ErrorCode::kSharingViolation);
  }
  EXPECT_EQ(LastError(), ErrorCode::kSharingViolation);
  SetHaltExitForTesting(nullptr);
}

// No exit hook is set, so the real exit runs, in the child process that EXPECT_EXIT starts. The
// pattern is matched against what the child wrote to stderr.
TEST(HaltDeathTest, EndsTheProgramWithExitCode255) {
  RememberStartupDirectory(::testing::TempDir());
  EXPECT_EXIT(Halt("ERROR IN OPEN", ErrorCode::kInvalidDataFile), ::testing::ExitedWithCode(255),
              "ERROR CODE:36 INVALID DATA FILE");
}

}  // namespace
}  // namespace lenslog
