#include "engine/ops/build.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
#include <random>

#include <stdlib.h>

#include "engine/format/keyfile.h"
#include "engine/ops/keycheck.h"
#include "engine/tests/key_test_support.h"

namespace lenslog {
namespace {

using namespace lenslog::testing;

// Records held in memory; nullopt stands for a deleted slot.
class VectorSource : public BuildSource {
 public:
  std::vector<std::optional<std::vector<uint8_t>>> slots_;
  uint32_t slots() override { return uint32_t(slots_.size()); }
  Result<bool> Read(uint32_t r, uint8_t* record) override {
    const auto& slot = slots_[r - 1];
    if (!slot) return false;
    std::copy(slot->begin(), slot->end(), record);
    return true;
  }
};

// The records of another source, read through a reader of their own for
// each part of them where BUILD reads on threads at once (Twin): reader 0
// is this one, reader k its k-th twin. The reader numbered `failing` fails
// at its fail_at-th read (0: none fails).
class TwinnedSource : public BuildSource {
 public:
  explicit TwinnedSource(VectorSource& of, uint32_t fail_at = 0, size_t failing = 0, size_t reader = 0)
      : of_(of), fail_at_(fail_at), failing_(failing), reader_(reader) {}
  uint32_t slots() override { return of_.slots(); }
  Result<bool> Read(uint32_t r, uint8_t* record) override {
    if (reader_ == failing_ && ++reads_ == fail_at_) return Status::Error(ErrorCode::kInvalidDataFile);
    return of_.Read(r, record);
  }
  std::unique_ptr<BuildSource> Twin() override {
    return std::make_unique<TwinnedSource>(of_, fail_at_, failing_, ++twins_);
  }

 private:
  VectorSource& of_;
  const uint32_t fail_at_;
  const size_t failing_, reader_;
  size_t twins_ = 0;
  uint32_t reads_ = 0;
};

class BuildTest : public ::testing::Test {
 protected:
  ~BuildTest() override { SetSortAreaEntries(0); }

  bool Build(const KeyDecl& key, const std::string& path = "LENSLG.K01") {
    DuplicateReport report(*fs_, "LENSLG.BLD");
    auto dup = BuildKeyFile(*fs_, path, key, 341, source_, report);
    EXPECT_TRUE(dup.ok());
    return dup.ok() && *dup;
  }
  std::unique_ptr<KeyFile> OpenKey(const KeyDecl& key, const std::string& path = "LENSLG.K01") {
    auto kf = KeyFile::Open(*fs_, path, key, OpenMode::kReadWrite);
    return kf.ok() ? std::move(*kf) : nullptr;
  }
  static std::vector<std::pair<std::vector<uint8_t>, uint32_t>> Entries(KeyFile& kf) {
    std::vector<std::pair<std::vector<uint8_t>, uint32_t>> out;
    auto at = kf.First();
    if (!at.ok() || !*at) return out;
    KeyCursor c = **at;
    do out.emplace_back(std::vector<uint8_t>(c.value(kf.entry_size()), c.value(kf.entry_size()) + kf.key_length()),
                        c.record(kf.entry_size()));
    while (*kf.Next(c));
    return out;
  }
  // Random equipment records: repeated, blank and mixed-case values, some
  // slots deleted.
  void RandomRecords(unsigned n, unsigned seed) {
    std::mt19937 rng(seed);
    static const char* kWords[] = {"", "lab", "LAB", "studio", "Darkroom", "a", "zz"};
    for (unsigned r = 0; r < n; ++r) {
      if (rng() % 6 == 0) {
        source_.slots_.push_back(std::nullopt);
      } else {
        source_.slots_.push_back(Record(kWords[rng() % 7], std::string(kWords[rng() % 7]) + Digits(rng() % 30)));
        if (rng() % 9 == 0) source_.slots_.back() = Record("", "");
      }
    }
  }

