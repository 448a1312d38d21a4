/*
 * Runs a key file on an in-memory file system and compares its nodes, header and raw bytes with
 * values worked out by hand. Tests change the key through Add and Drop, look at it through
 * Numbers, Separator and Walk, and many end with CheckKeyFile for the structure as a whole. A
 * derived fixture damages the bytes of a sound file and opens it again, to show what opening
 * refuses and what a later search or walk reports. The last part counts file reads beneath the
 * node cache. Expected node numbers follow from the order of insertions, so that order matters.
 */
#include "engine/format/keyfile.h"

#include <gtest/gtest.h>

#include <functional>

#include "base/endian.h"
#include "engine/ops/keycheck.h"
#include "engine/tests/key_test_support.h"

namespace lenslog {
namespace {

using namespace lenslog::testing;

// A node of this key holds at most 17 entries: 13 bytes stand before them, and 13 + 17 * 29 = 506
// fits in 512. That is why the tests add 17 or 18 entries, to stand just before or after the first
// split. Digits gives the small numbers used here two characters, 09 before 10, so that text order
// is number order.
class KeyFileTest : public ::testing::Test {
 protected:
  void SetUp() override { kf_ = CreateAndOpen(*fs_, kByDept); }

  // The value covers both fields, so one built from dept alone has a blank make and differs from
  // the same dept with a make.
  std::vector<uint8_t> Value(const std::string& dept, const std::string& make = "") {
    return kf_->BuildValue(Record(dept, make).data());
  }
  // A failed ASSERT in a helper returns from the helper only; the test itself goes on.
  void Add(uint32_t record, const std::string& dept, const std::string& make = "") {
    ASSERT_TRUE(kf_->Insert(record, Value(dept, make)).ok());
  }
  void Drop(uint32_t record, const std::string& dept, const std::string& make = "") {
    ASSERT_TRUE(kf_->Remove(record, Value(dept, make)).ok());
  }
  // The result is dereferenced unchecked, so n has to be a node that can be read.
  KeyNode Node(uint32_t n) { return *kf_->ReadNode(n); }
  // The record numbers of a node's entries.
  std::vector<uint32_t> Numbers(uint32_t n) {
    KeyNode node = Node(n);
    std::vector<uint32_t> out;
    for (unsigned i = 0; i < node.count(); ++i) out.push_back(node.number(i, kf_->entry_size()));
    return out;
  }
  // An entry is a 4-byte number and then the value, whose first ten characters are the dept,
  // filled up with blanks. In a node above the leaves this is the greatest value below child i: 17
  // for a leaf holding 01 to 17.
  std::string Separator(uint32_t n, unsigned i) {
    const KeyNode node = Node(n);
    const uint8_t* v = node.entry(i, kf_->entry_size()) + 4;
    return std::string(v, v + 10);
  }
  std::vector<uint32_t> Walk() {
    std::vector<uint32_t> out;
    auto at = kf_->First();
    if (!at.ok() || !*at) return out;
    KeyCursor c = **at;
    // First already stands on an entry, so its record is taken before Next moves the cursor; Next
    // yields false when no entry follows, after the last one was taken.
    do out.push_back(c.record(kf_->entry_size()));
    while (*kf_->Next(c));
    return out;
  }

