/*
 * Checks the help file format from both ends: windows written and read back must compare equal,
 * and damaged bytes must give an error code instead of a window. The codec tests work on bare byte
 * streams in the two run-length codings, while the round trip and damage tests go through an
 * in-memory file system, reading the index first and then a window at the offset its entry gives.
 * Plain and Ref build the windows for both. The last tests pin down topic names and colour flags.
 */
#include "help/help_file.h"

#include "base/endian.h"
#include "help/help_codec.h"

#include <gtest/gtest.h>

namespace lenslog {
namespace {

using Bytes = std::vector<uint8_t>;

HelpWindow Plain(uint8_t height, uint8_t width, uint8_t attr = 0x1F) {
  HelpWindow w;
  w.height = height;
  w.width = width;
  w.cells.assign(size_t(height) * width, Cell{' ', attr});
  w.flags.assign(w.cells.size(), 0);
  return w;
}

HelpRef Ref(uint8_t row, uint8_t col, uint8_t width, std::string target, uint8_t letter = ' ') {
  return HelpRef{row, col, width, 0x4E, kRefUseHighlight, letter, TopicName(target)};
}

// Windows that between them use every part of the record: both reference
// forms, a fixed position, flags, bytes that need escaping, long runs and an
// odd number of cells.
std::vector<NamedHelpWindow> Sample() {
  // 21 cells, so the flags do not fill whole two-byte units. The cells hold 0xFF and 0x00, the
  // bytes that start a run in the pair and the byte coding, and must come back as data.
  HelpWindow none = Plain(3, 7);
  none.cells[0] = {0xFF, 0xFF};
  none.cells[1] = {0x00, 0x00};
  none.cells[2] = {'A', 0xFF};

  HelpWindow one = Plain(5, 40, 0x30);
  one.short_ref = true;
  // In the short form only the target matters; the zeros and the blank letter are what reading
  // back has to produce.
  one.refs.push_back(HelpRef{0, 0, 0, 0, 0, ' ', TopicName("keys")});

  HelpWindow many = Plain(25, 80, 0x07);
  many.fixed = true;
  many.top = 2;
  many.left = 1;
  many.reserved = 0x1234;
  // Two references end exactly on the window's edge: 70 + 11 - 1 = 80, and the last fills row 25.
  many.refs = {Ref(2, 3, 10, "TABLE"), Ref(2, 70, 11, "DATA", 'D'), Ref(25, 1, 80, "RETURN")};
  many.refs[1].flags = kFlagIntense | kFlagExchange;
  for (size_t i = 0; i < many.flags.size(); i += 7) many.flags[i] = kCellSeeThrough | kFlagBlink;
  // Neighbouring cells differ here, so they form no runs. The other 1700 of the 2000 cells are
  // alike, more than the one-byte count of a single run can hold.
  for (size_t i = 0; i < 300; ++i) many.cells[i].ch = uint8_t('a' + i % 26);

  return {{"LENSLG  ", none}, {"KEYS    ", one}, {"TABLE   ", many}};
}

// The parameter is the file's signature, which selects the coding, so the same windows pass
// through both.
class HelpFileRoundTrip : public ::testing::TestWithParam<uint16_t> {};

TEST_P(HelpFileRoundTrip, EveryWindowReadsBackAsWritten) {
  auto fs = NewMemFileSystem();
  const auto windows = Sample();
  ASSERT_TRUE(WriteHelpFile(*fs, "/h/LENSLG.HLP", GetParam(), windows).ok());
  EXPECT_FALSE(fs->Exists("/h/LENSLG.HLP.tmp"));
  auto file = fs->Open("/h/LENSLG.HLP", OpenMode::kReadOnly);
  ASSERT_TRUE(file.ok());
  auto index = ReadHelpIndex(**file);
  ASSERT_TRUE(index.ok());
  EXPECT_EQ(index->signature, GetParam());
  ASSERT_EQ(index->entries.size(), windows.size());
  for (const auto& nw : windows) {
    HelpIndexEntry* entry = index->Find(nw.name);
    ASSERT_NE(entry, nullptr) << nw.name;
    // last_ref counts from 1, so a freshly read index starts with the first reference selected.
    EXPECT_EQ(entry->last_ref, 1);
    auto read = ReadHelpWindow(**file, GetParam(), entry->offset);
    ASSERT_TRUE(read.ok()) << nw.name;
    EXPECT_EQ(*read, nw.window) << nw.name;
  }
  EXPECT_EQ(index->Find("MISSING "), nullptr);
}

INSTANTIATE_TEST_SUITE_P(BothLayouts, HelpFileRoundTrip, ::testing::Values(kHelpPairCoded, kHelpByteCoded));

// A pair run is 0xFF, character, colour, count: the first input gives three 'A' pairs and one
// plain pair, 8 bytes. A byte stream opens with a mode byte: after 1, 0x00 starts a run, while
// after 0 the rest is plain and 0x00 is data.
TEST(HelpCodec, DecodesRunsAndPlainBytes) {
  EXPECT_EQ(DecodePairStream(Bytes{0xFF, 'A', 0x1F, 3, 'B', 0x2F}, 8), (Bytes{'A', 0x1F, 'A', 0x1F, 'A', 0x1F, 'B', 0x2F}));
  EXPECT_EQ(DecodePairStream(Bytes{1, 2, 3, 0}, 3), (Bytes{1, 2, 3}));  // flags padded to whole units
  EXPECT_EQ(DecodeByteStream(Bytes{1, 0x00, 'x', 3, 'y'}, 4), (Bytes{'x', 'x', 'x', 'y'}));
  EXPECT_EQ(DecodeByteStream(Bytes{0, 0x00, 0x00}, 2), (Bytes{0, 0}));
  EXPECT_EQ(DecodeByteStream(Bytes{}, 0), Bytes{});
}

// Sizes are in decoded bytes, so a run of 200 pairs would need 400 where 4 are expected. `pairs`
// selects the decoder.
TEST(HelpCodec, RejectsDamagedStreams) {
  const struct {
    Bytes in;
    size_t size;
    bool pairs;
  } cases[] = {
      {{0xFF, 'A', 0x1F, 200}, 4, true},  // run longer than the window
      {{'A', 0x1F, 'B'}, 4, true},        // ends inside a unit
      {{0xFF, 'A', 0x1F}, 2, true},       // ends inside a run
      {{'A', 0x1F}, 4, true},             // shorter than the window
      {{1, 0x00, 'x', 255}, 10, false},   // run longer than the window
      {{1, 0x00, 'x'}, 1, false},         // ends inside a run
      {{0, 'a', 'b', 'c'}, 2, false},     // plain bytes beyond the window
      {{}, 1, false},                     // no mode byte
  };
  for (const auto& c : cases) {
    auto out = c.pairs ? DecodePairStream(c.in, c.size) : DecodeByteStream(c.in, c.size);
    EXPECT_FALSE(out.has_value()) << c.in.size() << " bytes for " << c.size;
  }
}

// A pair whose character is 0xFF cannot stand plain, so it becomes a run of one.
TEST(HelpCodec, EncodingEscapesMarkersAndRoundTrips) {
  const Bytes pairs{0xFF, 0x01, 'a', 0x07, 'a', 0x07, 'a', 0x07, 'a', 0x07};
  const Bytes coded_pairs = EncodePairStream(pairs);
  EXPECT_EQ(coded_pairs, (Bytes{0xFF, 0xFF, 0x01, 1, 0xFF, 'a', 0x07, 4}));
  EXPECT_EQ(DecodePairStream(coded_pairs, pairs.size()), pairs);

  // The zero is escaped as a run of one and the six 'x' shrink to three bytes. With the mode byte
  // that makes 8 against 9 for the plain form, so runs win.
  const Bytes bytes{0, 'x', 'x', 'x', 'x', 'x', 'x', 'y'};
  const Bytes coded = EncodeByteStream(bytes);
  EXPECT_EQ(coded, (Bytes{1, 0x00, 0x00, 1, 0x00, 'x', 6, 'y'}));
  EXPECT_EQ(DecodeByteStream(coded, bytes.size()), bytes);
  EXPECT_EQ(EncodeByteStream(Bytes{'a', 'b'}), (Bytes{0, 'a', 'b'}));  // plain when not shorter
}

// A good byte-coded file with one 1 x 2 window, to be damaged by each case.
Bytes OneWindowFile() {
  // The index follows the window record, and its single entry ends with the window's offset. The
  // damage cases therefore reach that offset through the file's last four bytes.
  HelpWindow w = Plain(1, 2);
  w.refs = {Ref(1, 1, 2, "NEXT")};
  return EncodeHelpFile(kHelpByteCoded, {{"ONE", w}});
}

// The cases count from here: the 16-bit stream length at 0, the height at 6, the width at 7 and
// the first reference at 11, with its width in its third byte.
constexpr size_t kWindowAt = kHelpHeaderSize;

// `apply` changes the bytes in place and may resize them. When index_error is not kNone the window
// is not read, so window_error goes unused.
struct Damage {
  const char* what;
  void (*apply)(Bytes&);
  ErrorCode index_error;   // kNone: the index reads
  ErrorCode window_error;  // kNone: the window reads
};

// The last case is damage that must be tolerated: one stray byte is too short for an index entry,
// so the index still has one entry and its window reads.
const Damage kDamages[] = {
    {"short header", [](Bytes& b) { b.resize(5); }, ErrorCode::kInvalidFormat, ErrorCode::kNone},
    {"wrong signature", [](Bytes& b) { PutU16(b.data(), 0x49DF); }, ErrorCode::kInvalidFormat, ErrorCode::kNone},
    {"index offset below 7", [](Bytes& b) { PutU32(b.data() + 2, 6); }, ErrorCode::kInvalidFormat, ErrorCode::kNone},
    {"index past the end", [](Bytes& b) { PutU32(b.data() + 2, uint32_t(b.size() + 1)); }, ErrorCode::kInvalidFormat, ErrorCode::kNone},
    {"window past the end", [](Bytes& b) { PutU32(b.data() + b.size() - 4, uint32_t(b.size() - 3)); }, ErrorCode::kNone,
     ErrorCode::kInvalidData},
    {"stream longer than its window", [](Bytes& b) { b[kWindowAt + 7] = 1; }, ErrorCode::kNone, ErrorCode::kInvalidData},
    {"stream length past the record", [](Bytes& b) { PutU16(b.data() + kWindowAt, 0xFFF0); }, ErrorCode::kNone, ErrorCode::kInvalidData},
    {"reference outside the window", [](Bytes& b) { b[kWindowAt + 11 + 2] = 3; }, ErrorCode::kNone, ErrorCode::kInvalidData},
    {"zero height", [](Bytes& b) { b[kWindowAt + 6] = 0; }, ErrorCode::kNone, ErrorCode::kInvalidData},
    {"wider than the display", [](Bytes& b) { b[kWindowAt + 7] = 81; }, ErrorCode::kNone, ErrorCode::kInvalidData},
    {"trailing index fragment", [](Bytes& b) { b.push_back('X'); }, ErrorCode::kNone, ErrorCode::kNone},
};

TEST(HelpFileDamage, EachDamageIsReportedNeverRead) {
  for (const Damage& d : kDamages) {
    Bytes bytes = OneWindowFile();
    d.apply(bytes);
    auto fs = NewMemFileSystem();
    {
      // The writing handle goes out of scope with this block, before the file is opened again for
      // reading.
      auto f = fs->Create("/H.HLP");
      ASSERT_TRUE(f.ok());
      ASSERT_TRUE((*f)->Write(0, bytes.data(), bytes.size()).ok());
    }
    auto file = fs->Open("/H.HLP", OpenMode::kReadOnly);
    ASSERT_TRUE(file.ok());
    auto index = ReadHelpIndex(**file);
    EXPECT_EQ(index.status().code(), d.index_error) << d.what;
    // A failed index has no entries to follow; its error code was already compared above.
    if (!index.ok()) continue;
    ASSERT_EQ(index->entries.size(), 1u) << d.what;
    auto w = ReadHelpWindow(**file, index->signature, index->entries[0].offset);
    EXPECT_EQ(w.status().code(), d.window_error) << d.what;
  }
}

TEST(HelpNames, TopicNamesAreCutPaddedAndUpperCase) {
  EXPECT_EQ(TopicName("table"), "TABLE   ");
  EXPECT_EQ(TopicName("Reports-and-more"), "REPORTS-");
  EXPECT_EQ(TopicName(""), "        ");
}

// Intensity is bit 3 and blink bit 7. Exchange swaps only the three-bit colours: 0x1E is bright 6
// on 1 and becomes bright 1 on 6, 0x69. With both flags 0x30 is first swapped to 0x03, then
// brightened to 0x0B.
TEST(HelpColours, FlagsModifyTheColourBeneath) {
  EXPECT_EQ(ModifyColour(0x1E, 0), 0x1E);
  EXPECT_EQ(ModifyColour(0x17, kFlagIntense), 0x1F);
  EXPECT_EQ(ModifyColour(0x17, kFlagBlink), 0x97);
  EXPECT_EQ(ModifyColour(0x1E, kFlagExchange), 0x69);  // intensity stays with the foreground
  EXPECT_EQ(ModifyColour(0x30, kFlagExchange | kFlagIntense), 0x0B);
}

}  // namespace
}  // namespace lenslog
