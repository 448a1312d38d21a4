#include "engine/ops/file_sum.h"

#include <gtest/gtest.h>

#include <cstddef>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include <stdlib.h>

#include "engine/ops/file_scan.h"
#include "engine/ops/memory_aids.h"
#include "engine/ops/sequence.h"
#include "engine/tests/equipment_fixture.h"

namespace lenslog {
namespace {

constexpr DecimalField kCost = {offsetof(ItmRecord, COST), sizeof ItmRecord::COST, 2};

bool NeverStop() { return false; }
bool AlwaysStop() { return true; }

// What a walk leaves: the sum and the file's state.
struct Left {
  int64_t cents = 0;
  WalkState state;

  bool operator==(const Left&) const = default;
};

void PrintTo(const Left& l, std::ostream* os) {
  *os << "cents " << l.cents << ", ";
  PrintTo(l.state, os);
}

struct Start {
  const char* name;
  std::function<void(DataFile&)> position;
};

const Start kStarts[] = {
    {"from the edge, with the browse's buffer", [](DataFile& f) { Buffer(f, 0.25); Set(f); }},
    {"from the edge", [](DataFile& f) { Set(f); }},
    {"standing on record 5", [](DataFile& f) { SetAt(f, 5); }},
    {"standing on a deleted record", [](DataFile& f) { SetAt(f, 7); }},
    {"after two records read", [](DataFile& f) { Set(f); Next(f); Next(f); }},
    {"after a skip back", [](DataFile& f) { Set(f); Next(f); Next(f); Skip(f, -1); }},
    {"after the last live record", [](DataFile& f) { SetAt(f, 38); Next(f); }},
};

// The sum on the machine's own files, which may be mapped and read from
// threads at once.
class FileSumTest : public EquipmentTest {
 protected:
  void SetUp() override {
    EngineTest::SetUp();
    std::string name = ::testing::TempDir() + "file_sum-XXXXXX";
    ASSERT_NE(::mkdtemp(name.data()), nullptr);
    dir_ = name;
    UseFiles(PosixFileSystem());
    SetDataDirectory(dir_.string());
    RememberStartupDirectory(dir_.string());
    ASSERT_EQ(Create(itm_), ErrorCode::kNone);
    // Forty records, costs of both signs and some notes; deleted records
    // here and there, the last two among them.
    for (int i = 1; i <= 40; ++i) {
      AddItem({"D" + std::to_string(i % 7), "M", "", "V", (i % 5 == 0 ? -1 : 1) * i * 12345,
               i % 3 == 0 ? "" : "note " + std::to_string(i)});
    }
    for (uint32_t n : {1u, 7u, 8u, 20u, 21u, 22u, 39u, 40u}) {
      ASSERT_EQ(Get(itm_, n), ErrorCode::kNone);
      ASSERT_EQ(lenslog::Delete(itm_), ErrorCode::kNone);
    }
  }
  void TearDown() override {
    EquipmentTest::TearDown();
    SetSumBlockRecords(0);
    std::filesystem::remove_all(dir_);
  }

  Left State(int64_t cents) { return {cents, WalkState::Of(itm_)}; }
  void Prepare(const Start& start) {
    Release(itm_);
    Clear(itm_, -1);
    (void)Get(itm_, 3);
    Clear(itm_, -1);
    start.position(itm_);
    SetError(ErrorCode::kRecordNotFound);  // left by an earlier statement
  }
  Left Walked(const Start& start) {
    Prepare(start);
    int64_t cents = 0;
    NextToEnd(
        itm_, [&cents](const ScannedRecord& r) { cents += r.Unpack(kCost).ToCents(); }, Notes::kUnread);
    return State(cents);
  }
  // Each call's work meanwhile runs once, on the calling thread.
  std::function<void()> Meanwhile() {
    return [this] {
      ++meanwhile_runs_;
      EXPECT_EQ(std::this_thread::get_id(), caller_);
    };
  }
  std::optional<Left> SummedAtOnce(const Start& start, bool (*stop)() = NeverStop) {
    Prepare(start);
    meanwhile_runs_ = 0;
    const std::optional<int64_t> cents = SumAtOnce(itm_, kCost, stop, Meanwhile());
    EXPECT_EQ(meanwhile_runs_, 1) << start.name;
    if (!cents) return std::nullopt;
    return State(*cents);
  }
  // Whether SumAtOnce gives the walk up from `start`, leaving everything as
  // it found it.
  void ExpectGivenUp(const Start& start, bool (*stop)() = NeverStop) {
    Prepare(start);
    const Left before = State(0);
    meanwhile_runs_ = 0;
    EXPECT_FALSE(SumAtOnce(itm_, kCost, stop, Meanwhile()).has_value()) << start.name;
    EXPECT_EQ(meanwhile_runs_, 1) << start.name;
    EXPECT_EQ(State(0), before) << start.name;
  }

  std::filesystem::path dir_;
  int meanwhile_runs_ = 0;
  const std::thread::id caller_ = std::this_thread::get_id();
};

TEST_F(FileSumTest, SumsAndLeavesWhatTheWalkOfNextLeaves) {
  // One thread alone (the default block), then with one helper, then three.
  for (uint32_t block_records : {0u, 3u, 1u}) {
    SetSumBlockRecords(block_records);
    for (const Start& start : kStarts) {
      const Left walked = Walked(start);
      const std::optional<Left> at_once = SummedAtOnce(start);
      ASSERT_TRUE(at_once.has_value()) << start.name;
      EXPECT_EQ(*at_once, walked) << start.name << ", blocks of " << block_records;
    }
  }
}

TEST_F(FileSumTest, GivesUpWalksItDoesNotMakeChangingNothing) {
  SetSumBlockRecords(1);
  ExpectGivenUp({"in key order", [](DataFile& f) { SetKey(f, 0); }});
  ExpectGivenUp({"with no order", [](DataFile& f) { f.sequence = SequenceState(); }});
  ExpectGivenUp(kStarts[0], AlwaysStop);  // a break pending
  // A halt meanwhile (a test's halt throws): the helpers are done with the
  // file's mapping before it goes.
  Prepare(kStarts[0]);
  EXPECT_THROW(SumAtOnce(itm_, kCost, NeverStop, [] { throw HaltedForTest{ErrorCode::kInvalidKeyFile}; }),
               HaltedForTest);
  // A last record cut short: the walk of NEXT halts on it.
  itm_.Close();
  std::filesystem::resize_file(dir_ / "LENSLG.DAT", std::filesystem::file_size(dir_ / "LENSLG.DAT") - 20);
  ASSERT_EQ(Open(itm_), ErrorCode::kNone);
  ExpectGivenUp(kStarts[0]);
}

}  // namespace
}  // namespace lenslog