  // Declared before kf_ and so destroyed after it: the open key file goes away before the file
  // system it lives on.
  std::unique_ptr<FileSystem> fs_ = NewMemFileSystem();
  std::unique_ptr<KeyFile> kf_;
};

TEST_F(KeyFileTest, CreateWritesTheHeaderOfAnEmptyKeyAndAZeroRoot) {
  kf_.reset();
  std::vector<uint8_t> bytes = ReadAll(*fs_, "K.K01");
  // 512 bytes of header and 512 bytes for node 1, the empty root.
  ASSERT_EQ(bytes.size(), 1024u);
  std::vector<uint8_t> expected(1024, 0);
  // Numbers stand low byte first. The root at offset 0 and the nodes in use at offset 8 are both
  // 1; offset 28 has the key's flags, 29 the 17 entries a node can hold, 31 the entry size 29 and
  // 33 the depth 1.
  const uint8_t head[] = {1, 0, 0, 0, 0, 0, 0, 0, 1, 0, 0, 0, 1, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0,
                          0, 0, 0, 0, 0x30, 17, 2, 29, 0, 1, 0};
  std::copy(std::begin(head), std::end(head), expected.begin());
  EXPECT_EQ(bytes, expected);
  // The argument is the key length, so an entry takes 34 bytes. 14 of them end at 13 + 476 = 489,
  // and one more would end at 523, past the node's 512.
  EXPECT_EQ(MaxEntriesFor(30), 14);
}

TEST_F(KeyFileTest, EighteenthAscendingEntryMakesANewLeafAndANewRoot) {
  for (int r = 1; r <= 17; ++r) Add(r, Digits(r));
  EXPECT_EQ(kf_->header().nodes, 1u);
  // The new entry comes after the last one of a full leaf, so it starts leaf 2 alone and leaf 1
  // stays full instead of being halved. Two leaves need a node above them, which takes the next
  // number, 3.
  Add(18, Digits(18));
  const KeyHeader& h = kf_->header();
  EXPECT_EQ(h.root, 3u);
  EXPECT_EQ(h.depth, 2u);
  EXPECT_EQ(h.nodes, 3u);
  EXPECT_EQ(h.last_leaf, 2u);
  EXPECT_EQ(h.entries, 18u);
  EXPECT_EQ(h.first_record, 1u);
  EXPECT_EQ(h.last_record, 18u);
  EXPECT_EQ(Numbers(1).size(), 17u);
  EXPECT_EQ(Numbers(2), std::vector<uint32_t>{18});
  EXPECT_EQ(Numbers(3), (std::vector<uint32_t>{1, 2}));
  EXPECT_EQ(Separator(3, 0), "17        ");
  EXPECT_EQ(Separator(3, 1), "18        ");
  EXPECT_EQ(Node(1).next(), 2u);
  EXPECT_EQ(Node(2).prev(), 1u);
  EXPECT_EQ(Node(1).parent(), 3u);
  EXPECT_EQ(Node(2).parent(), 3u);
  EXPECT_EQ(CheckKeyFile(*kf_), "");
  // The header on disk is the one in memory.
  const KeyHeader in_memory = h;
  // The header was copied first, since h may refer into the key file destroyed here.
  kf_.reset();
  std::vector<uint8_t> disk = ReadAll(*fs_, "K.K01");
  // The header's 512 bytes and nodes 1 to 3.
  ASSERT_EQ(disk.size(), 4u * 512);
  EXPECT_EQ(KeyHeader::DecodeFrom(disk.data()), in_memory);
}

TEST_F(KeyFileTest, FullLeafWithoutLeftSiblingSplitsToTheLeft) {
  // Going down, each entry lands at the front of leaf 1. It is full with 2 to 18 when 1 arrives,
  // and there is no leaf to its left that could take an entry.
  for (int r = 18; r >= 1; --r) Add(r, Digits(r));
  // Node 2 took the 8 lowest old entries and the new one, node 1 kept 9.
  EXPECT_EQ(Numbers(2), (std::vector<uint32_t>{1, 2, 3, 4, 5, 6, 7, 8, 9}));
  EXPECT_EQ(Numbers(1), (std::vector<uint32_t>{10, 11, 12, 13, 14, 15, 16, 17, 18}));
  // Children stand in the order of their values, not of their numbers: the new leaf 2 holds the
  // lower half. Leaf 1 therefore remains the last leaf.
  EXPECT_EQ(Numbers(3), (std::vector<uint32_t>{2, 1}));
  EXPECT_EQ(Separator(3, 0), "09        ");
  EXPECT_EQ(Node(2).next(), 1u);
  EXPECT_EQ(Node(1).prev(), 2u);
  EXPECT_EQ(kf_->header().last_leaf, 1u);
  EXPECT_EQ(kf_->header().first_record, 1u);
  EXPECT_EQ(kf_->header().last_record, 18u);
  EXPECT_EQ(CheckKeyFile(*kf_), "");
}

TEST_F(KeyFileTest, FullLeafPassesAnEntryToALeftSiblingWithRoom) {
  // Leaf 2 = records 1..9 (values 02..18), leaf 1 = records 10..18 (20..36);
  // then odd values 19..33 fill leaf 1, record 19 (value 19) at its front.
  for (int r = 18; r >= 1; --r) Add(r, Digits(r * 2));
  // Record 19 gets 2 * 9 + 1 = 19, which is above the greatest value of leaf 2, 18, and so goes
  // into leaf 1. Record 26 gets 33 and is the 17th entry there.
  for (int r = 19; r <= 26; ++r) Add(r, Digits(2 * (r - 10) + 1));
  ASSERT_EQ(Numbers(1).size(), 17u);
  ASSERT_EQ(Numbers(2).size(), 9u);
  ASSERT_EQ(Numbers(1).front(), 19u);
  // Inside the full leaf: its first entry moves to the end of leaf 2.
  Add(27, Digits(29));
  // Leaf 2 now ends in value 19, so the separator above has to rise from 18 to 19, or a search for
  // 19 would end in the wrong leaf.
  EXPECT_EQ(Numbers(2).back(), 19u);
  EXPECT_EQ(Numbers(1).front(), 10u);
  EXPECT_EQ(Separator(3, 0), "19        ");
  // At the very start of the full leaf the new entry itself goes left.
  Add(28, "195");
  // 195 sorts after 19 followed by blanks and before 20, the first value of leaf 1. Its place is
  // between the two leaves, so nothing in the full one has to move.
  EXPECT_EQ(Numbers(2).back(), 28u);
  EXPECT_EQ(Numbers(2).size(), 11u);
  EXPECT_EQ(Separator(3, 0), "195       ");
  EXPECT_EQ(kf_->header().nodes, 3u);
  EXPECT_EQ(CheckKeyFile(*kf_), "");
}

TEST_F(KeyFileTest, EqualValuesStandInRecordOrderWhateverTheirCase) {
  Add(7, "Studio", "Nikon");
  Add(3, "STUDIO", "nikon");
  Add(5, "studio", "NIKON");
  EXPECT_EQ(Walk(), (std::vector<uint32_t>{3, 5, 7}));
  // Without a record number the search stops at the first of the equal entries, the one with the
  // lowest record.
  auto found = kf_->Search(Value("sTuDiO", "Nikon"));
  ASSERT_TRUE(found.ok());
  EXPECT_EQ(found->result, SearchResult::kExact);
  EXPECT_EQ(found->at.record(kf_->entry_size()), 3u);
  // No entry has record 4, so the search stands on the next one up, record 5, and says so with
  // kAbove.
  auto tie = kf_->Search(Value("STUDIO", "NIKON"), 4);
  EXPECT_EQ(tie->result, SearchResult::kAbove);
  EXPECT_EQ(tie->at.record(kf_->entry_size()), 5u);
  EXPECT_EQ(kf_->Search(Value("ZOO"))->result, SearchResult::kNone);
  // Exists compares the whole value: this one has a blank make and matches none of the three.
  EXPECT_FALSE(*kf_->Exists(Value("STUDIO")));
}

TEST_F(KeyFileTest, EmptyValuesGetNoEntryUnlessTheKeyKeepsThem) {
  Add(1, "", "");
  Add(2, "", "CANON");
  // One filled field is enough: record 2 has a blank dept but is entered for its make.
  EXPECT_EQ(Walk(), std::vector<uint32_t>{2});
  Drop(1, "", "");  // nothing to remove, nothing fails

  // Flag 0x40 on top of the 0x30 of kByDept makes the key keep blank values.
  static constexpr KeyDecl kKeep = {"ITM:KEEP", 0x70, kDeptMake};
  auto keep = CreateAndOpen(*fs_, kKeep, "K.K02");
  ASSERT_TRUE(keep->Insert(1, keep->BuildValue(Record("", "").data())).ok());
  EXPECT_EQ(keep->header().entries, 1u);
}

TEST_F(KeyFileTest, RemovingALeafsLastEntryZeroesItAndCollapsesTheRoot) {
  for (int r = 1; r <= 18; ++r) Add(r, Digits(r));
  // Leaf 2 loses its only entry and is zeroed. Root 3 then has a single child, so it is zeroed too
  // and leaf 1 becomes the root, one level lower.
  Drop(18, Digits(18));
  const KeyHeader& h = kf_->header();
  EXPECT_EQ(h.root, 1u);
  EXPECT_EQ(h.depth, 1u);
  EXPECT_EQ(h.nodes, 3u);  // freed nodes are not used again
  EXPECT_EQ(h.last_leaf, 1u);
  EXPECT_EQ(h.last_record, 17u);
  EXPECT_EQ(Node(2), KeyNode());
  EXPECT_EQ(Node(3), KeyNode());
  EXPECT_EQ(CheckKeyFile(*kf_), "");
  // Growing again takes new numbers.
  Add(19, Digits(19));
  // Leaf 1 still has its 17 entries, so record 19 needs a new leaf and a new root again: nodes 4
  // and 5, not the zeroed 2 and 3.
  EXPECT_EQ(kf_->header().root, 5u);
  EXPECT_EQ(Numbers(4), std::vector<uint32_t>{19});
  EXPECT_EQ(CheckKeyFile(*kf_), "");
}

TEST_F(KeyFileTest, RemovingALastEntryRepairsTheSeparatorsAbove) {
  for (int r = 18; r >= 1; --r) Add(r, Digits(r));
  Drop(9, Digits(9));  // the greatest of leaf 2
  EXPECT_EQ(Separator(3, 0), "08        ");
  // Record 1 is the first entry of the whole key, so this removal moves the header's first_record
  // and leaves the separators alone.
  Drop(1, Digits(1));
  EXPECT_EQ(kf_->header().first_record, 2u);
  EXPECT_EQ(CheckKeyFile(*kf_), "");
}

TEST_F(KeyFileTest, RemovingTheOnlyEntryLeavesAnEmptyRoot) {
  Add(4, "LAB");
  Drop(4, "LAB");
  const KeyHeader& h = kf_->header();
  EXPECT_EQ(h.entries, 0u);
  EXPECT_EQ(h.first_record, 0u);
  EXPECT_EQ(h.last_record, 0u);
  EXPECT_EQ(h.root, 1u);
  // The root keeps its number and its place even when empty; only its content goes back to zeros.
  EXPECT_EQ(Node(1), KeyNode());
  EXPECT_FALSE(kf_->First()->has_value());
  Add(5, "LAB");  // an emptied key takes entries again
  EXPECT_EQ(Walk(), std::vector<uint32_t>{5});
}

TEST_F(KeyFileTest, RemovingAMissingEntryHaltsWith46NamingTheKeyFile) {
  Add(1, "LAB");
  // The value is in the key, but under record 1. An entry is found by value and record together.
  const Status removed = kf_->Remove(2, Value("LAB"));
  EXPECT_EQ(removed.code(), ErrorCode::kKeyFileMustBeRebuilt);
  EXPECT_TRUE(removed.halts());
  EXPECT_EQ(removed.where(), "K.K01");
}

TEST_F(KeyFileTest, PositionsCountTheLeafChain) {
  // Values run against the records: record 40 has value 01 and comes first, record 1 has value 40
  // and comes last.
  for (int r = 1; r <= 40; ++r) Add(r, Digits(41 - r));
  EXPECT_EQ(*kf_->PositionOf(40), 1u);
  EXPECT_EQ(*kf_->PositionOf(1), 40u);
  // Positions count from 1, which leaves 0 to mean that the record has no entry.
  EXPECT_EQ(*kf_->PositionOf(99), 0u);
  // Position 35 holds value 35, entered by record 41 - 35 = 6.
  EXPECT_EQ((*kf_->EntryAt(35))->record(kf_->entry_size()), 6u);
  EXPECT_FALSE(*kf_->EntryAt(41));
  EXPECT_FALSE(*kf_->EntryAt(0));
  KeyCursor last = **kf_->Last();
  EXPECT_EQ(last.record(kf_->entry_size()), 1u);
  std::vector<uint32_t> back;
  do back.push_back(last.record(kf_->entry_size()));
  while (*kf_->Previous(last));
  EXPECT_EQ(back.size(), 40u);
  EXPECT_EQ(back.back(), 40u);
}

// ---- opening ----

TEST(KeyFileOpen, RefusesMissingShortAndMismatchedFiles) {
  auto fs = NewMemFileSystem();
  EXPECT_EQ(KeyFile::Open(*fs, "NONE.K01", kByDept, OpenMode::kReadWrite).status().code(), ErrorCode::kKeyFileMustBeRebuilt);

  // The header's fields take 35 bytes, so this file is one byte short.
  WriteAll(*fs, "SHORT.K01", std::vector<uint8_t>(34, 0));
  EXPECT_EQ(KeyFile::Open(*fs, "SHORT.K01", kByDept, OpenMode::kReadWrite).status().code(), ErrorCode::kInvalidKeyFile);

  // A header that says entry size 29 for a key of length 30.
  ASSERT_TRUE(KeyFile::Create(*fs, "DEPT.K01", kByDept).ok());
  EXPECT_EQ(KeyFile::Open(*fs, "DEPT.K01", kByMake, OpenMode::kReadWrite).status().code(), ErrorCode::kDataFileMismatch);

  // Lacks bit 0x10, which the file's flags have. Sizes agree, so only the flags can give the
  // mismatch away.
  static constexpr KeyDecl kNoDuplicates = {"ITM:BY_DEPT", 0x20, kDeptMake};
  const Status mismatched = KeyFile::Open(*fs, "DEPT.K01", kNoDuplicates, OpenMode::kReadWrite).status();
  EXPECT_EQ(mismatched.code(), ErrorCode::kInvalidKeyDeclaration);
  EXPECT_TRUE(mismatched.halts());
  EXPECT_EQ(mismatched.where(), "DEPT.K01");

  // Flag bits other than 0x10, 0x20 and 0x40 are not compared.
  static constexpr KeyDecl kOtherBits = {"ITM:BY_DEPT", 0x31, kDeptMake};
  EXPECT_TRUE(KeyFile::Open(*fs, "DEPT.K01", kOtherBits, OpenMode::kReadOnly).ok());
}

// ---- damaged files ----

class DamagedKeyFile : public KeyFileTest {
 protected:
  // 40 entries in three leaves under a root; then the bytes are changed and
  // the file opened again.
  void SetUp() override {
    KeyFileTest::SetUp();
    // Ascending entries fill leaf 1 and leaf 2 with 17 each and leave 6 in leaf 4; node 3 is the
    // root.
    for (int r = 1; r <= 40; ++r) Add(r, Digits(r));
    kf_.reset();
    bytes_ = ReadAll(*fs_, "K.K01");
  }
  void Reopen() {
    // The old key file is closed before its bytes are replaced. If opening fails kf_ stays null,
    // so this suits only damage that Open lets through; Value needs kf_ as well.
    kf_.reset();
    WriteAll(*fs_, "K.K01", bytes_);
    auto kf = KeyFile::Open(*fs_, "K.K01", kByDept, OpenMode::kReadWrite);
    kf_ = kf.ok() ? std::move(*kf) : nullptr;
  }
  // Node n begins at n * 512, as the header takes the first 512 bytes. The pointer holds only
  // until bytes_ is resized or assigned.
  uint8_t* NodeBytes(uint32_t n) { return bytes_.data() + n * 512; }
  // Walks the whole chain forward; returns the halt code (0 if none).
  ErrorCode WalkForward() {
    auto at = kf_->First();
    if (!at.ok()) return at.status().code();
    // Needs a key with at least one entry, as the cursor is taken unchecked.
    KeyCursor c = **at;
    // Far above the 40 entries, so a walk that reaches the limit is going round in a circle.
    for (int guard = 0; guard < 1000; ++guard) {
      auto more = kf_->Next(c);
      if (!more.ok()) return more.status().code();
      if (!*more) return ErrorCode::kNone;
    }
    return ErrorCode::kInternalError;  // looped
  }
  std::vector<uint8_t> bytes_;
};

TEST_F(DamagedKeyFile, ChildOutsideTheFileHalts38) {
  uint32_t root = GetU32(bytes_.data());
  // The first entry begins 13 bytes into the node, with the child's number in its first four
  // bytes. The search for 01 goes down this child, and the file has only 4 nodes.
  PutU32(NodeBytes(root) + 13, 77);
  Reopen();
  const Status found = kf_->Search(Value(Digits(1))).status();
  EXPECT_EQ(found.code(), ErrorCode::kInvalidKeyFile);
  EXPECT_EQ(found.where(), "K.K01");
}

TEST_F(DamagedKeyFile, LeafChainInACircleHalts38) {
  PutU32(NodeBytes(1) + 1, 1);  // leaf 1 names itself as next
  Reopen();
  EXPECT_EQ(WalkForward(), ErrorCode::kInvalidKeyFile);
  // No entry has record 999, so the search for its position can't stop early and has to meet the
  // circle.
  EXPECT_EQ(kf_->PositionOf(999).status().code(), ErrorCode::kInvalidKeyFile);
}

TEST_F(DamagedKeyFile, HeaderThatTheFileCannotHoldReturns38AtOpen) {
  const std::vector<uint8_t> sound = bytes_;
  const std::function<void()> damages[] = {
      [&] { bytes_.resize(bytes_.size() - 100); },  // the last node cut short
      [&] { PutU32(bytes_.data(), 99); },           // root beyond the nodes in use
      [&] { PutU32(bytes_.data() + 8, 1u << 30); },  // far more nodes than the file holds
      [&] { PutU16(bytes_.data() + 33, 9); },       // more levels than nodes
      [&] { NodeBytes(GetU32(bytes_.data()))[0] = 200; },  // a root claiming more entries than fit
  };
  for (const auto& damage : damages) {
    // Begin from the sound bytes again, so that one damage doesn't hide behind the one before it.
    bytes_ = sound;
    damage();
    WriteAll(*fs_, "K.K01", bytes_);
    const Status opened = KeyFile::Open(*fs_, "K.K01", kByDept, OpenMode::kReadWrite).status();
    EXPECT_EQ(opened.code(), ErrorCode::kInvalidKeyFile);
    EXPECT_FALSE(opened.halts());  // handed back, so that start-up builds the key again
  }
}

TEST_F(DamagedKeyFile, NodeClaimingMoreEntriesThanFitHalts38) {
  // Opening looks at the root's count but lets this leaf through; the walk meets it after the 17
  // entries of leaf 1.
  NodeBytes(2)[0] = 200;
  Reopen();
  EXPECT_EQ(WalkForward(), ErrorCode::kInvalidKeyFile);
}

}  // namespace
}  // namespace lenslog

