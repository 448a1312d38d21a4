#include "engine/ops/file_scan.h"

#include <gtest/gtest.h>

#include <cstddef>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "base/endian.h"
#include "engine/ops/memory_aids.h"
#include "engine/ops/sequence.h"
#include "engine/tests/equipment_fixture.h"

namespace lenslog {
namespace {

constexpr size_t kCost = offsetof(ItmRecord, COST);

// What a walk to the end saw and left behind.
struct Outcome {
  std::vector<uint32_t> visited;
  std::vector<std::vector<uint8_t>> data;  // each record's data as the visit read it
  std::vector<int64_t> decimals;           // packed fields read at several places
  ErrorCode returned = ErrorCode::kNone;
  ErrorCode halt = ErrorCode::kNone;  // the halt's code, kNone when it ran to the end
  ErrorCode halt_error = ErrorCode::kNone;  // the last error at the halt
  WalkState left;  // the state after the walk
  bool memo_remembered = false;

  bool operator==(const Outcome&) const = default;
};

void PrintTo(const Outcome& o, std::ostream* os) {
  *os << "visited";
  for (uint32_t n : o.visited) *os << ' ' << n;
  *os << "; returned " << o.returned << ", halt " << o.halt << ", ";
  PrintTo(o.left, os);
}

// How the walk is set up before it starts.
struct Start {
  const char* name;
  std::function<void(DataFile&)> aid;
  std::function<void(DataFile&)> position;
};

class FileScanTest : public EquipmentTest {
 protected:
  // Twelve records: notes of one and two blocks and none, costs of both
  // signs; records 1, 6, 7, 11 and 12 deleted.
  void AddFixture() {
    const std::string long_notes(kItmNotesLength, 'x');
    for (int i = 1; i <= 12; ++i) {
      const std::string notes = i % 3 == 0 ? "" : i % 3 == 1 ? "note " + std::to_string(i) : long_notes;
      AddItem({"D" + std::to_string(i), "M", "", "V", (i % 4 == 0 ? -1 : 1) * i * 12345, notes});
    }
    for (uint32_t n : {1u, 6u, 7u, 11u, 12u}) Delete(n);
  }
  void Delete(uint32_t n) {
    ASSERT_EQ(Get(itm_, n), ErrorCode::kNone);
    ASSERT_EQ(lenslog::Delete(itm_), ErrorCode::kNone);
  }

  // Runs the walk from the same starting state either as the loop of NEXT
  // or through NextToEnd.
  Outcome Walk(const Start& start, bool scan) {
    Release(itm_);
    Release(itm_);
    start.aid(itm_);
    Clear(itm_, -1);
    (void)Get(itm_, 3);  // the same memo remembered before both walks
    Clear(itm_, -1);
    start.position(itm_);
    SetError(ErrorCode::kRecordNotFound);  // an error left by an earlier statement, which NEXT clears
    Outcome o;
    auto visit = [&](const ScannedRecord& r) {
      o.visited.push_back(r.number());
      std::vector<uint8_t> data(sizeof(ItmRecord));
      r.Read(0, data);
      o.data.push_back(data);
      // The cost, a word that ends on the last scrambled byte, and fields
      // too near the end for a word.
      for (auto [offset, size] : {std::pair{kCost, size_t(6)}, {sizeof(ItmRecord) - 9, 8},
                                  {sizeof(ItmRecord) - 8, 8}, {sizeof(ItmRecord) - 6, 6}, {1, 9}}) {
        o.decimals.push_back(r.UnpackDecimal(offset, size, 2).units());
      }
    };
    try {
      if (scan) {
        o.returned = NextToEnd(itm_, visit);
      } else {
        while ((o.returned = Next(itm_)) == ErrorCode::kNone) {
          visit(ScannedRecord(Pointer(itm_), reinterpret_cast<const uint8_t*>(&ITM), sizeof(ItmRecord),
                              false, 0));
        }
      }
    } catch (const HaltedForTest& h) {
      o.halt = h.code;
      o.halt_error = LastError();
      return o;
    }
    o.left = WalkState::Of(itm_);
    o.memo_remembered =
        itm_.memo()->Unchanged({reinterpret_cast<const uint8_t*>(ITM_NOTES), kItmNotesLength});
    return o;
  }

  void ExpectBothWaysAlike(const Start& start) {
    const Outcome by_next = Walk(start, false);
    const Outcome by_scan = Walk(start, true);
    EXPECT_EQ(by_scan, by_next) << start.name;
  }

