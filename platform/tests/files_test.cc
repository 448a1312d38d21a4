/*
 * Holds the file layer to one contract on two implementations, the machine's real files and the
 * memory twin, then checks what only real files have: links, modes and groups. FilesTest runs each
 * of its tests once per implementation through fs_, with paths made by Path. PosixLinksTest works
 * in a scratch directory with raw system calls beside the file layer. An open File holds its lock
 * until it is destroyed, so the inner blocks in the tests matter: they close a file before the
 * next step opens or renames it.
 */
#include <gtest/gtest.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <filesystem>
#include <optional>
#include <span>
#include <string>

#include "platform/file_mapping.h"
#include "platform/files.h"

#include <grp.h>
#include <sys/stat.h>

namespace lenslog {
namespace {

// Each test runs on the real files (in a scratch directory) and on the twin.
class FilesTest : public ::testing::TestWithParam<bool> {
 protected:
  void SetUp() override {
    // The parameter is true for the memory twin and false for the real files.
    if (GetParam()) {
      mem_ = NewMemFileSystem();
      fs_ = mem_.get();
      dir_ = "/mem";
    } else {
      // An array and not a pointer to a literal, because mkdtemp writes the chosen name over the
      // X's.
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
  // Not owned: points into mem_ or at the process's shared file system.
  FileSystem* fs_ = nullptr;
  std::string dir_;
};

TEST_P(FilesTest, WriteReadShortReadAndSize) {
  auto f = fs_->Create(Path("A.DAT"));
  ASSERT_TRUE(f.ok());
  // Starts past the end of the new file, so the size becomes 4 + 3 = 7, with a gap before the
  // text.
  ASSERT_TRUE((*f)->Write(4, "abc", 3).ok());
  EXPECT_EQ(*(*f)->Size(), 7u);
  char buf[16] = {};
  // Asks for 16 bytes where 3 are left: a short read is a success that tells its count. Wholly
  // past the end, at 100, the count is 0 and still no error.
  auto got = (*f)->Read(4, buf, sizeof buf);
  ASSERT_TRUE(got.ok());
  EXPECT_EQ(*got, 3u);
  EXPECT_EQ(std::string(buf, 3), "abc");
  EXPECT_EQ(*(*f)->Read(100, buf, 4), 0u);
  EXPECT_TRUE((*f)->Sync().ok());
}

// A mapping shows the file as written, writes after it included, and is
// made only of the machine's own files. Large enough to be unmapped by a
// helper.
TEST_P(FilesTest, AMappingHoldsWhatTheFileHolds) {
  auto f = fs_->Create(Path("MAPPED.DAT"));
  ASSERT_TRUE(f.ok());
  std::string bytes(3 << 20, '\0');
  // The i / 4096 term makes neighbouring pages differ. i * 7 alone repeats on each page, as 7 *
  // 4096 is a multiple of 256; with the term, byte 0 is 0 and byte 4096 is 1, so a page mapped in
  // the wrong place shows.
  for (size_t i = 0; i < bytes.size(); ++i) bytes[i] = char(i * 7 + i / 4096);
  ASSERT_TRUE((*f)->Write(0, bytes.data(), bytes.size()).ok());
  for (auto tables : {FileMapping::Tables::kAtOnce, FileMapping::Tables::kAsRead}) {
    std::optional<FileMapping> mapping = FileMapping::Of(**f, tables);
    // The memory twin has no mapping to give, and its test goes on to the empty file below.
    ASSERT_EQ(mapping.has_value(), !GetParam());
    if (!mapping) continue;
    const std::span<const uint8_t> mapped = mapping->bytes();
    EXPECT_EQ(std::string(mapped.begin(), mapped.end()), bytes);
    ASSERT_TRUE((*f)->Write(4096, "changed", 7).ok());
    // Read through the span taken before the write: the mapping follows the file and is not a
    // copy.
    EXPECT_EQ(std::string(mapped.begin() + 4096, mapped.begin() + 4103), "changed");
    // Puts the original bytes back, since the next round compares the whole mapping with them
    // again.
    ASSERT_TRUE((*f)->Write(4096, bytes.data() + 4096, 7).ok());
  }
  auto empty = fs_->Create(Path("EMPTY.DAT"));
  ASSERT_TRUE(empty.ok());
  // An empty file gives no mapping on either implementation.
  EXPECT_FALSE(FileMapping::Of(**empty).has_value());
}

TEST_P(FilesTest, SharingDeniesASecondWriterButNotReadersOfAReader) {
  // The created file is a temporary, closed at the end of this statement. Kept in a variable, it
  // would refuse the opens below.
  ASSERT_TRUE(fs_->Create(Path("B.DAT")).ok());
  {
    auto writer = fs_->Open(Path("B.DAT"), OpenMode::kReadWrite);
    ASSERT_TRUE(writer.ok());
    EXPECT_EQ(fs_->Open(Path("B.DAT"), OpenMode::kReadWrite).status().code(), ErrorCode::kAccessDenied);
    EXPECT_EQ(fs_->Open(Path("B.DAT"), OpenMode::kReadOnly).status().code(), ErrorCode::kAccessDenied);
    // Create on an existing name obeys the same lock as Open.
    EXPECT_EQ(fs_->Create(Path("B.DAT")).status().code(), ErrorCode::kAccessDenied);
  }
  auto r1 = fs_->Open(Path("B.DAT"), OpenMode::kReadOnly);
  auto r2 = fs_->Open(Path("B.DAT"), OpenMode::kReadOnly);
  EXPECT_TRUE(r1.ok());
  EXPECT_TRUE(r2.ok());
  // Both readers are still open here, and they keep a writer out.
  EXPECT_EQ(fs_->Open(Path("B.DAT"), OpenMode::kReadWrite).status().code(), ErrorCode::kAccessDenied);
}

TEST_P(FilesTest, MissingFilesRenameAndDelete) {
  EXPECT_EQ(fs_->Open(Path("NONE.DAT"), OpenMode::kReadOnly).status().code(), ErrorCode::kFileNotFound);
  EXPECT_EQ(fs_->Delete(Path("NONE.DAT")).code(), ErrorCode::kFileNotFound);
  { ASSERT_TRUE(fs_->Create(Path("OLD")).ok()); }
  {
    auto to = fs_->Create(Path("NEW"));
    ASSERT_TRUE((*to)->Write(0, "x", 1).ok());
  }
  // The target exists already and is replaced; the size of 1 read below shows that OLD now has the
  // content of NEW.
  ASSERT_TRUE(fs_->Rename(Path("NEW"), Path("OLD")).ok());
  EXPECT_FALSE(fs_->Exists(Path("NEW")));
  auto f = fs_->Open(Path("OLD"), OpenMode::kReadOnly);
  EXPECT_EQ(*(*f)->Size(), 1u);
  EXPECT_TRUE(fs_->SyncDir(dir_).ok());
}

INSTANTIATE_TEST_SUITE_P(PosixAndMemory, FilesTest, ::testing::Values(false, true),
                         [](const auto& info) { return info.param ? "Memory" : "Posix"; });

// Links and modes on the real files.
class PosixLinksTest : public ::testing::Test {
 protected:
  void SetUp() override {
    char tmpl[] = "/tmp/lenslog-links-XXXXXX";
    ASSERT_NE(::mkdtemp(tmpl), nullptr);
    dir_ = tmpl;
    std::filesystem::create_directory(dir_ + "/other");
  }
  void TearDown() override { std::filesystem::remove_all(dir_); }
  std::string Path(const std::string& name) { return dir_ + "/" + name; }
  void Put(const std::string& name, const std::string& text) {
    auto f = fs_.Create(Path(name));
    ASSERT_TRUE(f.ok());
    ASSERT_TRUE((*f)->Write(0, text.data(), text.size()).ok());
  }
  // Gives "(missing)" for whatever reason the open fails, a lock included, so the file must not be
  // open for writing when this is called.
  std::string Text(const std::string& name) {
    auto f = fs_.Open(Path(name), OpenMode::kReadOnly);
    if (!f.ok()) return "(missing)";
    std::string text(size_t(*(*f)->Size()), '\0');
    (void)(*f)->Read(0, text.data(), text.size());
    return text;
  }
  // Uses lstat, so a link is described itself and not the file it names.
  struct stat Stat(const std::string& name) {
    struct stat st = {};
    EXPECT_EQ(::lstat(Path(name).c_str(), &st), 0) << name;
    return st;
  }

  FileSystem& fs_ = PosixFileSystem();
  std::string dir_;
};

TEST_F(PosixLinksTest, CreateNewNeverWritesThroughALinkAndTakesTheModeItIsGiven) {
  Put("other/TARGET", "keep");
  // A relative target is resolved from the directory of the link, so this names other/TARGET in
  // the scratch directory.
  ASSERT_EQ(::symlink("other/TARGET", Path("LENSLG.KTP").c_str()), 0);
  Put("LENSLG.T00", "stale");
  Put("MODEL", "");
  ASSERT_EQ(::chmod(Path("MODEL").c_str(), 0640), 0);
  // One name is a link and the other a stale plain file. Both must end as new regular files with
  // the mode of MODEL, and the link's target must keep its text.
  for (const char* name : {"LENSLG.KTP", "LENSLG.T00"}) {
    auto f = fs_.CreateNew(Path(name), Path("MODEL"));
    ASSERT_TRUE(f.ok()) << name;
    ASSERT_TRUE((*f)->Write(0, "new", 3).ok());
    EXPECT_TRUE(S_ISREG(Stat(name).st_mode)) << name;
    EXPECT_EQ(Stat(name).st_mode & 07777, 0640u) << name;
  }
  EXPECT_EQ(Text("other/TARGET"), "keep");
  EXPECT_EQ(Text("LENSLG.T00"), "new");
  // A directory at the name is not removed.
  std::filesystem::create_directory(Path("LENSLG.BLD"));
  EXPECT_EQ(fs_.CreateNew(Path("LENSLG.BLD"), "").status().code(), ErrorCode::kAccessDenied);
}

TEST_F(PosixLinksTest, AppendRefusesALink) {
  Put("other/TARGET", "keep");
  // The target exists, so the refusal cannot come from a missing file.
  ASSERT_EQ(::symlink(Path("other/TARGET").c_str(), Path("VESTRAL.DMP").c_str()), 0);
  EXPECT_FALSE(fs_.OpenAppend(Path("VESTRAL.DMP")).ok());
  EXPECT_EQ(Text("other/TARGET"), "keep");
}

// A replacement goes beside the file a link names, with its mode and
// group; the link stays a link. Without an old file it takes `like`'s.
TEST_F(PosixLinksTest, ReplacementKeepsTheLinkTheModeAndTheGroup) {
  Put("other/LENSLG.K01", "old key");
  ASSERT_EQ(::symlink("other/LENSLG.K01", Path("LENSLG.K01").c_str()), 0);
  ASSERT_EQ(::chmod(Path("other/LENSLG.K01").c_str(), 0600), 0);
  const struct group* daemon = ::getgrnam("daemon");
  // An owner of -1 leaves the owner alone. Giving the file to another group may need privileges,
  // so where the group is unknown or chown fails, the group is not checked at the end.
  const bool chgrp = daemon != nullptr && ::chown(Path("other/LENSLG.K01").c_str(), uid_t(-1), daemon->gr_gid) == 0;
  {
    auto r = Replacement::Start(fs_, Path("LENSLG.K01"), "");
    ASSERT_TRUE(r.ok());
    // Inserts "/other" right after the scratch directory, giving other/LENSLG.K01.NEW: the
    // temporary file lies beside the real file, not beside the link.
    EXPECT_EQ((*r)->temporary_path(), Path("LENSLG.K01.NEW").replace(dir_.size(), 0, "/other"));
    // The old file is held: another opener is refused meanwhile.
    EXPECT_EQ(fs_.Open(Path("LENSLG.K01"), OpenMode::kReadWrite).status().code(), ErrorCode::kAccessDenied);
    ASSERT_TRUE((*r)->file().Write(0, "new key", 7).ok());
    ASSERT_TRUE((*r)->Install().ok());
  }
  EXPECT_TRUE(S_ISLNK(Stat("LENSLG.K01").st_mode));
  EXPECT_EQ(Text("LENSLG.K01"), "new key");
  EXPECT_EQ(Stat("other/LENSLG.K01").st_mode & 07777, 0600u);
  if (chgrp) {
    EXPECT_EQ(Stat("other/LENSLG.K01").st_gid, daemon->gr_gid);
  }
  EXPECT_FALSE(fs_.Exists(Path("other/LENSLG.K01.NEW")));

  Put("LENSLG.DAT", "");
  ASSERT_EQ(::chmod(Path("LENSLG.DAT").c_str(), 0604), 0);
  {
    // LENSLG.K02 does not exist yet, so its mode comes from LENSLG.DAT.
    auto r = Replacement::Start(fs_, Path("LENSLG.K02"), Path("LENSLG.DAT"));
    ASSERT_TRUE(r.ok());
    ASSERT_TRUE((*r)->Install().ok());
  }
  EXPECT_EQ(Stat("LENSLG.K02").st_mode & 07777, 0604u);
  {
    // Destroyed without Install: the temporary file goes, and LENSLG.K02 stays as the earlier
    // replacement left it, without "half".
    auto dropped = Replacement::Start(fs_, Path("LENSLG.K02"), "");
    ASSERT_TRUE(dropped.ok());
    ASSERT_TRUE((*dropped)->file().Write(0, "half", 4).ok());
  }
  EXPECT_EQ(Text("LENSLG.K02"), "");
  EXPECT_FALSE(fs_.Exists(Path("LENSLG.K02.NEW")));
}

TEST(DosErrors, ErrnoMapsToDosNumbers) {
  struct Case {
    int err;
    ErrorCode dos;
  } cases[] = {{ENOENT, ErrorCode::kFileNotFound},     {ENOTDIR, ErrorCode::kPathNotFound},
               {EMFILE, ErrorCode::kTooManyOpenFiles}, {EACCES, ErrorCode::kAccessDenied},
               {EROFS, ErrorCode::kAccessDenied},      {EBADF, ErrorCode::kInvalidHandle},
               {ENOMEM, ErrorCode::kInsufficientMemory}, {EIO, ErrorCode::kUnknownDosError},
               {12345, ErrorCode::kUnknownDosError}, {ENOSPC, ErrorCode::kDiskFull},
               {EDQUOT, ErrorCode::kDiskFull}};
  for (const Case& c : cases) EXPECT_EQ(DosErrorFromErrno(c.err), c.dos) << c.err;
}

}  // namespace
}  // namespace lenslog
