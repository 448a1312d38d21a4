// The change log's records and the journal that holds a change's writes.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <functional>

#include "engine/format/change_journal.h"
#include "engine/format/change_log.h"
#include "platform/fault_files.h"
#include "platform/file_mapping.h"
#include "platform/mapped_reads.h"

namespace lenslog {
namespace {

constexpr char kLogPath[] = "/d/LENSLG.JNL";
constexpr uint64_t kSize = 4096;

LoggedChange ChangeOf(uint8_t fill, size_t n, uint8_t file = kLoggedDataFile, uint64_t offset = 85) {
  return {{file, offset, std::vector<uint8_t>(n, fill)}, {LoggedKeyFile(2), 512, std::vector<uint8_t>(35, fill)}};
}

class ChangeLogTest : public ::testing::Test {
 protected:
  std::unique_ptr<ChangeLog> Make() {
    auto log = ChangeLog::Create(*fs_, kLogPath, "", kSize);
    EXPECT_TRUE(log.ok());
    return std::move(*log);
  }
  // The log's records, read as the next open reads them.
  // REQUIRES: no one has the log open (its lock denies readers).
  std::vector<LoggedChange> Read() {
    auto file = fs_->Open(kLogPath, OpenMode::kReadOnly);
    EXPECT_TRUE(file.ok());
    return Read(**file);
  }
  static std::vector<LoggedChange> Read(File& file) {
    auto changes = ChangeLog::ReadChanges(file);
    EXPECT_TRUE(changes.ok());
    return *changes;
  }
  std::unique_ptr<FileSystem> fs_ = NewMemFileSystem();
};

TEST_F(ChangeLogTest, RecordsCountInOrderUntilANewGeneration) {
  std::unique_ptr<ChangeLog> log = Make();
  EXPECT_EQ(*log->file().Size(), kSize);
  EXPECT_TRUE(log->empty());
  const LoggedChange a = ChangeOf('a', 300), b = ChangeOf('b', 10, kLoggedMemoFile, 6);
  ASSERT_TRUE(*log->Append(a));
  ASSERT_TRUE(*log->Append(b));
  EXPECT_EQ(Read(log->file()), (std::vector<LoggedChange>{a, b}));
  // Older records stay in the file after a new start but no longer count,
  // also where the new record ends just where an old one begins.
  ASSERT_TRUE(log->Reset().ok());
  EXPECT_TRUE(log->empty());
  EXPECT_EQ(Read(log->file()), std::vector<LoggedChange>{});
  const LoggedChange c = ChangeOf('c', 300);
  ASSERT_TRUE(*log->Append(c));
  EXPECT_EQ(Read(log->file()), std::vector<LoggedChange>{c});
}

TEST_F(ChangeLogTest, ARecordThatDoesNotFitIsNotWritten) {
  std::unique_ptr<ChangeLog> log = Make();
  ASSERT_TRUE(*log->Append(ChangeOf('a', 2000)));
  EXPECT_FALSE(*log->Append(ChangeOf('b', 2000)));
  EXPECT_EQ(Read(log->file()).size(), 1u);
  ASSERT_TRUE(log->Reset().ok());
  EXPECT_TRUE(*log->Append(ChangeOf('b', 2000)));
  // Grown at a new start, it takes both.
  ASSERT_TRUE(log->Reset(2 * kSize).ok());
  EXPECT_EQ(*log->file().Size(), 2 * kSize);
  EXPECT_TRUE(*log->Append(ChangeOf('c', 2000)));
  EXPECT_TRUE(*log->Append(ChangeOf('d', 2000)));
  EXPECT_EQ(Read(log->file()).size(), 2u);
}

// Damage anywhere in a record ends the changes before it; damage in the
// header leaves none.
TEST_F(ChangeLogTest, DamageEndsTheRecordsThatCount) {
  const struct {
    const char* what;
    uint64_t offset;  // of the byte flipped
    size_t counted;
  } cases[] = {
      {"the signature", 0, 0},
      {"the generation", 4, 0},
      {"the header's CRC", 12, 0},
      {"the first record's size", 512, 0},
      {"the first record's sequence", 512 + 8, 0},
      {"a byte written in the first record", 512 + 16 + 13 + 7, 0},
      {"the second record's CRC", 0, 1},  // offset found below
  };
  for (const auto& c : cases) {
    fs_ = NewMemFileSystem();
    std::unique_ptr<ChangeLog> log = Make();
    ASSERT_TRUE(*log->Append(ChangeOf('a', 100)));
    ASSERT_TRUE(*log->Append(ChangeOf('b', 100)));
    const uint64_t record = 16 + 2 * 13 + 100 + 35 + 4;
    const uint64_t at = c.offset != 0 || c.counted == 0 ? c.offset : 512 + 2 * record - 1;
    uint8_t byte = 0;
    ASSERT_EQ(*log->file().Read(at, &byte, 1), 1u);
    byte ^= 0x20;
    ASSERT_TRUE(log->file().Write(at, &byte, 1).ok());
    EXPECT_EQ(Read(log->file()).size(), c.counted) << c.what;
  }
  // A file shorter than its header holds nothing.
  auto file = fs_->Create(kLogPath);
  ASSERT_TRUE((*file)->Write(0, "LJN1", 4).ok());
  EXPECT_EQ(Read(**file).size(), 0u);
}

class ChangeJournalTest : public ChangeLogTest {
 protected:
  void SetUp() override {
    auto file = disk_.Create("/d/LENSLG.DAT");
    ASSERT_TRUE(file.ok());
    ASSERT_TRUE((*file)->Write(0, "0123456789", 10).ok());
    data_ = journal_->Wrap(std::move(*file), kLoggedDataFile);
  }
  std::string ReadData(uint64_t offset, size_t n) {
    std::string out(n, '?');
    auto got = data_->Read(offset, out.data(), n);
    EXPECT_TRUE(got.ok());
    out.resize(*got);
    return out;
  }
  // What the data file itself holds: every write made to it, and what of
  // that is committed.
  std::string InFile() { return Bytes(disk_.Contents()); }
  std::string Committed() { return Bytes(disk_.DiskAfterCrash(Unsynced::kNone)); }
  static std::string Bytes(const DiskImage& image) {
    const std::vector<uint8_t>& bytes = image.at("/d/LENSLG.DAT");
    return {bytes.begin(), bytes.end()};
  }
  void Change(std::initializer_list<std::pair<uint64_t, std::string>> writes) {
    journal_->Begin();
    for (const auto& [offset, bytes] : writes) ASSERT_TRUE(data_->Write(offset, bytes.data(), bytes.size()).ok());
    ASSERT_TRUE(journal_->Commit().ok());
  }
  // A writer stopped after its last commit: the files and the journal go,
  // the log stays.
  void Stop() {
    data_.reset();
    journal_.reset();
  }
  FaultFileSystem disk_{*fs_};
  std::unique_ptr<ChangeJournal> journal_ = std::make_unique<ChangeJournal>(disk_, "/d/LENSLG.DAT", kSize);
  std::unique_ptr<File> data_;
};

// Reads inside a change see its writes over the file, also past its end.
TEST_F(ChangeJournalTest, ReadsInsideAChangeSeeItsWrites) {
  journal_->Begin();
  ASSERT_TRUE(data_->Write(2, "ab", 2).ok());
  ASSERT_TRUE(data_->Write(3, "XYZ", 3).ok());  // overlaps and extends the first
  ASSERT_TRUE(data_->Write(14, "end", 3).ok());  // past the end, leaving a gap
  ASSERT_TRUE(data_->Sync().ok());
  const struct {
    uint64_t offset;
    size_t n;
    std::string seen;
  } reads[] = {
      {0, 4, "01aX"}, {4, 3, "YZ6"}, {8, 10, std::string("89\0\0\0\0end", 9)}, {16, 5, "d"}, {17, 3, ""},
  };
  for (const auto& r : reads) EXPECT_EQ(ReadData(r.offset, r.n), r.seen) << r.offset;
  EXPECT_EQ(*data_->Size(), 17u);
  EXPECT_FALSE(fs_->Exists(kLogPath));

  journal_->Abandon();
  EXPECT_EQ(ReadData(0, 20), "0123456789");
}

// A committed change is in the log and read over the file, which takes it
// only at the checkpoint; a later change is laid over the earlier one.
TEST_F(ChangeJournalTest, CommittedChangesAreReadOverTheFileUntilTheCheckpoint) {
  Change({{2, "ab"}, {3, "XYZ"}});
  Change({{4, "q"}, {12, "tail"}});
  EXPECT_EQ(ReadData(0, 20), std::string("01aXqZ6789\0\0tail", 16));
  EXPECT_EQ(*data_->Size(), 16u);
  Change({{6, "######"}});  // joins the two
  const std::string seen = "01aXqZ######tail";
  EXPECT_EQ(ReadData(0, 20), seen);
  // The open change's own writes lie over the logged ones.
  journal_->Begin();
  ASSERT_TRUE(data_->Write(3, "-", 1).ok());
  EXPECT_EQ(ReadData(2, 4), "a-qZ");
  journal_->Abandon();
  EXPECT_EQ(InFile(), "0123456789");

  ASSERT_TRUE(journal_->Checkpoint().ok());
  EXPECT_EQ(Committed(), seen);
  EXPECT_EQ(ReadData(0, 20), seen);
  // A change that writes nothing logs nothing; close removes the log.
  journal_->Begin();
  ASSERT_TRUE(journal_->Commit().ok());
  ASSERT_TRUE(journal_->Close().ok());
  EXPECT_FALSE(fs_->Exists(kLogPath));
}

// Whatever does not go through the journal's reads finds the logged writes
// made to the file first: a flush (as before a mapping), and a write or a
// commit made outside a change, which lands over them.
TEST_F(ChangeJournalTest, TheFileTakesTheLoggedWritesBeforeAnythingElse) {
  const struct {
    const char* what;
    std::function<Status(File&)> act;
    std::string in_file;
  } cases[] = {
      {"flush", [](File& f) { return f.Flush(); }, "01aXYZ6789"},
      {"write outside a change", [](File& f) { return f.Write(4, "!", 1); }, "01aX!Z6789"},
      {"truncation outside a change", [](File& f) { return f.Truncate(3); }, "01a"},
      {"commit outside a change", [](File& f) { return f.Sync(); }, "01aXYZ6789"},
  };
  for (const auto& c : cases) {
    ASSERT_TRUE(data_->Write(0, "0123456789", 10).ok());
    ASSERT_TRUE(data_->Truncate(10).ok());
    Change({{2, "ab"}, {3, "XYZ"}});
    ASSERT_EQ(InFile(), "0123456789") << c.what;
    ASSERT_TRUE(c.act(*data_).ok()) << c.what;
    EXPECT_EQ(InFile(), c.in_file) << c.what;
    EXPECT_EQ(ReadData(0, 20), c.in_file) << c.what;
  }
}

// A mapping of a wrapped file, and reads through a mapping wrapper, see the
// logged writes; a write through the wrapper is never hidden by its mapping.
TEST_F(ChangeJournalTest, MappingsSeeTheLoggedWrites) {
  const std::string path = std::string(::testing::TempDir()) + "/journal_mapping.DAT";
  {
    auto file = PosixFileSystem().Create(path);
    ASSERT_TRUE(file.ok());
    ASSERT_TRUE((*file)->Write(0, "0123456789", 10).ok());
  }
  ChangeJournal journal(PosixFileSystem(), path, kSize);
  auto file = PosixFileSystem().Open(path, OpenMode::kReadWrite);
  ASSERT_TRUE(file.ok());
  std::unique_ptr<File> mapped = WithMappedReads(journal.Wrap(std::move(*file), kLoggedDataFile));
  auto change = [&](uint64_t offset, const char* bytes) {
    journal.Begin();
    ASSERT_TRUE(mapped->Write(offset, bytes, std::strlen(bytes)).ok());
    ASSERT_TRUE(journal.Commit().ok());
  };
  auto read = [&] {
    std::string out(10, '?');
    EXPECT_EQ(*mapped->Read(0, out.data(), out.size()), 10u);
    return out;
  };
  change(2, "ab");
  auto mapping = FileMapping::Of(*mapped);
  ASSERT_TRUE(mapping.has_value());
  EXPECT_EQ(std::string(mapping->bytes().begin(), mapping->bytes().end()), "01ab456789");
  EXPECT_EQ(read(), "01ab456789");  // the wrapper maps the file at its first read
  change(5, "Q");
  EXPECT_EQ(read(), "01ab4Q6789");
  EXPECT_TRUE(journal.Close().ok());
  mapped.reset();
  std::remove(path.c_str());
}

// A change larger than the log may ever grow halts naming the log, and
// reaches no file.
TEST_F(ChangeJournalTest, AChangeTooLargeForTheLogHalts) {
  journal_->Begin();
  const std::vector<uint8_t> large(kSize, 'L');
  ASSERT_TRUE(data_->Write(0, large.data(), large.size()).ok());
  const Status s = journal_->Commit();
  EXPECT_TRUE(s.halts());
  EXPECT_EQ(s.where(), kLogPath);
  EXPECT_EQ(ReadData(0, 20), "0123456789");
}

TEST_F(ChangeJournalTest, AStoppedWriterLeavesItsLoggedChanges) {
  Change({{2, "ab"}, {3, "XYZ"}});
  journal_->Begin();
  ASSERT_TRUE(data_->Write(0, "-", 1).ok());
  journal_->Abandon();
  Stop();
  EXPECT_EQ(Read(), (std::vector<LoggedChange>{{{kLoggedDataFile, 2, {'a', 'X', 'Y', 'Z'}}}}));
  EXPECT_EQ(InFile(), "0123456789");
  auto waiting = ChangesWaiting(*fs_, "/d/LENSLG.DAT", 0, false);
  EXPECT_EQ(waiting->logged, 1u);
  EXPECT_TRUE(waiting->to_write());
  // A file that holds them already (a copy taken after they were written)
  // has nothing left to write.
  auto file = fs_->Open("/d/LENSLG.DAT", OpenMode::kReadWrite);
  ASSERT_TRUE((*file)->Write(2, "aXYZ", 4).ok());
  file->reset();
  EXPECT_FALSE(ChangesWaiting(*fs_, "/d/LENSLG.DAT", 0, false)->to_write());
}

// The next open writes the logged changes again, to the files that exist.
TEST_F(ChangeJournalTest, ReplayWritesTheChangesAgainAndRemovesTheLog) {
  std::unique_ptr<ChangeLog> log = Make();
  ASSERT_TRUE(*log->Append({{kLoggedDataFile, 0, {'A'}}, {LoggedKeyFile(0), 1, {'k'}}}));
  ASSERT_TRUE(*log->Append({{kLoggedDataFile, 1, {'B', 'C'}}, {kLoggedMemoFile, 0, {'m'}}}));
  log.reset();
  ASSERT_TRUE(fs_->Create("/d/LENSLG.K01").ok());
  ASSERT_TRUE(ReplayChangeLog(*fs_, *data_, "/d/LENSLG.DAT", 3, true).ok());
  EXPECT_EQ(ReadData(0, 10), "ABC3456789");
  auto key = fs_->Open("/d/LENSLG.K01", OpenMode::kReadOnly);
  char bytes[2] = {};
  EXPECT_EQ(*(*key)->Read(0, bytes, 2), 2u);
  EXPECT_EQ(bytes[1], 'k');
  EXPECT_FALSE(fs_->Exists("/d/LENSLG.MEM"));  // missing: passed over
  EXPECT_FALSE(fs_->Exists(kLogPath));
}

}  // namespace
}  // namespace lenslog
