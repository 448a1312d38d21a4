/*
 * Checks the file system that fails chosen operations and simulates a crash, first on files in
 * memory and at the end around the machine's real files. A test arms a fault with FailAt or a stop
 * with CrashAfter, goes on working through the same File, and then compares two views: Contents,
 * which has every completed write, and DiskAfterCrash, which has what a restart would find.
 */
#include "platform/fault_files.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <cerrno>
#include <string>

namespace lenslog {
namespace {

std::vector<uint8_t> Bytes(const std::string& s) { return {s.begin(), s.end()}; }

Status WriteText(File& f, uint64_t at, const std::string& s) { return f.Write(at, s.data(), s.size()); }

TEST(FaultFilesTest, FailsTheNthOperationOfAKindOnceOrFromThenOn) {
  for (bool sticky : {false, true}) {
    FaultFileSystem fs;
    auto f = fs.Create("/d/A");
    ASSERT_TRUE(f.ok());
    // The count starts at this call and takes writes only. Write "a" is the first, the sync
    // between does not count, and "b" is the second and fails. "c" then succeeds only when the
    // fault is not sticky, which gives "ac" or "a".
    fs.FailAt(FaultOp::kWrite, 2, ENOSPC, sticky);
    EXPECT_TRUE(WriteText(**f, 0, "a").ok());
    EXPECT_TRUE((*f)->Sync().ok()) << "a sync is not a write";
    Status second = WriteText(**f, 1, "b");
    EXPECT_EQ(second.os_errno(), ENOSPC);
    EXPECT_EQ(second.code(), DosErrorFromErrno(ENOSPC));
    EXPECT_EQ(WriteText(**f, 1, "c").ok(), !sticky);
    EXPECT_EQ(fs.Contents()["/d/A"], Bytes(sticky ? "a" : "ac")) << "a failed write writes nothing";
  }
}

TEST(FaultFilesTest, FailsRenamesCreatesDeletesAndSyncs) {
  FaultFileSystem fs({{"/d/A", Bytes("x")}});
  // Sticky from the first operation of whatever kind, so each of the four calls below fails and
  // the files stay as they were.
  fs.FailAt(FaultOp::kAny, 1, EIO, true);
  EXPECT_EQ(fs.Rename("/d/A", "/d/B").os_errno(), EIO);
  EXPECT_EQ(fs.Create("/d/C").status().os_errno(), EIO);
  EXPECT_EQ(fs.Delete("/d/A").os_errno(), EIO);
  EXPECT_EQ(fs.SyncDir("/d").os_errno(), EIO);
  EXPECT_TRUE(fs.Exists("/d/A"));
  EXPECT_FALSE(fs.Exists("/d/B"));
  EXPECT_FALSE(fs.Exists("/d/C"));
}

TEST(FaultFilesTest, ACrashKeepsWhatWasSyncedAndNoneAllOrPartOfTheRest) {
  FaultFileSystem fs({{"/d/OLD", Bytes("old")}});
  {
    auto f = fs.Create("/d/A");
    ASSERT_TRUE(f.ok());
    ASSERT_TRUE(WriteText(**f, 0, "synced").ok());
    ASSERT_TRUE((*f)->Sync().ok());
    // From here nothing is synced. The content goes "Synced", "Synced+1", "Synced+1+2", is cut to
    // the 7 bytes "Synced+", and ends as "Zynced+" with the write of "Z".
    ASSERT_TRUE(WriteText(**f, 0, "S").ok());
    ASSERT_TRUE(WriteText(**f, 6, "+1").ok());
    ASSERT_TRUE(WriteText(**f, 8, "+2").ok());
    ASSERT_TRUE((*f)->Truncate(7).ok());
    ASSERT_TRUE(fs.Rename("/d/OLD", "/d/NEW").ok());
    fs.CrashAfter(1);
    ASSERT_TRUE(WriteText(**f, 0, "Z").ok()) << "the last operation before the crash is done";
    // The crash takes effect with the first operation refused, not with the last one allowed.
    EXPECT_FALSE(fs.crashed());
    EXPECT_EQ(WriteText(**f, 0, "Y").os_errno(), EIO);
    EXPECT_TRUE(fs.crashed());
    EXPECT_EQ((*f)->Sync().os_errno(), EIO);
    // Reads are refused too after the crash, even one of no bytes.
    EXPECT_FALSE((*f)->Read(0, nullptr, 0).ok());
  }
  EXPECT_EQ(fs.DiskAfterCrash(Unsynced::kNone)["/d/A"], Bytes("synced"));
  EXPECT_EQ(fs.DiskAfterCrash(Unsynced::kAll)["/d/A"], Bytes("Zynced+"));
  // The torn image holds the first two of the five unsynced changes, "S" and "+1", and none of the
  // later ones.
  EXPECT_EQ(fs.DiskAfterCrash(Unsynced::kTorn)["/d/A"], Bytes("Synced+1"));
  DiskImage after = fs.DiskAfterCrash(Unsynced::kNone);
  EXPECT_EQ(after.count("/d/OLD"), 0u) << "a rename is durable once it returns";
  EXPECT_EQ(after["/d/NEW"], Bytes("old"));

  FaultFileSystem rebooted(after);
  auto f = rebooted.Open("/d/A", OpenMode::kReadOnly);
  ASSERT_TRUE(f.ok());
  EXPECT_EQ(*(*f)->Size(), 6u);
}

TEST(FaultFilesTest, CountsEveryOperationThatChangesTheDisk) {
  FaultFileSystem fs;
  auto f = fs.Create("/d/A");
  ASSERT_TRUE(f.ok());
  ASSERT_TRUE(WriteText(**f, 0, "a").ok());
  uint8_t c;
  ASSERT_TRUE((*f)->Read(0, &c, 1).ok());
  ASSERT_TRUE((*f)->Sync().ok());
  ASSERT_TRUE(fs.SyncDir("/d").ok());
  ASSERT_TRUE(fs.Open("/d/A", OpenMode::kReadOnly).status().code() != ErrorCode::kNone) << "the writer denies readers";
  // The create, the write, the sync and the directory sync make 4. The read and the refused open
  // are not counted.
  EXPECT_EQ(fs.operations(), 4u);
}

// The wrapper around the machine's own files: the work is done there, with
// their locks, and the crash image is what was synced.
TEST(FaultFilesTest, WrapsTheRealFilesAndTheirLocks) {
  char dir[] = "/tmp/lenslog-fault-XXXXXX";
  ASSERT_NE(::mkdtemp(dir), nullptr);
  const std::string path = std::string(dir) + "/A";
  {
    FaultFileSystem fs(PosixFileSystem());
    auto f = fs.Create(path);
    ASSERT_TRUE(f.ok());
    ASSERT_TRUE(WriteText(**f, 0, "synced").ok());
    ASSERT_TRUE((*f)->Sync().ok());
    ASSERT_TRUE(WriteText(**f, 0, "S").ok());
    EXPECT_EQ(fs.Open(path, OpenMode::kReadOnly).status().code(), ErrorCode::kAccessDenied)
        << "the real files' lock denies a second opener";
    // With 0 the very next operation is refused, so "+" never reaches the real file.
    fs.CrashAfter(0);
    EXPECT_FALSE(WriteText(**f, 6, "+").ok());
    EXPECT_EQ(fs.DiskAfterCrash(Unsynced::kNone)[path], Bytes("synced"));
    EXPECT_EQ(fs.Contents()[path], Bytes("Synced"));
  }
  // Opened only after the block above has closed the writer, whose lock would refuse it.
  auto plain = PosixFileSystem().Open(path, OpenMode::kReadOnly);
  ASSERT_TRUE(plain.ok());
  EXPECT_EQ(*(*plain)->Size(), 6u) << "what was written before the stop is in the real file";
  (void)PosixFileSystem().Delete(path);
  (void)::rmdir(dir);
}

}  // namespace
}  // namespace lenslog
