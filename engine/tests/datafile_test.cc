/*
 * Tests how a declared file comes to exist on disk: the names derived from declarations, the bytes
 * Create writes, and the codes with which Open accepts or refuses what it finds. Most tests create
 * a file through DataFile, close it, read or patch its raw bytes and open it again. The close
 * matters, because an open file's lock denies the readers the helpers use. Refusals come as a
 * returned code or as a halt, which EXPECT_HALT catches as an exception. The data directory, the
 * last error and the list of open files are process-wide, so tests without the fixture reset the
 * directory themselves.
 */
#include "engine/format/datafile.h"

#include <gtest/gtest.h>

#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>

#include "app/declarations.h"
#include "base/endian.h"
#include "engine/format/file_names.h"
#include "engine/format/owner_key.h"
#include "engine/ops/open.h"
#include "engine/tests/engine_fixture.h"

namespace lenslog {
namespace {

const std::string kDat = "/data/LENSLG.DAT";

// Names are upper-cased while the data directory keeps its own case, trailing blanks go,
// backslashes become slashes, and .DAT is added when no extension is given. So "sub\x.abc" under
// /Home/Lab becomes /Home/Lab/SUB/X.ABC, while an absolute name ignores the data directory.
TEST(FileNames, DerivationAndReservedExtensions) {
  SetDataDirectory("/Home/Lab");
  struct Case {
    const char* declared;
    const char* path;  // nullptr: refused
    ErrorCode code;
  } cases[] = {
      {"LENSLG.DAT", "/Home/Lab/LENSLG.DAT", ErrorCode::kNone},
      {"data", "/Home/Lab/DATA.DAT", ErrorCode::kNone},
      {"DATA   ", "/Home/Lab/DATA.DAT", ErrorCode::kNone},
      {"sub\\x.abc", "/Home/Lab/SUB/X.ABC", ErrorCode::kNone},
      {"../Y", "/Home/Y.DAT", ErrorCode::kNone},
      {"/Abs/z.dat", "/ABS/Z.DAT", ErrorCode::kNone},
      {"DATA.K10", "/Home/Lab/DATA.K10", ErrorCode::kNone},
      {"DATA.K0A", "/Home/Lab/DATA.K0A", ErrorCode::kNone},
      {"DATA.I90", "/Home/Lab/DATA.I90", ErrorCode::kNone},
      {"DATA.K05", nullptr, ErrorCode::kInvalidFileExtension},
      {"data.i19", nullptr, ErrorCode::kInvalidFileExtension},
      {"DATA.MEM", nullptr, ErrorCode::kInvalidFileExtension},
      {"DATA.M00", nullptr, ErrorCode::kInvalidFileExtension},
      {"DATA.T00", nullptr, ErrorCode::kInvalidFileExtension},
      {"DATA.LOG", nullptr, ErrorCode::kInvalidFileExtension},
      {"", nullptr, ErrorCode::kInvalidFilename},
      {"C:DATA", nullptr, ErrorCode::kInvalidFilename},
      {"A B.DAT", nullptr, ErrorCode::kInvalidFilename},
      {"A.B.C", nullptr, ErrorCode::kInvalidFilename},
      {"DIR//X", nullptr, ErrorCode::kInvalidFilename},
      {"WHAT?", nullptr, ErrorCode::kInvalidFilename},
      {"..", nullptr, ErrorCode::kInvalidFilename},
  };
  for (const auto& c : cases) {
    auto path = DataFilePath(c.declared);
    if (c.path != nullptr) {
      ASSERT_TRUE(path.ok()) << c.declared;
      EXPECT_EQ(*path, c.path) << c.declared;
    } else {
      EXPECT_EQ(path.status().code(), c.code) << c.declared;
    }
  }
  // The key number is written as two base 36 digits: 10 gives 0A, and 36 gives 10, one thirty-six
  // and no units.
  EXPECT_EQ(KeyFilePath("/d/A.DAT", 1), "/d/A.K01");
  EXPECT_EQ(KeyFilePath("/d/A.DAT", 10), "/d/A.K0A");
  EXPECT_EQ(KeyFilePath("/d/A.DAT", 36), "/d/A.K10");
  // The dot in the directory must not be taken for the start of the extension.
  EXPECT_EQ(CompanionPath("/d.x/A.DAT", ".MEM"), "/d.x/A.MEM");
  // The data directory is process-wide, and this test has no fixture to reset it.
  SetDataDirectory("");
}

class DataFileTest : public EngineTest {
 protected:
  // Decodes the header from the stored bytes instead of asking the engine. The file must be
  // closed, and the key must be the one it was written with, 0 for a file that is not scrambled. A
  // file shorter than a header gives a default header without a failure of its own, so the
  // caller's field checks have to catch it.
  DataHeader HeaderOnDisk(const std::string& path, uint16_t key) {
    auto bytes = ReadAll(path);
    std::array<uint8_t, kHeaderSize> raw{};
    if (bytes.size() < kHeaderSize) return {};
    std::copy_n(bytes.begin(), kHeaderSize, raw.begin());
    DataHeader h;
    EXPECT_TRUE(DataHeader::Decode(raw, key, h));
    return h;
  }
  uint16_t ItmKey() { return OwnerKey(EquipmentOwnerId()); }
};

TEST_F(DataFileTest, CreateMakesTheFilesAtTheirSizesAndOpensThem) {
  DataFile itm(kEquipmentDecl, files_, clock_);
  EXPECT_EQ(Create(itm), ErrorCode::kNone);
  EXPECT_TRUE(itm.is_open());
  itm.Close();
  // 636 is the 85 byte header, 17 field descriptors of 27 bytes (459), 87 bytes for the three keys
  // and 5 for the picture. No records follow yet.
  EXPECT_EQ(SizeOf(kDat), 636u);
  for (const char* k : {"/data/LENSLG.K01", "/data/LENSLG.K02", "/data/LENSLG.K03"}) {
    EXPECT_EQ(SizeOf(k), 1024u) << k;
  }
  EXPECT_EQ(ReadAll("/data/LENSLG.MEM"), (std::vector<uint8_t>{'M', '3', 0, 0, 0, 0}));

  DataFile con(kControlDecl, files_, clock_);
  EXPECT_EQ(Create(con), ErrorCode::kNone);
  con.Close();
  EXPECT_EQ(SizeOf("/data/CONTROL.DAT"), 139u);
  EXPECT_FALSE(fs_->Exists("/data/CONTROL.K01"));
  EXPECT_FALSE(fs_->Exists("/data/CONTROL.MEM"));

  DataHeader h = HeaderOnDisk(kDat, ItmKey());
  EXPECT_EQ(h.attributes, 0xEE);
  EXPECT_EQ(h.keys, 3);
  EXPECT_EQ(h.fields, 17);
  EXPECT_EQ(h.pictures, 1);
  EXPECT_EQ(h.record_length, 346);
  EXPECT_EQ(h.record1_offset, 636u);
  // A new file has no records, so one sum checks the counts and record links for zero together.
  EXPECT_EQ(h.slots + h.deleted + h.chain_head + h.first_live + h.last_live, 0u);
  EXPECT_EQ(h.record_label, "RECORD      ");
  EXPECT_EQ(h.memo_label, "NOTES       ");
  EXPECT_EQ(h.prefix, "ITM");
  EXPECT_EQ(h.memo_length, 255);
  EXPECT_EQ(h.time, TimeValue(clock_.Now()));
  EXPECT_EQ(h.date, HeaderDayNumber(2026, 12, 20));
  // Pins the day count to a known date: 1 January 1801 is day 4, so day 1 falls on 29 December
  // 1800.
  EXPECT_EQ(HeaderDayNumber(1801, 1, 1), 4u);

  // The control file is not scrambled, hence key 0. Its records start at 139, after 54 bytes of
  // descriptors behind the 85 byte header.
  DataHeader c = HeaderOnDisk("/data/CONTROL.DAT", 0);
  EXPECT_EQ(c.record_length, 85);
  EXPECT_EQ(c.record1_offset, 139u);
  EXPECT_EQ(c.memo_length, 0);
}

TEST_F(DataFileTest, OwnerScramblingCoversHeaderAndDescriptors) {
  DataFile itm(kEquipmentDecl, files_, clock_);
  ASSERT_EQ(Create(itm), ErrorCode::kNone);
  itm.Close();
  auto bytes = ReadAll(kDat);
  // The signature and the attribute word have to be readable without the key, since the word's
  // encrypt bit tells whether the rest is scrambled.
  EXPECT_EQ(bytes[0], 'V');
  EXPECT_EQ(bytes[1], '3');
  EXPECT_EQ(GetU16(&bytes[2]), 0xEE);  // the attribute word is never scrambled
  const uint16_t key = ItmKey();
  // The first field descriptor unscrambles to ITM:DEPT, type 3, length 10.
  std::vector<uint8_t> field(bytes.begin() + 85, bytes.begin() + 85 + 27);
  EXPECT_NE(std::string(field.begin() + 1, field.begin() + 9), "ITM:DEPT");
  // Scrambling is its own inverse, so the same call restores the text. The key starts afresh at
  // the descriptor's first byte, which lets it be unscrambled without the header before it.
  Scramble(field.data(), field.size(), key);
  EXPECT_EQ(field[0], 3);
  EXPECT_EQ(std::string(field.begin() + 1, field.begin() + 17), "ITM:DEPT        ");
  EXPECT_EQ(GetU16(&field[19]), 10);
  // The picture: length word 3 in the clear, then "D1" and 0 (the odd last
  // byte stays as it is).
  const size_t pic = 636 - 5;
  EXPECT_EQ(GetU16(&bytes[pic]), 3);
  // With no records in the file, the picture's text runs to the end of the file.
  std::vector<uint8_t> text(bytes.begin() + pic + 2, bytes.end());
  Scramble(text.data(), text.size(), key);
  EXPECT_EQ(text, (std::vector<uint8_t>{'D', '1', 0}));

  DataFile con(kControlDecl, files_, clock_);
  ASSERT_EQ(Create(con), ErrorCode::kNone);
  con.Close();
  auto plain = ReadAll("/data/CONTROL.DAT");
  EXPECT_EQ(std::string(plain.begin() + 61, plain.begin() + 64), "CON");
  // The checksum is the last word of the 85 byte header, at bytes 83 and 84.
  EXPECT_EQ(GetU16(&plain[83]), 0);  // no checksum without the owner bit
}

TEST_F(DataFileTest, ReopensAndRefusesASecondOpen) {
  {
    DataFile itm(kEquipmentDecl, files_, clock_);
    ASSERT_EQ(Create(itm), ErrorCode::kNone);
    EXPECT_EQ(Open(itm), ErrorCode::kFileAlreadyOpen);
    DataFile again(kEquipmentDecl, files_, clock_);
    EXPECT_EQ(Open(again), ErrorCode::kFileAlreadyOpen);  // the path is listed
    EXPECT_FALSE(again.is_open());
  }
  // Leaving the block destroys itm, which has to close its files and take them off the list, or
  // the Open below would be refused.
  EXPECT_TRUE(OpenFilesList().empty());
  DataFile itm(kEquipmentDecl, files_, clock_);
  EXPECT_EQ(Open(itm), ErrorCode::kNone);
  EXPECT_EQ(OpenFilesList().size(), 5u);  // data, memo and three key files
}

TEST_F(DataFileTest, MissingFilesAreReturned) {
  {
    DataFile itm(kEquipmentDecl, files_, clock_);
    ASSERT_EQ(Create(itm), ErrorCode::kNone);
  }
  struct Case {
    const char* missing;
    ErrorCode code;
  } cases[] = {{"/data/LENSLG.K02", ErrorCode::kKeyFileMustBeRebuilt}, {"/data/LENSLG.MEM", ErrorCode::kMemoFileNotFound}, {"/data/LENSLG.DAT", ErrorCode::kFileNotFound}};
  for (const auto& c : cases) {
    // The file is put back at the end of its round, so that each case lacks one file only and its
    // code cannot come from an earlier loss.
    auto saved = ReadAll(c.missing);
    ASSERT_TRUE(fs_->Delete(c.missing).ok());
    DataFile itm(kEquipmentDecl, files_, clock_);
    EXPECT_EQ(Open(itm), c.code) << c.missing;
    EXPECT_EQ(LastError(), c.code);
    EXPECT_FALSE(itm.is_open());
    // A failed Open must give back whatever it had opened before it met the missing file.
    EXPECT_TRUE(OpenFilesList().empty()) << c.missing;
    WriteAll(c.missing, saved);
  }
}

TEST_F(DataFileTest, DamagedOrMismatchedHeadersHalt) {
  {
    DataFile itm(kEquipmentDecl, files_, clock_);
    ASSERT_EQ(Create(itm), ErrorCode::kNone);
  }
  const auto good = ReadAll(kDat);
  FileDecl shorter = kEquipmentDecl;
  shorter.record_length = 340;
  FileDecl no_reclaim = kEquipmentDecl;
  no_reclaim.attributes &= ~kAttrReclaim;
  FileDecl plain = kEquipmentDecl;
  plain.attributes &= ~kAttrEncrypt;

  struct Case {
    const char* what;
    const FileDecl* decl;
    std::vector<uint8_t> bytes;
    ErrorCode code;
  };
  // Changes one raw byte and leaves the stored checksum as it was.
  auto with = [&](size_t at, uint8_t b) {
    auto copy = good;
    copy[at] = b;
    return copy;
  };
  // Encodes the changed header again so that its checksum fits. Otherwise the checksum would
  // refuse it first, and a key count of 2 would give kInvalidDataFile instead of the expected
  // kInvalidRecordDeclaration.
  auto with_header = [&](auto change) {
    DataHeader h = HeaderOnDisk(kDat, ItmKey());
    change(h);
    auto copy = good;
    auto bytes = h.Encode(ItmKey());
    std::copy(bytes.begin(), bytes.end(), copy.begin());
    return copy;
  };
  // The byte images are all built before the loop starts, because with_header reads the stored
  // file, which the loop overwrites. Of the cut files, 84 bytes are one short of a header, while
  // 100 hold a whole header and 15 bytes of the first 27 byte descriptor. Offset 600 lies below
  // 636, where the descriptors end.
  Case cases[] = {
      {"record length one byte off", &shorter, good, ErrorCode::kInvalidRecordDeclaration},
      {"records inside the descriptors", &kEquipmentDecl,
       with_header([](DataHeader& h) { h.record1_offset = 600; }), ErrorCode::kInvalidDataFile},
      {"a key count that differs", &kEquipmentDecl, with_header([](DataHeader& h) { h.keys = 2; }),
       ErrorCode::kInvalidRecordDeclaration},
      {"reclaim bit differs", &no_reclaim, good, ErrorCode::kInvalidRecordDeclaration},
      {"scramble bit differs", &plain, good, ErrorCode::kInvalidRecordDeclaration},
      {"signature", &kEquipmentDecl, with(1, '2'), ErrorCode::kInvalidDataFile},
      {"short header", &kEquipmentDecl, std::vector<uint8_t>(good.begin(), good.begin() + 84), ErrorCode::kInvalidDataFile},
      {"checksum", &kEquipmentDecl, with(10, uint8_t(good[10] ^ 1)), ErrorCode::kInvalidDataFile},
      {"fields cut short", &kEquipmentDecl, std::vector<uint8_t>(good.begin(), good.begin() + 100),
       ErrorCode::kInvalidRecordDeclaration},
  };
  for (const auto& c : cases) {
    WriteAll(kDat, c.bytes);
    DataFile f(*c.decl, files_, clock_);
    // The halt leaves Open as an exception, so the checks below show that nothing stays open or
    // listed behind it.
    EXPECT_HALT(Open(f), c.code);
    EXPECT_FALSE(f.is_open()) << c.what;
    EXPECT_TRUE(OpenFilesList().empty()) << c.what;
  }
}

TEST_F(DataFileTest, AWrongOwnerIdentifierHaltsWith36) {
  {
    DataFile itm(kEquipmentDecl, files_, clock_);
    ASSERT_EQ(Create(itm), ErrorCode::kNone);
  }
  ::setenv("LENSLOG_OWNER_ID", "OTHR", 1);
  // This object is built while the wrong identifier is set, yet it opens once the variable is
  // gone: the identifier is looked up at Open and not kept from construction.
  DataFile itm(kEquipmentDecl, files_, clock_);
  EXPECT_HALT(Open(itm), ErrorCode::kInvalidDataFile);
  ::unsetenv("LENSLOG_OWNER_ID");
  EXPECT_EQ(Open(itm), ErrorCode::kNone);
}

TEST_F(DataFileTest, RefusedAttributeAndCreateRules) {
  DataFile con(kControlDecl, files_, clock_);
  ASSERT_EQ(Create(con), ErrorCode::kNone);
  con.Close();
  auto bytes = ReadAll("/data/CONTROL.DAT");
  // Byte 2 is the low byte of the attribute word. The control header carries no checksum, so a raw
  // patch gets as far as the attribute check.
  bytes[2] |= kAttrRefused;
  WriteAll("/data/CONTROL.DAT", bytes);
  EXPECT_EQ(Open(con), ErrorCode::kDataFileMismatch);

  FileDecl no_create = kControlDecl;
  no_create.attributes &= ~kAttrCreate;
  DataFile nc(no_create, files_, clock_);
  EXPECT_EQ(Create(nc), ErrorCode::kNoCreateAttribute);
  FileDecl reserved = kControlDecl;
  reserved.dos_name = "CONTROL.K05";
  DataFile r(reserved, files_, clock_);
  EXPECT_EQ(Create(r), ErrorCode::kInvalidFileExtension);
  // A reserved extension is returned by Create but halts Open, whereas a malformed name is
  // returned by both.
  EXPECT_HALT(Open(r), ErrorCode::kInvalidFileExtension);
  reserved.dos_name = "BAD NAME";
  DataFile b(reserved, files_, clock_);
  EXPECT_EQ(Create(b), ErrorCode::kInvalidFilename);
  EXPECT_EQ(Open(b), ErrorCode::kInvalidFilename);

  // The log's presence beside the data file is enough to halt Create; it has no contents here.
  WriteAll("/data/CONTROL.LOG", {});
  EXPECT_HALT(Create(con), ErrorCode::kLogoutAlreadyActive);
}

TEST_F(DataFileTest, ACreateBitThatDiffersIsRewrittenFromTheDeclaration) {
  DataFile con(kControlDecl, files_, clock_);
  ASSERT_EQ(Create(con), ErrorCode::kNone);
  con.Close();
  auto bytes = ReadAll("/data/CONTROL.DAT");
  // Unlike the reclaim and encrypt bits, which halt when they differ, the create bit follows the
  // declaration and is written back.
  bytes[2] &= uint8_t(~kAttrCreate);
  PutU32(&bytes[71], 7);  // a transaction left by another program
  WriteAll("/data/CONTROL.DAT", bytes);
  EXPECT_EQ(Open(con), ErrorCode::kNone);
  con.Close();
  DataHeader h = HeaderOnDisk("/data/CONTROL.DAT", 0);
  // 0xA0 is the control file's attribute word with the create bit restored. The 7 patched in above
  // is cleared by the same rewrite.
  EXPECT_EQ(h.attributes, 0xA0);
  EXPECT_EQ(h.transaction, 0u);
}

// The clock stands still, so the stamps would be equal unless WriteHeader moved each one off the
// stamp before it. Only neighbours are compared; the first and third may be equal.
TEST_F(DataFileTest, TwoWritesInTheSameHundredthLeaveDifferentStamps) {
  DataFile con(kControlDecl, files_, clock_);
  ASSERT_EQ(Create(con), ErrorCode::kNone);
  uint32_t first = con.header().time;
  EXPECT_TRUE(con.WriteHeader().ok());
  uint32_t second = con.header().time;
  EXPECT_TRUE(con.WriteHeader().ok());
  uint32_t third = con.header().time;
  EXPECT_NE(first, second);
  EXPECT_NE(second, third);
  con.Close();
  EXPECT_EQ(HeaderOnDisk("/data/CONTROL.DAT", 0).time, third);
  ASSERT_EQ(Open(con), ErrorCode::kNone);
  // With another date in the header the plain time of day is expected again, although it is the
  // same hundredth as before.
  clock_.Set({2026, 12, 21, 9, 30, 15, 42});  // the same time on another day
  EXPECT_TRUE(con.WriteHeader().ok());
  EXPECT_EQ(con.header().time, TimeValue(clock_.Now()));
}

// A file system whose files cannot be opened for writing, like files with
// the read-only attribute.
class ReadOnlyFs final : public FileSystem {
 public:
  // Borrows the base, which must outlive this object.
  explicit ReadOnlyFs(FileSystem& base) : base_(base) {}
  Result<std::unique_ptr<File>> Open(const std::string& path, OpenMode mode) override {
    // Only read-write opens fail here. A read-only open of the same path goes through, which
    // leaves the engine something to fall back to.
    if (mode == OpenMode::kReadWrite) return Status::Error(ErrorCode::kAccessDenied, EACCES);
    return base_.Open(path, mode);
  }
  Result<std::unique_ptr<File>> Create(const std::string&) override { return Status::Error(ErrorCode::kAccessDenied); }
  Result<std::unique_ptr<File>> OpenAppend(const std::string& p) override {
    return base_.OpenAppend(p);
  }
  Status Delete(const std::string& p) override { return base_.Delete(p); }
  Status Rename(const std::string& a, const std::string& b) override { return base_.Rename(a, b); }
  bool Exists(const std::string& p) override { return base_.Exists(p); }
  Status SyncDir(const std::string& d) override { return base_.SyncDir(d); }

