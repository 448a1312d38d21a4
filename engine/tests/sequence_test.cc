#include "engine/ops/sequence.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/ops/build.h"
#include "engine/tests/equipment_fixture.h"

namespace lenslog {
namespace {

constexpr size_t kByDept = 0, kByVender = 2;

class SequenceTest : public EquipmentTest {
 protected:
  // Reads with `step` until it fails; returns the record numbers read.
  std::vector<uint32_t> Walk(ErrorCode (*step)(DataFile&)) {
    std::vector<uint32_t> read;
    for (int guard = 0; guard < 1000 && step(itm_) == ErrorCode::kNone; ++guard) read.push_back(Pointer(itm_));
    return read;
  }
  // Adds items whose department is the given text (make "M").
  void AddDepts(const std::vector<std::string>& depts) {
    for (const std::string& d : depts) AddItem({d, "M", "", "V"});
  }
};

TEST_F(SequenceTest, AnEmptyFileIsAtBothEnds) {
  ASSERT_EQ(Set(itm_), ErrorCode::kNone);
  EXPECT_TRUE(Eof(itm_));
  EXPECT_TRUE(Bof(itm_));
  EXPECT_EQ(Next(itm_), ErrorCode::kRecordNotAvailable);
  EXPECT_EQ(SetKey(itm_, kByDept), ErrorCode::kNone);
  EXPECT_EQ(Previous(itm_), ErrorCode::kRecordNotAvailable);
  itm_.Close();
  EXPECT_TRUE(Eof(itm_));
  EXPECT_EQ(Next(itm_), ErrorCode::kRecordNotAvailable);  // a closed file is not opened
  Skip(itm_, 1);
  EXPECT_FALSE(itm_.is_open());
}

TEST_F(SequenceTest, AKeyWithoutEntriesIsAtBothEndsThoughTheFileHasRecords) {
  AddItem({"", "lab", "", ""});  // no vendor: no entry in ITM:BY_VENDER
  ASSERT_EQ(SetKey(itm_, kByVender), ErrorCode::kNone);
  for (int32_t n : {-3, 1}) {
    Skip(itm_, n);
    EXPECT_TRUE(Eof(itm_));
    EXPECT_TRUE(Bof(itm_));
  }
  EXPECT_EQ(Next(itm_), ErrorCode::kRecordNotAvailable);
  EXPECT_EQ(Previous(itm_), ErrorCode::kRecordNotAvailable);
}

TEST_F(SequenceTest, KeyOrderWalksBothWaysAndStopsAtTheEnds) {
  AddDepts({"Studio", "Lab", "studio", "Archive", "Lab"});
  ASSERT_EQ(SetKey(itm_, kByDept), ErrorCode::kNone);
  EXPECT_EQ(Walk(&Next), (std::vector<uint32_t>{4, 2, 5, 1, 3}));
  EXPECT_TRUE(Eof(itm_));
  EXPECT_EQ(Trimmed(ITM.DEPT), "studio");
  EXPECT_EQ(Next(itm_), ErrorCode::kRecordNotAvailable);
  EXPECT_EQ(Trimmed(ITM.DEPT), "studio");  // unchanged
  EXPECT_EQ(Pointer(itm_), 0u);
  EXPECT_EQ(Previous(itm_), ErrorCode::kNone);  // reads the last record again
  EXPECT_EQ(Pointer(itm_), 3u);

  ASSERT_EQ(SetKey(itm_, kByDept), ErrorCode::kNone);
  EXPECT_EQ(Walk(&Previous), (std::vector<uint32_t>{3, 1, 5, 2, 4}));
  EXPECT_TRUE(Bof(itm_));
}

TEST_F(SequenceTest, FileOrderPassesOverDeletedRecords) {
  AddDepts({"A", "B", "C", "D", "E"});
  for (uint32_t n : {1u, 3u, 5u}) {
    ASSERT_EQ(Get(itm_, n), ErrorCode::kNone);
    ASSERT_EQ(Delete(itm_), ErrorCode::kNone);
  }
  ASSERT_EQ(Set(itm_), ErrorCode::kNone);
  EXPECT_EQ(Walk(&Next), (std::vector<uint32_t>{2, 4}));
  ASSERT_EQ(Set(itm_), ErrorCode::kNone);
  EXPECT_EQ(Walk(&Previous), (std::vector<uint32_t>{4, 2}));
  ASSERT_EQ(SetAt(itm_, 3), ErrorCode::kNone);
  EXPECT_EQ(Walk(&Next), (std::vector<uint32_t>{4}));
  ASSERT_EQ(SetAt(itm_, 4), ErrorCode::kNone);
  EXPECT_EQ(Walk(&Previous), (std::vector<uint32_t>{4, 2}));
}

TEST_F(SequenceTest, SetByValueStandsOnOrBetweenEntries) {
  AddDepts({"B", "D", "F"});
  struct Case {
    const char* dept;
    int clear;  // CLEAR before the value: -1 lowest, 1 highest, 0 none
    uint32_t next, previous;  // 0: 33
    bool bof, eof;
  } cases[] = {
      {"D", 0, 2, 2, false, false},  // exact: both read it
      {"C", 0, 2, 1, false, false},  // between: the greater and the smaller
      {"A", 0, 1, 0, true, false},
      {"G", 0, 0, 3, false, true},
      {"", -1, 1, 0, true, false},
      {"", 1, 0, 3, false, true},
  };
  for (const auto& c : cases) {
    for (bool forward : {true, false}) {
      if (c.clear != 0) {
        Clear(itm_, c.clear);
      } else {
        Fill({c.dept, "M"});
      }
      ASSERT_EQ(SetKeyValue(itm_, kByDept), ErrorCode::kNone);
      EXPECT_EQ(Bof(itm_), c.bof) << c.dept << c.clear;
      EXPECT_EQ(Eof(itm_), c.eof) << c.dept << c.clear;
      ErrorCode code = forward ? Next(itm_) : Previous(itm_);
      uint32_t expected = forward ? c.next : c.previous;
      EXPECT_EQ(code, expected == 0 ? ErrorCode::kRecordNotAvailable : ErrorCode::kNone) << c.dept << c.clear << forward;
      if (expected != 0) {
        EXPECT_EQ(Pointer(itm_), expected) << c.dept << c.clear << forward;
      }
    }
  }
}

TEST_F(SequenceTest, SetByValueAndRecordNumberStandsOnThatRecord) {
  AddDepts({"Same", "Same", "Same", "Other"});
  Fill({"same", "m"});
  ASSERT_EQ(SetKeyValue(itm_, kByDept, 2), ErrorCode::kNone);
  ASSERT_EQ(Next(itm_), ErrorCode::kNone);
  EXPECT_EQ(Pointer(itm_), 2u);
  ASSERT_EQ(Next(itm_), ErrorCode::kNone);
  EXPECT_EQ(Pointer(itm_), 3u);
  ASSERT_EQ(SetKeyPosition(itm_, kByDept, 3), ErrorCode::kNone);  // Other, Same 1, Same 2
  ASSERT_EQ(Previous(itm_), ErrorCode::kNone);
  EXPECT_EQ(Pointer(itm_), 2u);
}

TEST_F(SequenceTest, SkipBackAfterNextReadsTheSameRecordAgain) {
  AddDepts({"C", "A", "B", "D"});
  for (bool key_order : {false, true}) {
    ASSERT_EQ(key_order ? SetKey(itm_, kByDept) : Set(itm_), ErrorCode::kNone);
    ASSERT_EQ(Next(itm_), ErrorCode::kNone);
    ASSERT_EQ(Next(itm_), ErrorCode::kNone);
    const uint32_t second = Pointer(itm_);
    Skip(itm_, -1);
    EXPECT_EQ(Pointer(itm_), second);  // SKIP reads nothing
    ASSERT_EQ(Next(itm_), ErrorCode::kNone);
    EXPECT_EQ(Pointer(itm_), second) << key_order;
    Skip(itm_, 10);  // past the end: on the last with from-the-edge
    EXPECT_TRUE(Eof(itm_));
  }
  ASSERT_EQ(Set(itm_), ErrorCode::kNone);
  Skip(itm_, 2);
  ASSERT_EQ(Next(itm_), ErrorCode::kNone);
  EXPECT_EQ(Pointer(itm_), 3u);
}

TEST_F(SequenceTest, DeletingTheRecordJustReadMovesTheWalkToItsFollower) {
  // Enough records for several leaves, so that deletes change the tree.
  std::vector<std::string> depts;
  for (int i = 0; i < 60; ++i) depts.push_back("D" + std::to_string(100 + i));
  AddDepts(depts);
  ASSERT_EQ(SetKey(itm_, kByDept), ErrorCode::kNone);
  std::vector<uint32_t> kept;
  while (Next(itm_) == ErrorCode::kNone) {
    const uint32_t n = Pointer(itm_);
    if (n % 3 == 0) {
      ASSERT_EQ(Delete(itm_), ErrorCode::kNone);
    } else {
      kept.push_back(n);
    }
  }
  EXPECT_EQ(kept.size(), 40u);
  ASSERT_EQ(SetKey(itm_, kByDept), ErrorCode::kNone);
  EXPECT_EQ(Walk(&Next), kept);
}

TEST_F(SequenceTest, AnAddAfterTheWalksPositionClearsAtEnd) {
  AddDepts({"A", "B"});
  ASSERT_EQ(SetKey(itm_, kByDept), ErrorCode::kNone);
  ASSERT_EQ(Next(itm_), ErrorCode::kNone);
  ASSERT_EQ(Next(itm_), ErrorCode::kNone);
  EXPECT_TRUE(Eof(itm_));
  const uint32_t stood_on = Pointer(itm_);
  AddItem({"C", "M"});
  Fill({"B", "M"});  // the walk stands on B still
  EXPECT_FALSE(Eof(itm_));
  ASSERT_EQ(Next(itm_), ErrorCode::kNone);
  EXPECT_EQ(Trimmed(ITM.DEPT), "C");
  EXPECT_NE(Pointer(itm_), stood_on);
  EXPECT_TRUE(Eof(itm_));
}

TEST_F(SequenceTest, SetThroughAKeyWalksOnInFileOrder) {
  AddItem({"A", "M", "", "Zeiss"});
  AddItem({"B", "M", "", "Agfa"});
  AddItem({"C", "M", "", "Kodak"});
  Fill({"", "", "", "kodak"});
  ASSERT_EQ(SetThroughKey(itm_, kByVender), ErrorCode::kNone);
  EXPECT_EQ(Walk(&Next), (std::vector<uint32_t>{3}));
  Fill({"", "", "", "Zzz"});
  ASSERT_EQ(SetThroughKey(itm_, kByVender), ErrorCode::kNone);
  EXPECT_TRUE(Eof(itm_));
  EXPECT_EQ(Walk(&Previous), (std::vector<uint32_t>{1}));
  EXPECT_HALT(SetKey(itm_, 5), ErrorCode::kInvalidRecordDeclaration);
}

// Writes on the key of a walk, across several leaves: every record is read
// once, in order, whatever is deleted, changed or added behind the walk, and
// records added ahead of it are read when reached.
TEST_F(SequenceTest, WritesDuringAKeyWalkKeepItInOrder) {
  std::vector<std::string> depts;
  for (int i = 0; i < 60; ++i) depts.push_back("D" + std::to_string(100 + 2 * i));
  AddDepts(depts);

  ASSERT_EQ(SetKey(itm_, kByDept), ErrorCode::kNone);
  std::vector<std::string> backward;
  while (Previous(itm_) == ErrorCode::kNone) {
    backward.push_back(Trimmed(ITM.DEPT));
    const uint32_t n = Pointer(itm_);
    if (n % 4 == 0) {
      ASSERT_EQ(Delete(itm_), ErrorCode::kNone);
    } else if (n % 4 == 1) {
      SetText(ITM.MAKE, "N");  // a greater value with the same neighbours
      ASSERT_EQ(Put(itm_), ErrorCode::kNone);
    }
  }
  std::vector<std::string> expected(depts.rbegin(), depts.rend());
  EXPECT_EQ(backward, expected);

  ASSERT_EQ(SetKey(itm_, kByDept), ErrorCode::kNone);
  std::vector<std::string> forward;
  while (Next(itm_) == ErrorCode::kNone) {
    const std::string dept = Trimmed(ITM.DEPT);
    forward.push_back(dept);
    if (dept == "D150") {
      AddItem({"D151", "M"});  // ahead of the walk: read when reached
      AddItem({"D149", "M"});  // behind it: not read
      Fill({"D150", "N"});
    }
  }
  std::vector<std::string> kept;
  for (int i = 0; i < 60; ++i) {
    if ((i + 1) % 4 != 0) kept.push_back(depts[size_t(i)]);
    if (depts[size_t(i)] == "D150") kept.push_back("D151");
  }
  EXPECT_EQ(forward, kept);
}

// A PUT whose removal writes the leaf under the walk and whose insertion
// writes other leaves: the walk does not read the moved record from its old
// place.
TEST_F(SequenceTest, APutThatMovesAnEntryOutOfTheWalksLeafKeepsTheWalkInOrder) {
  std::vector<std::string> depts;
  for (int i = 0; i < 60; ++i) depts.push_back("D" + std::to_string(100 + i));
  AddDepts(depts);  // records 1 to 60 in key order, four leaves
  ASSERT_EQ(SetKey(itm_, kByDept), ErrorCode::kNone);
  for (int i = 0; i < 5; ++i) ASSERT_EQ(Next(itm_), ErrorCode::kNone);
  ASSERT_EQ(Get(itm_, 6), ErrorCode::kNone);
  SetText(ITM.DEPT, "Z");
  ASSERT_EQ(Put(itm_), ErrorCode::kNone);
  ASSERT_EQ(Next(itm_), ErrorCode::kNone);
  EXPECT_EQ(Pointer(itm_), 7u);
}

// BUILD writes the key files afresh, in other leaves, under a walk: the walk
// goes on from its entry in the new files.
TEST_F(SequenceTest, AWalkGoesOnInOrderAfterTheKeysAreBuilt) {
  std::vector<std::string> depts;
  for (int i = 59; i >= 0; --i) depts.push_back("D" + std::to_string(100 + i));  // split leaves
  AddDepts(depts);
  ASSERT_EQ(SetKey(itm_, kByDept), ErrorCode::kNone);
  std::vector<uint32_t> read;
  for (int i = 0; i < 12; ++i) {
    ASSERT_EQ(Next(itm_), ErrorCode::kNone);
    read.push_back(Pointer(itm_));
  }
  ASSERT_EQ(Build(itm_), ErrorCode::kNone);
  const std::vector<uint32_t> rest = Walk(&Next);
  read.insert(read.end(), rest.begin(), rest.end());
  std::vector<uint32_t> expected;
  for (uint32_t r = 60; r >= 1; --r) expected.push_back(r);
  EXPECT_EQ(read, expected);
}

// The steps of a browse page: SET by value and record number on an entry up
// to a page away from the walk's, among many duplicates, stands where a
// search from the root would and reads no node but the leaf beside the
// walk's.
TEST_F(SequenceTest, SetNearTheWalkReadsAtMostTheLeafBesideIt) {
  std::vector<std::string> depts;
  for (int i = 0; i < 120; ++i) depts.push_back(i % 10 == 0 ? "Other" + std::to_string(i) : "Same");
  AddDepts(depts);
  ASSERT_EQ(SetKey(itm_, kByDept), ErrorCode::kNone);
  const std::vector<uint32_t> order = Walk(&Next);
  ASSERT_EQ(order.size(), depts.size());
  KeyFile& key = itm_.key(kByDept);
  ASSERT_GE(key.header().depth, 2u);
  for (size_t from = 0; from < order.size(); from += 3) {
    for (long d : {-9L, -1L, 0L, 1L, 9L}) {
      const long to = long(from) + d;
      if (to < 0 || to >= long(order.size())) continue;
      ASSERT_EQ(SetKeyPosition(itm_, kByDept, uint32_t(from + 1)), ErrorCode::kNone);
      ASSERT_EQ(Next(itm_), ErrorCode::kNone);                      // the walk stands on order[from]
      ASSERT_EQ(Get(itm_, order[size_t(to)]), ErrorCode::kNone);  // the key value of order[to]
      const uint64_t before = key.node_reads();
      ASSERT_EQ(SetKeyValue(itm_, kByDept, order[size_t(to)]), ErrorCode::kNone);
      EXPECT_LE(key.node_reads() - before, d == 0 ? 0u : 1u) << "from " << from << " by " << d;
      ASSERT_EQ(Next(itm_), ErrorCode::kNone);
      EXPECT_EQ(Pointer(itm_), order[size_t(to)]);
      if (to == 0) continue;
      ASSERT_EQ(Previous(itm_), ErrorCode::kNone);
      EXPECT_EQ(Pointer(itm_), order[size_t(to - 1)]);
    }
  }
}

TEST_F(SequenceTest, SetByNumberAndByPositionAtTheEdges) {
  AddDepts({"C", "A", "B"});
  struct Case {
    bool key_order;
    uint32_t n;
    bool bof, eof;
    uint32_t next, previous;  // records read; 0: 33
  } cases[] = {
      {false, 0, true, false, 1, 1},  {false, 2, false, false, 2, 2},
      {false, 9, false, true, 3, 3},  {true, 0, true, false, 2, 0},
      {true, 2, false, false, 3, 3},  {true, 4, false, true, 1, 3},
  };
  for (const auto& c : cases) {
    for (bool forward : {true, false}) {
      ASSERT_EQ(c.key_order ? SetKeyPosition(itm_, kByDept, c.n) : SetAt(itm_, c.n), ErrorCode::kNone);
      EXPECT_EQ(Bof(itm_), c.bof) << c.key_order << c.n;
      EXPECT_EQ(Eof(itm_), c.eof) << c.key_order << c.n;
      const uint32_t expected = forward ? c.next : c.previous;
      EXPECT_EQ(forward ? Next(itm_) : Previous(itm_), expected == 0 ? ErrorCode::kRecordNotAvailable : ErrorCode::kNone)
          << c.key_order << c.n << forward;
      if (expected != 0) {
        EXPECT_EQ(Pointer(itm_), expected) << c.key_order << c.n << forward;
      }
    }
  }
}

// BUILD closes the key files while it writes them: a walk on a closed key
// halts with 37 and SET opens the key files again.
TEST_F(SequenceTest, AClosedKeyFileHaltsTheWalkAndSetOpensIt) {
  AddDepts({"B", "A"});
  ASSERT_EQ(SetKey(itm_, kByDept), ErrorCode::kNone);
  ASSERT_TRUE(itm_.CloseKeys().ok());
  EXPECT_HALT(Next(itm_), ErrorCode::kFileNotOpen);
  EXPECT_HALT(GetByKey(itm_, kByDept), ErrorCode::kFileNotOpen);
  ASSERT_EQ(SetKey(itm_, kByDept), ErrorCode::kNone);
  EXPECT_EQ(Walk(&Next), (std::vector<uint32_t>{2, 1}));
}

// A key entry that names a deleted record, or one past the file's slots,
// stops the walk with the key file's name instead of leaving the record out.
TEST_F(SequenceTest, AnEntryNamingNoLiveRecordHaltsTheWalkNamingTheKeyFile) {
  struct Case {
    const char* name;
    bool deleted;  // else the slots end before the entry's record
    const char* says;
    std::vector<uint32_t> read_before;
  } cases[] = {{"deleted record", true, "names deleted record 2", {1}},
               {"past the file", false, "names record 3", {1, 2}}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ASSERT_EQ(Create(itm_), ErrorCode::kNone);
    AddDepts({"A", "B", "C"});
    const uint64_t second = itm_.RecordPosition(2);
    if (!c.deleted) {
      itm_.header().slots = 2;
      EXPECT_TRUE(itm_.WriteHeader().ok());
    }
    itm_.Close();
    if (c.deleted) {
      auto data = ReadAll("/data/LENSLG.DAT");
      data[second] |= kStatusDeleted;
      WriteAll("/data/LENSLG.DAT", data);
    }
    (void)fs_->Delete("/data/VESTRAL.DMP");
    ASSERT_EQ(SetKey(itm_, kByDept), ErrorCode::kNone);
    std::vector<uint32_t> read;
    try {
      while (Next(itm_) == ErrorCode::kNone) read.push_back(Pointer(itm_));
      ADD_FAILURE() << "the walk ended without a halt";
    } catch (const HaltedForTest& halt) {
      EXPECT_EQ(halt.code, ErrorCode::kKeyFileMustBeRebuilt);
    }
    EXPECT_EQ(read, c.read_before);
    itm_.Close();
    auto dump = ReadAll("/data/VESTRAL.DMP");
    const std::string text(dump.begin(), dump.end());
    EXPECT_NE(text.find("/data/LENSLG.K01 :an entry " + std::string(c.says)), std::string::npos) << text;
    EXPECT_NE(text.find("rebuild the key files"), std::string::npos);
  }
}

}  // namespace
}  // namespace lenslog