  std::unique_ptr<FileSystem> fs_ = NewMemFileSystem();
  VectorSource source_;
};

TEST_F(BuildTest, NoRecordsGiveAnEmptyRootOnly) {
  source_.slots_.push_back(std::nullopt);
  source_.slots_.push_back(Record("", ""));
  EXPECT_FALSE(Build(kByDept));
  std::vector<uint8_t> bytes = ReadAll(*fs_, "LENSLG.K01");
  ASSERT_EQ(bytes.size(), 1024u);
  ASSERT_TRUE(KeyFile::Create(*fs_, "NEW.K01", kByDept).ok());
  EXPECT_EQ(bytes, ReadAll(*fs_, "NEW.K01"));  // exactly what CREATE writes
}

TEST_F(BuildTest, EighteenRecordsFillOneLeafUnderARootAtNodeOne) {
  for (int r = 1; r <= 18; ++r) source_.slots_.push_back(Record(Digits(19 - r), "MAKE"));
  Build(kByDept);
  auto kf = OpenKey(kByDept);
  ASSERT_NE(kf, nullptr);
  const KeyHeader& h = kf->header();
  EXPECT_EQ(h.root, 1u);
  EXPECT_EQ(h.nodes, 3u);
  EXPECT_EQ(h.depth, 2u);
  EXPECT_EQ(h.last_leaf, 3u);
  EXPECT_EQ(h.entries, 18u);
  EXPECT_EQ(h.first_record, 18u);
  EXPECT_EQ(h.last_record, 1u);
  EXPECT_EQ(kf->ReadNode(2)->count(), 17);
  EXPECT_EQ(kf->ReadNode(3)->count(), 1);
  KeyNode root = *kf->ReadNode(1);
  EXPECT_EQ(root.count(), 2);
  EXPECT_EQ(root.number(0, kf->entry_size()), 2u);
  EXPECT_EQ(root.number(1, kf->entry_size()), 3u);
  EXPECT_EQ(CheckKeyFile(*kf), "");
  EXPECT_FALSE(fs_->Exists("LENSLG.KTP"));
}

TEST_F(BuildTest, EqualsInsertionAndAnySortAreaGivesTheSameFile) {
  RandomRecords(900, 11);
  SetSortAreaEntries(1 << 20);
  Build(kByDept);
  const std::vector<uint8_t> in_memory = ReadAll(*fs_, "LENSLG.K01");
  for (size_t area : {1u, 2u, 3u, 50u, 333u}) {
    SetSortAreaEntries(area);
    Build(kByDept);
    EXPECT_EQ(ReadAll(*fs_, "LENSLG.K01"), in_memory) << "sort area " << area;
    EXPECT_FALSE(fs_->Exists("LENSLG.KTP"));
  }

  auto built = OpenKey(kByDept);
  ASSERT_NE(built, nullptr);
  EXPECT_EQ(CheckKeyFile(*built), "");
  EXPECT_EQ(built->header().depth, 3u);
  auto grown = CreateAndOpen(*fs_, kByDept, "GROWN.K01");
  for (uint32_t r = 1; r <= source_.slots_.size(); ++r) {
    if (!source_.slots_[r - 1]) continue;
    ASSERT_TRUE(grown->Insert(r, grown->BuildValue(source_.slots_[r - 1]->data())).ok());
  }
  EXPECT_EQ(Entries(*built), Entries(*grown));
  EXPECT_EQ(built->header().entries, grown->header().entries);
  EXPECT_EQ(built->header().first_record, grown->header().first_record);
  EXPECT_EQ(built->header().last_record, grown->header().last_record);

  // A built key takes insertions and removals like a grown one.
  for (uint32_t r = 1; r <= 200; ++r) {
    if (!source_.slots_[r - 1]) continue;
    ASSERT_TRUE(built->Remove(r, built->BuildValue(source_.slots_[r - 1]->data())).ok());
  }
  ASSERT_TRUE(built->Insert(5000, built->BuildValue(Record("LAB", "X").data())).ok());
  EXPECT_EQ(CheckKeyFile(*built), "");
}

TEST_F(BuildTest, DuplicatesOfAKeyWithoutThemAreReported) {
  static constexpr KeyDecl kUnique = {"ITM:BY_DEPT", 0x20, kDeptMake};
  static constexpr KeyDecl kUniqueMake = {"ITM:BY_MAKE", 0x20, kMakeModel};
  // Records 4 and 9 share a value; 2, 5 and 7 share another.
  for (int r = 1; r <= 10; ++r) source_.slots_.push_back(Record(Digits(r), "M" + Digits(r)));
  source_.slots_[8] = Record("04", "M04");
  source_.slots_[4] = source_.slots_[6] = Record("02", "M02");
  SetSortAreaEntries(3);
  DuplicateReport report(*fs_, "LENSLG.BLD");
  auto first = BuildKeyFile(*fs_, "LENSLG.K01", kUnique, 341, source_, report);
  auto second = BuildKeyFile(*fs_, "LENSLG.K02", kUniqueMake, 341, source_, report);
  ASSERT_TRUE(first.ok() && second.ok());
  EXPECT_TRUE(*first);
  EXPECT_TRUE(*second);
  report.Close();
  std::vector<uint8_t> text = ReadAll(*fs_, "LENSLG.BLD");
  const std::string block = "The Following record numbers are duplicates for:\r\n";
  const std::string runs =
      "\r\nRECORD NUMBER: 2\r\nRECORD NUMBER: 5\r\nRECORD NUMBER: 7\r\n"
      "\r\nRECORD NUMBER: 4\r\nRECORD NUMBER: 9\r\n";
  EXPECT_EQ(std::string(text.begin(), text.end()),
            block + "LENSLG.K01\r\n" + runs + "\r\n" + block + "LENSLG.K02\r\n" + runs);
  // The duplicates stay in the key.
  auto kf = OpenKey(kUnique);
  EXPECT_EQ(kf->header().entries, 10u);

  // Keys that allow duplicates never write a report.
  ASSERT_TRUE(fs_->Delete("LENSLG.BLD").ok());
  EXPECT_FALSE(Build(kByDept, "LENSLG.K03"));
  EXPECT_FALSE(fs_->Exists("LENSLG.BLD"));
}

// On the machine's own files the keys of one pass are finished on threads
// of their own, and read on threads of their own where the source has
// twins: the key files and the duplicate report are byte for byte those of
// the in-memory build, which reads and finishes them one after another.
// A read that fails on one of the threads fails the build as the same
// failure fails it on one thread, and leaves the key files as they were.
class BuildAtOnceTest : public BuildTest {
 protected:
  static constexpr KeyDecl kUnique = {"ITM:BY_DEPT", 0x20, kDeptMake};
  static constexpr KeyDecl kUniqueMake = {"ITM:BY_MAKE", 0x20, kMakeModel};
  static constexpr const char* kNames[] = {"LENSLG.K01", "LENSLG.K02", "LENSLG.K03", "LENSLG.BLD"};