  // Replaces bytes of a closed file, then opens the data file again.
  void Patch(const std::string& path, uint64_t offset, const std::vector<uint8_t>& bytes) {
    itm_.Close();
    std::vector<uint8_t> all = ReadAll(path);
    std::copy(bytes.begin(), bytes.end(), all.begin() + ptrdiff_t(offset));
    WriteAll(path, all);
    ASSERT_EQ(Open(itm_), ErrorCode::kNone);
  }
  uint64_t RecordAt(uint32_t n) { return itm_.RecordPosition(n); }
  // Ends the data file at `size` bytes.
  void Cut(uint64_t size) {
    itm_.Close();
    std::vector<uint8_t> all = ReadAll("/data/LENSLG.DAT");
    all.resize(size);
    WriteAll("/data/LENSLG.DAT", all);
    ASSERT_EQ(Open(itm_), ErrorCode::kNone);
  }
};

void NoAid(DataFile&) {}
void SmallBuffer(DataFile& f) { Buffer(f, 3); }
void FromTheEdge(DataFile& f) { Set(f); }

const Start kStarts[] = {
    {"buffer of 3, from the edge", SmallBuffer, FromTheEdge},
    {"no aid", NoAid, FromTheEdge},
    {"record cache of 4", [](DataFile& f) { Cache(f, 4); }, FromTheEdge},
    {"buffer and cache", [](DataFile& f) { Cache(f, 5); Buffer(f, 2); }, FromTheEdge},
    {"buffer of 0.25", [](DataFile& f) { Buffer(f, 0.25); }, FromTheEdge},
    {"standing on record 5", SmallBuffer, [](DataFile& f) { SetAt(f, 5); }},
    {"standing on a deleted record", SmallBuffer, [](DataFile& f) { SetAt(f, 7); }},
    {"after two records read", SmallBuffer, [](DataFile& f) { Set(f); Next(f); Next(f); }},
    {"after a skip back", SmallBuffer, [](DataFile& f) { Set(f); Next(f); Next(f); Skip(f, -1); }},
    {"after the last record", SmallBuffer, [](DataFile& f) { Set(f); while (Next(f) == ErrorCode::kNone) {} }},
    {"in key order", SmallBuffer, [](DataFile& f) { SetKey(f, 0); }},
    {"with no order", SmallBuffer, [](DataFile& f) { f.sequence = SequenceState(); }},
};

TEST_F(FileScanTest, LeavesWhatTheLoopOfNextLeaves) {
  AddFixture();
  for (const Start& start : kStarts) ExpectBothWaysAlike(start);
}

TEST_F(FileScanTest, LeavesWhatTheLoopOfNextLeavesInFilesWithoutLiveRecords) {
  ExpectBothWaysAlike(kStarts[0]);  // no record at all
  AddItem({"A", "M", "", "V", 100, "gone"});
  AddItem({"B", "M", "", "V", 200, ""});
  Delete(1);
  Delete(2);
  for (const Start& start : kStarts) ExpectBothWaysAlike(start);
}

TEST_F(FileScanTest, AClosedFileIsNotOpened) {
  AddFixture();
  itm_.Close();
  int visits = 0;
  EXPECT_EQ(NextToEnd(itm_, [&](const ScannedRecord&) { ++visits; }), ErrorCode::kRecordNotAvailable);
  EXPECT_EQ(visits, 0);
  EXPECT_FALSE(itm_.is_open());
}

// A damaged file halts both ways at the same record, with the same code,
// after the same records were visited (code 0: a damage no read meets).
TEST_F(FileScanTest, HaltsWhereNextHalts) {
  AddFixture();
  const std::string data = "/data/LENSLG.DAT", memo = "/data/LENSLG.MEM";
  std::vector<uint8_t> far(4);
  PutU32(far.data(), 99999);
  struct Damage {
    const char* name;
    std::function<void()> apply;
    ErrorCode code;
  } damages[] = {
      {"a memo past the end", [&] { Patch(data, RecordAt(4) + 1, far); }, ErrorCode::kInvalidMemoFile},
      {"a second memo block past the end",
       [&] {
         ASSERT_EQ(Get(itm_, 5), ErrorCode::kNone);  // notes of two blocks
         const uint32_t first = GetU32(itm_.prefix.data() + 1);
         Patch(memo, kMemoHeaderSize + (first - 1) * kMemoBlockSize, far);
       },
       ErrorCode::kInvalidMemoFile},
      {"the first live record's memo", [&] { Patch(data, RecordAt(2) + 1, far); }, ErrorCode::kInvalidMemoFile},
      {"a short last live record", [&] { Cut(RecordAt(10) + 20); }, ErrorCode::kInvalidDataFile},
      {"a short deleted last record", [&] { Cut(RecordAt(12) + 10); }, ErrorCode::kNone},
      {"a deleted last record cut in its prefix", [&] { Cut(RecordAt(12) + 3); }, ErrorCode::kInvalidDataFile},
  };
  for (const Damage& d : damages) {
    d.apply();
    const Outcome by_next = Walk(kStarts[0], false);
    const Outcome by_scan = Walk(kStarts[0], true);
    EXPECT_EQ(by_next.halt, d.code) << d.name;
    EXPECT_EQ(by_scan, by_next) << d.name;
    // Every damage is undone for the next one: the fixture again.
    itm_.Close();
    ASSERT_TRUE(fs_->Delete(data).ok());
    for (const char* f : {"/data/LENSLG.MEM", "/data/LENSLG.K01", "/data/LENSLG.K02", "/data/LENSLG.K03"}) {
      ASSERT_TRUE(fs_->Delete(f).ok());
    }
    ASSERT_EQ(Create(itm_), ErrorCode::kNone);
    AddFixture();
  }
}

// A walk that leaves the notes unread meets no damaged chain but the last
// record's, which NEXT reads: it visits every live record a walk of the
// sound file visits.
TEST_F(FileScanTest, LeavesDamagedChainsToWhereTheNotesAreRead) {
  AddFixture();
  Set(itm_);
  std::vector<uint32_t> sound;
  EXPECT_EQ(NextToEnd(itm_, [&](const ScannedRecord& r) { sound.push_back(r.number()); }, Notes::kUnread),
            ErrorCode::kRecordNotAvailable);
  std::vector<uint8_t> far(4);
  PutU32(far.data(), 99999);
  Patch("/data/LENSLG.DAT", RecordAt(4) + 1, far);
  Set(itm_);
  std::vector<uint32_t> visited;
  EXPECT_EQ(NextToEnd(itm_, [&](const ScannedRecord& r) { visited.push_back(r.number()); }, Notes::kUnread),
            ErrorCode::kRecordNotAvailable);
  EXPECT_EQ(visited, sound);
  EXPECT_THROW((void)Get(itm_, 4), HaltedForTest);
}

}  // namespace
}  // namespace lenslog