namespace lenslog {
namespace {

using namespace lenslog::testing;

// Counts the node reads that reach a file.
class CountingFs : public FileSystem {
 public:
  explicit CountingFs(FileSystem& fs) : fs_(fs) {}
  int reads = 0;

  class CountingFile : public File {
   public:
    // The counter belongs to the CountingFs, which therefore has to outlive the files it opened.
    CountingFile(std::unique_ptr<File> f, int& reads) : f_(std::move(f)), reads_(reads) {}
    Result<size_t> Read(uint64_t offset, void* buf, size_t n) override {
      ++reads_;
      return f_->Read(offset, buf, n);
    }
    Status Write(uint64_t offset, const void* buf, size_t n) override { return f_->Write(offset, buf, n); }
    Result<uint64_t> Size() override { return f_->Size(); }
    Status Truncate(uint64_t size) override { return f_->Truncate(size); }
    Status Sync() override { return f_->Sync(); }
    const std::string& path() const override { return f_->path(); }

   private:
    std::unique_ptr<File> f_;
    int& reads_;
  };

  // Only files that come from Open are counted; those from Create and OpenAppend are handed on as
  // they are.
  Result<std::unique_ptr<File>> Open(const std::string& path, OpenMode mode) override {
    auto f = fs_.Open(path, mode);
    if (!f.ok()) return f.status();
    return std::unique_ptr<File>(new CountingFile(std::move(*f), reads));
  }
  Result<std::unique_ptr<File>> Create(const std::string& path) override { return fs_.Create(path); }
  Result<std::unique_ptr<File>> OpenAppend(const std::string& path) override { return fs_.OpenAppend(path); }
  Status Delete(const std::string& path) override { return fs_.Delete(path); }
  Status Rename(const std::string& from, const std::string& to) override { return fs_.Rename(from, to); }
  bool Exists(const std::string& path) override { return fs_.Exists(path); }
  Status SyncDir(const std::string& dir) override { return fs_.SyncDir(dir); }