  void SetUp() override {
    RandomRecords(3000, 23);
    std::string name = ::testing::TempDir() + "build_at_once-XXXXXX";
    ASSERT_NE(::mkdtemp(name.data()), nullptr);
    dir_ = name;
  }
  void TearDown() override {
    SetBuildReaders(0);
    std::filesystem::remove_all(dir_);
  }

  Result<bool> BuildThree(FileSystem& fs, const std::string& at, BuildSource& source) {
    const std::vector<KeyToBuild> keys = {{at + kNames[0], kUnique, ""}, {at + kNames[1], kUniqueMake, ""},
                                          {at + kNames[2], kByDept, ""}};
    DuplicateReport report(fs, at + kNames[3]);
    return BuildKeyFiles(fs, keys, 341, source, report);
  }
  std::string RealFile(const char* name) const {
    std::ifstream in(dir_ / name, std::ios::binary);
    std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    // The report names the key files by their paths.
    for (size_t at; (at = bytes.find(dir_.string() + "/")) != std::string::npos;) {
      bytes.erase(at, dir_.string().size() + 1);
    }
    return bytes;
  }
  std::vector<std::string> RealFiles() const {
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(dir_)) names.push_back(entry.path().filename());
    std::sort(names.begin(), names.end());
    return names;
  }

