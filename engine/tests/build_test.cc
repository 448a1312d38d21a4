#include "engine/ops/build.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
#include <random>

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
// of their own: the key files and the duplicate report are byte for byte
// those of the in-memory build, which finishes them one after another.
TEST_F(BuildTest, KeysFinishedAtOnceWriteWhatKeysFinishedInTurnWrite) {
  static constexpr KeyDecl kUnique = {"ITM:BY_DEPT", 0x20, kDeptMake};
  static constexpr KeyDecl kUniqueMake = {"ITM:BY_MAKE", 0x20, kMakeModel};
  RandomRecords(3000, 23);
  const std::filesystem::path dir = std::filesystem::path(::testing::TempDir()) / "build_at_once";
  std::filesystem::remove_all(dir);
  std::filesystem::create_directories(dir);
  const char* names[] = {"LENSLG.K01", "LENSLG.K02", "LENSLG.K03", "LENSLG.BLD"};
  auto build = [&](FileSystem& fs, const std::string& at) {
    const std::vector<KeyToBuild> keys = {{at + names[0], kUnique, ""}, {at + names[1], kUniqueMake, ""},
                                          {at + names[2], kByDept, ""}};
    DuplicateReport report(fs, at + names[3]);
    auto found = BuildKeyFiles(fs, keys, 341, source_, report);
    ASSERT_TRUE(found.ok());
    EXPECT_TRUE(*found);
  };
  build(*fs_, "");
  build(PosixFileSystem(), dir.string() + "/");
  for (const char* name : names) {
    std::ifstream in(dir / name, std::ios::binary);
    std::string real((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    // The report names the key files by their paths.
    for (size_t at; (at = real.find(dir.string() + "/")) != std::string::npos;) real.erase(at, dir.string().size() + 1);
    const std::vector<uint8_t> in_memory = ReadAll(*fs_, name);
    EXPECT_EQ(real, std::string(in_memory.begin(), in_memory.end())) << name;
  }
  std::filesystem::remove_all(dir);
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
