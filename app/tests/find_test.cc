#include "app/find.h"

#include <array>
#include <string>

#include "app/tests/item_fixture.h"
#include "base/collate.h"
#include "base/endian.h"
#include "engine/format/datafile.h"
#include "engine/format/memofile.h"
#include "platform/halt.h"
#include "platform/ctrl_break.h"

namespace lenslog {
namespace {

class FindTest : public ItemFixture {
 protected:
  static ItmRecord Blank() {
    ItmRecord r;
    std::memset(&r, ' ', sizeof r);
    EXPECT_TRUE(PackDecimal(Decimal::FromCents(0), r.COST).ok());
    return r;
  }
  // The place in department order of record n as stored.
  KeyPlace PlaceOf(uint32_t n) { return KeyPlace::Of(BY_DEPT, Record(n), n); }
  FindResult Find(std::string_view text, const KeyPlace& start) {
    return FindNext(ITM_FILE, BY_DEPT, ItemMatcher(text), start);
  }
};

TEST_F(FindTest, TheTextIsFoundInAnyPlaceLetterCaseAsideButNeverAcrossTwoFields) {
  ItmRecord r = Blank();
  Put(r.DEPT, "ABCDEFGHIJ");  // the whole field: CONTACT follows at once
  Put(r.CONTACT, "KLM");
  Put(r.SN, "SN-4471x");
  Put(r.PURCHASED, " 1/05/91");
  ASSERT_TRUE(PackDecimal(Decimal::FromCents(120050), r.COST).ok());
  std::array<char, kItmNotesLength> notes;
  notes.fill(' ');
  const std::string note = "sticky shutter at 1/500; " + std::string(200, 'z') + " end";
  std::copy(note.begin(), note.end(), notes.begin());
  const std::string long_text = std::string(100, 'Z') + " END";  // past the matcher's padding
  const std::string too_long(300, 'z');                          // longer than any place

  struct Case {
    std::string_view text;
    bool with_notes;
    bool found;
  };
  const Case cases[] = {
      {"abcdefghij", true, true},
      {"JK", true, false},          // DEPT's end and CONTACT's start
      {"sn-4471X", true, true},
      {"4471X   ", true, true},     // trailing blanks do not count
      {"   ", true, false},         // nor does a text of blanks
      {"1/05/91", true, true},
      {"STICKY SHUTTER", true, true},
      {"sticky", false, false},     // a record without notes
      {"$1,200.50", true, true},    // the cost as the lists print it
      {"1200.5", true, true},       // and as plain digits
      {"1,200", true, true},
      {"1201", true, false},
      {"$1,200.5O", true, false},   // a letter O: not a cost
      {"nowhere", true, false},
      {long_text, true, true},
      {too_long, true, false},
  };
  for (const Case& c : cases) {
    const ItemMatcher matcher(c.text);
    EXPECT_EQ(matcher.Matches(r, c.with_notes ? std::span<const char>(notes) : std::span<const char>()),
              c.found)
        << "'" << c.text << "'";
  }

  // Only the places asked for.
  const ItemMatcher in_sn("4471", FindPlaces{{LENSLOG_ITM_FIELD(SN)}, false, false});
  EXPECT_TRUE(in_sn.Matches(r, notes));
  EXPECT_FALSE(ItemMatcher("shutter", FindPlaces{{LENSLOG_ITM_FIELD(SN)}, true, false}).Matches(r, notes));
  EXPECT_FALSE(ItemMatcher("1200", FindPlaces{{LENSLOG_ITM_FIELD(SN)}, false, true}).Matches(r, notes));
}

TEST_F(FindTest, TheCollatingTableDecidesWhatCountsAsTheSameLetter) {
  ItmRecord r = Blank();
  Put(r.MAKE, "CAF\x82");  // e acute
  std::array<uint8_t, 256> table;
  for (int b = 0; b < 256; ++b) table[size_t(b)] = uint8_t(b);
  EXPECT_FALSE(ItemMatcher("cafe").Matches(r, {}));
  table[0x82] = 'E';  // e acute sorts, and so compares, as E
  SetCollatingTable(table.data());
  EXPECT_TRUE(ItemMatcher("cafe").Matches(r, {}));
  EXPECT_TRUE(ItemMatcher("CAF\x82").Matches(r, {}));

  // A text that ends in a byte comparing as a blank runs on into the blanks
  // after the notes' text, in the walk as in the buffer.
  table['~'] = ' ';
  SetCollatingTable(table.data());
  const uint32_t n = AddItem({"ALPHA", "", "", 0, "", "", "ends in K9"});
  EXPECT_EQ(Find("IN K9~~", {}).record, n);
  EXPECT_EQ(Find("IN K8~~", {}).outcome, FindOutcome::kNotFound);
  SetCollatingTable(nullptr);
}

TEST_F(FindTest, FindNextGoesOnInKeyOrderFromTheStartAndWrapsOnce) {
  // Department order: 3 (ALPHA), 1 (BRAVO), 4 and 2 (CHARLIE, by record
  // number); the text is in records 1, 2 and 4.
  const uint32_t bravo = AddItem({"BRAVO", "LEICA", "", 0, "", "", "serial 77"});
  const uint32_t charlie2 = AddItem({"CHARLIE", "NIKON", "has 77"});
  const uint32_t alpha = AddItem({"ALPHA", "CANON"});
  const uint32_t charlie4 = AddItem({"CHARLIE", "NIKON", "77 too"});

  const FindResult from_alpha = Find("77", PlaceOf(alpha));
  EXPECT_EQ(from_alpha.outcome, FindOutcome::kFound);
  EXPECT_EQ(from_alpha.record, bravo);
  EXPECT_EQ(Find("77", PlaceOf(bravo)).record, charlie2);
  EXPECT_EQ(Find("77", PlaceOf(charlie2)).record, charlie4);
  const FindResult wrapped = Find("77", PlaceOf(charlie4));
  EXPECT_EQ(wrapped.outcome, FindOutcome::kWrapped);
  EXPECT_EQ(wrapped.record, bravo);

  // The only record that holds it: found again after a wrap.
  const FindResult self = Find("canon", PlaceOf(alpha));
  EXPECT_EQ(self.outcome, FindOutcome::kWrapped);
  EXPECT_EQ(self.record, alpha);
  EXPECT_EQ(Find("zeiss", PlaceOf(alpha)).outcome, FindOutcome::kNotFound);

  // Records the key leaves out are not in the list.
  AddItem({"", "", "", 0, "", "", "77 here"});
  EXPECT_EQ(Find("77 here", PlaceOf(alpha)).outcome, FindOutcome::kNotFound);
  EXPECT_EQ(FindNext(ITM_FILE, BY_VENDER, ItemMatcher("77 here"), {}).outcome, FindOutcome::kNotFound);

  // Deleted records are passed over.
  ASSERT_EQ(Get(ITM_FILE, bravo), ErrorCode::kNone);
  ASSERT_EQ(Delete(ITM_FILE), ErrorCode::kNone);
  EXPECT_EQ(Find("77", PlaceOf(alpha)).record, charlie2);
}

TEST_F(FindTest, TheWalkFindsTextsAtTheEdgesOfTheScrambledRecordAndNotes) {
  // The walk matches the bytes as stored: the record's odd last byte is not
  // scrambled, a text near its end is looked at in a last block that
  // overlaps the one before it, and notes longer than one memo block are
  // gathered first.
  struct Case {
    std::string_view dept;
    std::string city;
    std::string_view purchased;
    std::string notes;
    std::string_view text;
    bool found;
  };
  const Case cases[] = {
      {"QWERTY", "", "", "", "qwe", true},
      {"QWERTY", "", "", "", "qwz", false},
      {"", "", "ABCDEFGQ", "", "q", true},  // the record's last byte
      {"", "", "ABCDEFGQ", "", "gQ", true},
      {"", "", "ABCDEFGQ", "", "gQx", false},
      {"", std::string(27, '-') + "XYZ", "", "", "xyz", true},
      {"", std::string(27, '-') + "XYZ", "", "", "-xy", true},
      {"", "", "", "start of the note K9", "start", true},
      {"", "", "", "start of the note K9", "nOTE k9", true},
      {"", "", "", "start of the note K9", "note k0", false},
      {"", "", "", std::string(248, '.') + "TAIL", "tail", true},  // a block's text to its end
      {"", "", "", std::string(250, '.') + "JOINX", "joinx", true},  // across two blocks
      {"", "", "", std::string(250, '.') + "JOINX", ".joiny", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.text));
    AddItem({"ALPHA"});  // a record before, so that the one looked for is not the first
    Clear(ITM_FILE);
    Put(ITM.DEPT, c.dept.empty() ? std::string_view("BRAVO") : c.dept);
    Put(ITM.CITY, c.city);
    Put(ITM.PURCHASED, c.purchased);
    Put(ITM_NOTES, c.notes);
    ASSERT_TRUE(PackDecimal(Decimal::FromCents(0), ITM.COST).ok());
    ASSERT_EQ(Add(ITM_FILE), ErrorCode::kNone);
    const uint32_t added = Pointer(ITM_FILE);
    const FindResult result = Find(c.text, {});
    EXPECT_EQ(result.outcome, c.found ? FindOutcome::kFound : FindOutcome::kNotFound);
    if (c.found) {
      EXPECT_EQ(result.record, added);
    }
    ASSERT_EQ(Get(ITM_FILE, added), ErrorCode::kNone);
    ASSERT_EQ(Delete(ITM_FILE), ErrorCode::kNone);
  }
}

struct HaltedForTest {
  ErrorCode code;
};

// A damaged memo chain halts the walk as NEXT halts, whether the notes are
// looked at in place or gathered from two blocks.
TEST_F(FindTest, ADamagedMemoChainHaltsTheWalk) {
  const uint32_t one = AddItem({"ALPHA", "", "", 0, "", "", "one block"});
  const uint32_t two = AddItem({"BRAVO", "", "", 0, "", "", std::string(254, 'x')});
  const size_t stride = kRecordPrefixSize + sizeof(ItmRecord);
  const uint32_t record1 = ITM_FILE.header().record1_offset;
  ITM_FILE.Close();
  auto patch = [&](const std::string& path, uint64_t offset, uint32_t value) {
    auto file = files_->Open(path, OpenMode::kReadWrite);
    ASSERT_TRUE(file.ok());
    uint8_t bytes[4];
    PutU32(bytes, value);
    ASSERT_TRUE((*file)->Write(offset, bytes, sizeof bytes).ok());
  };
  auto first_block = [&](uint32_t n) {
    auto file = files_->Open("/data/LENSLG.DAT", OpenMode::kReadOnly);
    uint8_t bytes[4] = {};
    EXPECT_TRUE(file.ok() && (*file)->Read(record1 + (n - 1) * stride + 1, bytes, sizeof bytes).ok());
    return GetU32(bytes);
  };
  SetHaltExitForTesting([](ErrorCode code) { throw HaltedForTest{code}; });
  // The second block's link first, then the first record's memo past the file.
  patch("/data/LENSLG.MEM", kMemoHeaderSize + (first_block(two) - 1) * kMemoBlockSize, 99999);
  for (const bool in_place : {false, true}) {
    if (in_place) patch("/data/LENSLG.DAT", record1 + (one - 1) * stride + 1, 99999);
    ASSERT_EQ(Open(ITM_FILE), ErrorCode::kNone);
    ErrorCode halt = ErrorCode::kNone;
    try {
      (void)Find("nowhere", {});
    } catch (const HaltedForTest& h) {
      halt = h.code;
    }
    EXPECT_EQ(halt, ErrorCode::kInvalidMemoFile) << in_place;
    ITM_FILE.Close();
  }
  SetHaltExitForTesting(nullptr);
}

TEST_F(FindTest, CtrlBreakStopsTheWalkAndStaysPendingForTheBreakCheck) {
  AddItem({"ALPHA", "CANON"});
  keys_.Break();
  EXPECT_EQ(Find("canon", {}).outcome, FindOutcome::kStopped);
  EXPECT_TRUE(TakeBreak());
}

TEST_F(FindTest, AFileWithoutRecordsHoldsNothing) {
  EXPECT_EQ(Find("anything", {}).outcome, FindOutcome::kNotFound);
}

}  // namespace
}  // namespace lenslog