  std::filesystem::path dir_;
};

TEST_F(BuildAtOnceTest, KeysBuiltAtOnceWriteWhatKeysBuiltInTurnWrite) {
  auto in_turn = BuildThree(*fs_, "", source_);
  ASSERT_TRUE(in_turn.ok() && *in_turn);
  // One reader without twins; one, two, three (a merge of uneven depth)
  // and eight readers with.
  for (unsigned readers : {0u, 1u, 2u, 3u, 8u}) {
    SetBuildReaders(std::max(readers, 1u));
    TwinnedSource twinned(source_);
    BuildSource& source = readers == 0 ? static_cast<BuildSource&>(source_) : twinned;
    auto at_once = BuildThree(PosixFileSystem(), dir_.string() + "/", source);
    ASSERT_TRUE(at_once.ok() && *at_once);
    for (const char* name : kNames) {
      const std::vector<uint8_t> in_memory = ReadAll(*fs_, name);
      EXPECT_EQ(RealFile(name), std::string(in_memory.begin(), in_memory.end())) << name << ", readers " << readers;
    }
  }
}

TEST_F(BuildAtOnceTest, AReadThatFailsOnOneThreadFailsTheBuildAsOnOne) {
  SetBuildReaders(3);
  TwinnedSource failing_in_turn(source_, 700);
  auto in_turn = BuildThree(*fs_, "", failing_in_turn);
  ASSERT_FALSE(in_turn.ok());
  EXPECT_EQ(in_turn.status().where(), "ERROR IN BUILD");
  EXPECT_EQ(in_turn.status().code(), ErrorCode::kInvalidDataFile);
  TwinnedSource sound(source_);
  ASSERT_TRUE(BuildThree(PosixFileSystem(), dir_.string() + "/", sound).ok());
  const std::vector<std::string> files = RealFiles();
  std::vector<std::string> built;
  for (const char* name : kNames) built.push_back(RealFile(name));
  for (size_t failing = 0; failing < 3; ++failing) {
    TwinnedSource failing_at_once(source_, 700, failing);
    auto at_once = BuildThree(PosixFileSystem(), dir_.string() + "/", failing_at_once);
    ASSERT_FALSE(at_once.ok()) << "reader " << failing;
    EXPECT_EQ(at_once.status().where(), in_turn.status().where()) << "reader " << failing;
    EXPECT_EQ(at_once.status().code(), in_turn.status().code()) << "reader " << failing;
    EXPECT_EQ(RealFiles(), files) << "reader " << failing;
    for (size_t k = 0; k < 3; ++k) EXPECT_EQ(RealFile(kNames[k]), built[k]) << kNames[k] << ", reader " << failing;
  }
}

// A built file's levels lie in nodes that follow one another, which the
// node cache reads a run at a time: the walk over the cached key is the
// walk over the file, and the cache holds each node it read.
TEST_F(BuildTest, TheNodeCacheOfABuiltKeyHoldsItsNodesAsStored) {
  RandomRecords(6000, 5);
  Build(kByDept);
  auto plain = OpenKey(kByDept);
  const auto expected = Entries(*plain);
  plain.reset();
  auto cached = OpenKey(kByDept);
  ASSERT_GT(cached->header().depth, 2u);
  const uint64_t before = cached->node_reads();
  ASSERT_TRUE(cached->Cache(40).ok());
  EXPECT_EQ(cached->cached_nodes(), 40u);
  EXPECT_EQ(cached->node_reads() - before, 40u);
  EXPECT_EQ(Entries(*cached), expected);
  EXPECT_EQ(CheckKeyFile(*cached), "");
}

// A damaged header may claim any number of slots: past the sort area the
// entries go to run files as the records are read, and the first slot the
// file does not hold fails the build, with no room taken for the slots
// claimed.
TEST_F(BuildAtOnceTest, SlotsClaimedPastTheSortAreaTakeNoRoomBeforeTheyAreRead) {
  class Claiming : public BuildSource {
   public:
    explicit Claiming(VectorSource& of) : of_(of) {}
    uint32_t slots() override { return 0xFFFFFFFFu; }
    Result<bool> Read(uint32_t r, uint8_t* record) override {
      return r <= of_.slots() ? of_.Read(r, record) : Status::Error(ErrorCode::kInvalidDataFile);
    }
    std::unique_ptr<BuildSource> Twin() override { return std::make_unique<Claiming>(of_); }

   private:
    VectorSource& of_;
  };
  Claiming claiming(source_);
  for (FileSystem* fs : {fs_.get(), &PosixFileSystem()}) {
    auto built = BuildThree(*fs, fs == fs_.get() ? "" : dir_.string() + "/", claiming);
    ASSERT_FALSE(built.ok());
    EXPECT_EQ(built.status().code(), ErrorCode::kInvalidDataFile);
  }
}

TEST_F(BuildTest, AKeyFileThatCannotBeCreatedHaltsInBuild) {
  ASSERT_TRUE(KeyFile::Create(*fs_, "LENSLG.K01", kByDept).ok());
  auto held = OpenKey(kByDept);  // another opener denies the create
  DuplicateReport report(*fs_, "LENSLG.BLD");
  auto built = BuildKeyFile(*fs_, "LENSLG.K01", kByDept, 341, source_, report);
  EXPECT_FALSE(built.ok());
  EXPECT_EQ(built.status().where(), "ERROR IN BUILD");
  EXPECT_EQ(built.status().code(), ErrorCode::kAccessDenied);
}

}  // namespace
}  // namespace lenslog
