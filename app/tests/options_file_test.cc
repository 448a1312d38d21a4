/*
 * Builds options files as bytes in a memory file system and checks how they are parsed, searched
 * for and loaded. Loading works on state shared by the whole process (the current file system,
 * PATH and the collating table), so that test puts each back before it ends.
 */
#include "app/options_file.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>

#include "base/collate.h"
#include "base/endian.h"

namespace lenslog {
namespace {

// The defaults give a valid file; each argument lets a test spoil one header word.
std::string OptionsBytes(uint16_t mark = kOptionsMark, uint16_t zero = 0) {
  std::string bytes(kOptionsHeaderSize + kOptionsSize, '\0');
  auto* p = reinterpret_cast<uint8_t*>(bytes.data());
  PutU16(p, mark);
  PutU16(p + 2, zero);
  // The table is reversed so that it cannot be mistaken for plain byte order: 'A', 65, maps to
  // 190.
  for (std::size_t i = 0; i < kCollatingTableSize; ++i) p[4 + i] = uint8_t(255 - i);
  return bytes;
}

void Put(FileSystem& fs, const std::string& path, const std::string& bytes) {
  std::unique_ptr<File> f = std::move(*fs.Create(path));
  ASSERT_TRUE(f->Write(0, bytes.data(), bytes.size()).ok());
}

TEST(OptionsFile, ParsesOnlyAWholeFileWithItsHeader) {
  std::optional<OptionsFile> o = ParseOptionsFile(OptionsBytes());
  ASSERT_TRUE(o.has_value());
  EXPECT_EQ(o->collating_table()[0], 255);
  EXPECT_EQ(o->collating_table()[255], 0);
  // Bytes after the options are ignored, while a file cut short is refused.
  EXPECT_TRUE(ParseOptionsFile(OptionsBytes() + "more").has_value());
  EXPECT_FALSE(ParseOptionsFile(OptionsBytes().substr(0, 1362)).has_value());
  EXPECT_FALSE(ParseOptionsFile(OptionsBytes(0xA787)).has_value());
  EXPECT_FALSE(ParseOptionsFile(OptionsBytes(kOptionsMark, 1)).has_value());
  EXPECT_FALSE(ParseOptionsFile("").has_value());
}

TEST(OptionsFile, LooksInTheCurrentDirectoryThenAlongPath) {
  // The empty entry between the two colons yields no candidate, and the slash that ends "/b/" is
  // not doubled.
  EXPECT_EQ(OptionsFileCandidates("/a::/b/"),
            (std::vector<std::string>{"OPTIONS.CTL", "/a/OPTIONS.CTL", "/b/OPTIONS.CTL"}));

  std::unique_ptr<FileSystem> fs = NewMemFileSystem();
  EXPECT_FALSE(FindOptionsFile(*fs, "/a:/b").has_value());
  Put(*fs, "/b/OPTIONS.CTL", OptionsBytes());
  EXPECT_TRUE(FindOptionsFile(*fs, "/a:/b").has_value());
  // The first file found decides, even when it is no options file.
  Put(*fs, "/a/OPTIONS.CTL", "short");
  EXPECT_FALSE(FindOptionsFile(*fs, "/a:/b").has_value());
  // A good file in the current directory is met before the bad one in /a, so the search succeeds
  // again.
  Put(*fs, "OPTIONS.CTL", OptionsBytes());
  EXPECT_TRUE(FindOptionsFile(*fs, "/a:/b").has_value());
}

TEST(OptionsFile, LoadingInstallsTheCollatingTable) {
  std::unique_ptr<FileSystem> fs = NewMemFileSystem();
  Put(*fs, "/opt/lens/OPTIONS.CTL", OptionsBytes());
  SetFiles(fs.get());
  const char* old_path = std::getenv("PATH");
  // The value is copied because setenv may invalidate the pointer that getenv returned.
  std::string saved = old_path ? old_path : "";
  ::setenv("PATH", "/nowhere:/opt/lens", 1);
  EXPECT_TRUE(LoadOptionsFile());
  EXPECT_EQ(Collate('A'), 255 - 'A');
  ::setenv("PATH", saved.c_str(), 1);
  SetFiles(nullptr);
  // A null table brings back plain byte order, which later tests in the process rely on.
  SetCollatingTable(nullptr);
  EXPECT_EQ(Collate('A'), 'A');
}

}  // namespace
}  // namespace lenslog