 private:
  FileSystem& fs_;
};

TEST(KeyFileCache, CachedNodesAreReadFromMemoryAndFollowWrites) {
  auto mem = NewMemFileSystem();
  CountingFs fs(*mem);
  ASSERT_TRUE(KeyFile::Create(fs, "K.K01", kByDept).ok());
  // Declared after fs, so that the key file and the counter it refers to go away in the right
  // order.
  auto kf = std::move(*KeyFile::Open(fs, "K.K01", kByDept, OpenMode::kReadWrite));
  auto value = [&](int n) { return kf->BuildValue(Record(Digits(n), "").data()); };
  EXPECT_TRUE(kf->Cache(100).ok());
  EXPECT_EQ(kf->cached_nodes(), 0u);  // a single node is not cached
  for (int r = 1; r <= 90; ++r) ASSERT_TRUE(kf->Insert(r, value(91 - r)).ok());

  ASSERT_TRUE(kf->Cache(3).ok());
  EXPECT_EQ(kf->cached_nodes(), 3u);
  ASSERT_TRUE(kf->Cache(1000).ok());
  // The argument is an upper limit: 3 gave three nodes, 1000 gives what there is.
  EXPECT_EQ(kf->cached_nodes(), kf->header().nodes - 1);  // all but the root
  fs.reads = 0;
  // Record 1 has value 90 and stands last, so this walks all the leaves; the search then goes down
  // from the root. No read reaches the file, although the root isn't among the cached nodes.
  EXPECT_EQ(*kf->PositionOf(1), 90u);
  EXPECT_EQ(kf->Search(value(45))->result, SearchResult::kExact);
  EXPECT_EQ(fs.reads, 0);

  // Writes reach the file and the copies alike.
  ASSERT_TRUE(kf->Remove(46, value(45)).ok());
  ASSERT_TRUE(kf->Insert(91, value(45)).ok());
  EXPECT_EQ(CheckKeyFile(*kf), "");
  const uint32_t cached_position = *kf->PositionOf(91);
  kf->ReleaseCache();
  // The same question is now answered from the file, which shows that the copies had not drifted
  // from it.
  EXPECT_EQ(*kf->PositionOf(91), cached_position);
  EXPECT_EQ(CheckKeyFile(*kf), "");
}

}  // namespace
}  // namespace lenslog