 private:
  FileSystem& base_;
};

TEST_F(DataFileTest, AReadOnlyFileOpensWith67AndIsUsable) {
  {
    DataFile itm(kEquipmentDecl, files_, clock_);
    ASSERT_EQ(Create(itm), ErrorCode::kNone);
  }
  // Wraps the file system the files were just created in, and is declared before itm so that it is
  // destroyed after it.
  ReadOnlyFs ro(*fs_);
  DataFile itm(kEquipmentDecl, ro, clock_);
  // The code is not kNone although the file is open, so a caller has to ask is_open as well as
  // compare the code.
  EXPECT_EQ(Open(itm), ErrorCode::kFileOpenedReadOnly);
  EXPECT_TRUE(itm.is_open());
  EXPECT_TRUE(itm.read_only());
  EXPECT_EQ(OpenFilesList().front().read_only, 'R');
  itm.Close();
}

TEST_F(DataFileTest, AFileHeldByAnotherProgramIsRefusedWith5) {
  {
    DataFile itm(kEquipmentDecl, files_, clock_);
    ASSERT_EQ(Create(itm), ErrorCode::kNone);
  }
  // The handle has to live to the end of the test, as it holds the lock. That lock denies readers
  // too, so Open cannot fall back to read-only and gives 5, not 67.
  auto other = fs_->Open(kDat, OpenMode::kReadWrite);
  ASSERT_TRUE(other.ok());
  DataFile itm(kEquipmentDecl, files_, clock_);
  EXPECT_EQ(Open(itm), ErrorCode::kAccessDenied);
  EXPECT_EQ(ErrorText(), "ACCESS DENIED");
}

// The same on the machine's own files: the lock is what stops a second
// Lenslog on the same data directory.
TEST(DataFilePosix, ASecondInstanceIsRefusedWith5) {
  // mkdtemp replaces the X's in place, so this has to be a writable array.
  char tmpl[] = "/tmp/lenslog-datafile-XXXXXX";
  ASSERT_NE(::mkdtemp(tmpl), nullptr);
  SetDataDirectory(tmpl);
  RememberStartupDirectory(tmpl);
  {
    DataFile itm(kEquipmentDecl, PosixFileSystem(), SystemClock());
    ASSERT_EQ(Create(itm), ErrorCode::kNone);
    // Even a read-only open is refused while itm holds the file. DOS knows this as error 32, a
    // sharing violation.
    auto other = PosixFileSystem().Open(std::string(tmpl) + "/LENSLG.DAT", OpenMode::kReadOnly);
    EXPECT_EQ(other.status().code(), ErrorCode::kAccessDenied);
    EXPECT_EQ(DosExtendedErrorFromErrno(other.status().os_errno()), 32);
    // Another process, as a second Lenslog would be.
    pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {  // drops its copy of this program's files; the lock stays the parent's
      itm.Close();
      // The child hands Open's code back as its exit status and leaves through _exit, which runs
      // no destructors or exit handlers of the copied test program.
      DataFile second(kEquipmentDecl, PosixFileSystem(), SystemClock());
      ::_exit(Number(Open(second)));
    }
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    // A child ended by a signal has no exit status to compare.
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 5);
  }
  // The block above has closed the parent's file, so the lock is gone and the same files open
  // again.
  DataFile itm(kEquipmentDecl, PosixFileSystem(), SystemClock());
  EXPECT_EQ(Open(itm), ErrorCode::kNone);
  itm.Close();
  SetDataDirectory("");
  std::filesystem::remove_all(tmpl);
}

}  // namespace
}  // namespace lenslog
