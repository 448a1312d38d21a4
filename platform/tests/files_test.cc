#include <gtest/gtest.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <filesystem>

#include "platform/files.h"

namespace lenslog {
namespace {

// Each test runs on the real files (in a scratch directory) and on the twin.
class FilesTest : public ::testing::TestWithParam<bool> {
 protected:
  void SetUp() override {
    if (GetParam()) {
      mem_ = NewMemFileSystem();
      fs_ = mem_.get();
      dir_ = "/mem";
    } else {
      char tmpl[] = "/tmp/lenslog-files-XXXXXX";
      ASSERT_NE(::mkdtemp(tmpl), nullptr);
      dir_ = tmpl;
      fs_ = &PosixFileSystem();
    }
  }
  void TearDown() override {
    if (!GetParam()) std::filesystem::remove_all(dir_);
  }
  std::string Path(const char* name) { return dir_ + "/" + name; }

  std::unique_ptr<FileSystem> mem_;
  FileSystem* fs_ = nullptr;
  std::string dir_;
};

TEST_P(FilesTest, WriteReadShortReadAndSize) {
  auto f = fs_->Create(Path("A.DAT"));
  ASSERT_TRUE(f.ok());
  ASSERT_TRUE((*f)->Write(4, "abc", 3).ok());
  EXPECT_EQ(*(*f)->Size(), 7u);
  char buf[16] = {};
  auto got = (*f)->Read(4, buf, sizeof buf);
  ASSERT_TRUE(got.ok());
  EXPECT_EQ(*got, 3u);
  EXPECT_EQ(std::string(buf, 3), "abc");
  EXPECT_EQ(*(*f)->Read(100, buf, 4), 0u);
  EXPECT_TRUE((*f)->Sync().ok());
}

TEST_P(FilesTest, SharingDeniesASecondWriterButNotReadersOfAReader) {
  ASSERT_TRUE(fs_->Create(Path("B.DAT")).ok());
  {
    auto writer = fs_->Open(Path("B.DAT"), OpenMode::kReadWrite);
    ASSERT_TRUE(writer.ok());
    EXPECT_EQ(fs_->Open(Path("B.DAT"), OpenMode::kReadWrite).status().code(), 5);
    EXPECT_EQ(fs_->Open(Path("B.DAT"), OpenMode::kReadOnly).status().code(), 5);
    EXPECT_EQ(fs_->Create(Path("B.DAT")).status().code(), 5);
  }
  auto r1 = fs_->Open(Path("B.DAT"), OpenMode::kReadOnly);
  auto r2 = fs_->Open(Path("B.DAT"), OpenMode::kReadOnly);
  EXPECT_TRUE(r1.ok());
  EXPECT_TRUE(r2.ok());
  EXPECT_EQ(fs_->Open(Path("B.DAT"), OpenMode::kReadWrite).status().code(), 5);
}

TEST_P(FilesTest, MissingFilesRenameAndDelete) {
  EXPECT_EQ(fs_->Open(Path("NONE.DAT"), OpenMode::kReadOnly).status().code(), 2);
  EXPECT_EQ(fs_->Delete(Path("NONE.DAT")).code(), 2);
  { ASSERT_TRUE(fs_->Create(Path("OLD")).ok()); }
  {
    auto to = fs_->Create(Path("NEW"));
    ASSERT_TRUE((*to)->Write(0, "x", 1).ok());
  }
  ASSERT_TRUE(fs_->Rename(Path("NEW"), Path("OLD")).ok());
  EXPECT_FALSE(fs_->Exists(Path("NEW")));
  auto f = fs_->Open(Path("OLD"), OpenMode::kReadOnly);
  EXPECT_EQ(*(*f)->Size(), 1u);
  EXPECT_TRUE(fs_->SyncDir(dir_).ok());
}

INSTANTIATE_TEST_SUITE_P(PosixAndMemory, FilesTest, ::testing::Values(false, true),
                         [](const auto& info) { return info.param ? "Memory" : "Posix"; });

TEST(DosErrors, ErrnoMapsToDosNumbers) {
  struct Case {
    int err;
    uint16_t dos;
  } cases[] = {{ENOENT, 2}, {ENOTDIR, 3}, {EMFILE, 4}, {EACCES, 5}, {EROFS, 5},
               {EBADF, 6},  {ENOMEM, 8},  {EIO, 14},   {12345, 14}};
  for (const Case& c : cases) EXPECT_EQ(DosErrorFromErrno(c.err), c.dos) << c.err;
}

}  // namespace
}  // namespace lenslog
