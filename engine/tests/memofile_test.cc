/*
 * Writes, reads, rewrites and frees memos and checks both the text that comes back and how the
 * blocks lie in the file. A 6-byte header, with the head of the free chain at offset 2, is
 * followed by 256-byte blocks numbered from 1: a 4-byte link to the next block, 0 at the end, then
 * 252 bytes of text. Block b thus begins at 6 + 256 * (b - 1). Make starts a new file, Add and
 * ReadBack go through MemoFile, and Bytes and HeadOnDisk look at the file itself. Freed blocks are
 * reused, so expected block numbers depend on the order of calls.
 */
#include "engine/format/memofile.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "base/crc16.h"
#include "base/endian.h"

namespace lenslog {
namespace {

constexpr char kPath[] = "/data/LENSLG.MEM";

// Counts the writes that reach the file beneath it.
class CountingFile final : public File {
 public:
  // The counter stays with the caller, so that a test can read it while the MemoFile owns this
  // object.
  CountingFile(std::unique_ptr<File> inner, int* writes) : inner_(std::move(inner)), writes_(writes) {}
  Result<size_t> Read(uint64_t offset, void* buf, size_t n) override { return inner_->Read(offset, buf, n); }
  Status Write(uint64_t offset, const void* buf, size_t n) override {
    ++*writes_;
    return inner_->Write(offset, buf, n);
  }
  Result<uint64_t> Size() override { return inner_->Size(); }
  Status Truncate(uint64_t size) override { return inner_->Truncate(size); }
  Status Sync() override { return inner_->Sync(); }
  const std::string& path() const override { return inner_->path(); }

 private:
  std::unique_ptr<File> inner_;
  int* writes_;
};

// Text longer than the memo is cut and shorter text is filled up with blanks, as a memo of fixed
// length is.
std::vector<uint8_t> Text(const std::string& s, size_t length = 255) {
  std::vector<uint8_t> memo(length, ' ');
  std::copy(s.begin(), s.begin() + std::min(s.size(), length), memo.begin());
  return memo;
}

std::string Str(const std::vector<uint8_t>& bytes) { return std::string(bytes.begin(), bytes.end()); }

// Contains no blank or zero, so the significant length of the result is exactly n.
std::string Letters(size_t n) {
  std::string s;
  for (size_t i = 0; i < n; ++i) s += char('a' + i % 26);
  return s;
}

class MemoFileTest : public ::testing::Test {
 protected:
  void Make(MemoOptions options = {255, false, 0}) {
    options_ = options;
    // The old memo file is closed before its path is created anew. writes_ is not set back, so a
    // test has to compare it with an earlier count.
    memo_.reset();
    auto file = fs_->Create(kPath);
    ASSERT_TRUE(file.ok());
    auto memo = MemoFile::Create(std::make_unique<CountingFile>(std::move(*file), &writes_), options);
    ASSERT_TRUE(memo.ok());
    memo_ = std::move(*memo);
  }

  std::vector<uint8_t> Bytes(uint64_t offset, size_t n) {
    std::vector<uint8_t> bytes(n);
    auto got = memo_->file().Read(offset, bytes.data(), n);
    EXPECT_TRUE(got.ok());
    // Cut to what was there, so a range past the end of the file gives fewer bytes. Tests use this
    // to see the file's length and content at once.
    bytes.resize(*got);
    return bytes;
  }
  uint64_t Size() { return *memo_->file().Size(); }
  uint32_t Link(uint32_t block) { return *memo_->ReadLink(block); }
  // Read from the header and not from the MemoFile, to prove that the head was written out.
  uint32_t HeadOnDisk() { return GetU32(Bytes(2, 4).data()); }

  uint32_t Add(const std::string& s) {
    auto first = memo_->WriteNew(Text(s, options_.memo_length));
    // EXPECT and not ASSERT, which can't be used in a function that returns a value.
    EXPECT_TRUE(first.ok());
    return *first;
  }
  std::string ReadBack(uint32_t first) {
    // Filled with X, so that a byte Read leaves untouched shows up in the comparison.
    std::vector<uint8_t> memo(options_.memo_length, 'X');
    EXPECT_TRUE(memo_->Read(first, memo).ok());
    return Str(memo);
  }
  std::vector<uint32_t> Chain(uint32_t first) { return *memo_->Chain(first); }

  std::unique_ptr<FileSystem> fs_ = NewMemFileSystem();
  MemoOptions options_;
  std::unique_ptr<MemoFile> memo_;
  int writes_ = 0;
};

TEST(Crc16Arc, MatchesTheCheckValue) {
  std::string check = "123456789";
  // 0xBB3D is the published check value of CRC-16/ARC for these nine digits.
  EXPECT_EQ(Crc16Arc({reinterpret_cast<const uint8_t*>(check.data()), check.size()}), 0xBB3D);
  EXPECT_EQ(Crc16Arc({}), 0);
}

TEST_F(MemoFileTest, CreateWritesTheSixByteHeader) {
  Make();
  // Asks for 100 bytes and gets six: the signature and a free head of 0, with no block behind
  // them.
  EXPECT_EQ(Bytes(0, 100), (std::vector<uint8_t>{'M', '3', 0, 0, 0, 0}));
}

TEST_F(MemoFileTest, StoresOnlyTheSignificantTextAndReadsItBackPaddedWithBlanks) {
  struct Case {
    size_t length;
    // A blank memo takes no block and gets 0 as its first block. 252 characters just fill one
    // block and 253 need a second, which is written in full length all the same.
    size_t blocks;
  } cases[] = {{0, 0}, {1, 1}, {252, 1}, {253, 2}, {255, 2}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.length);
    Make();
    std::string text = Letters(c.length);
    uint32_t first = Add(text);
    EXPECT_EQ(first, c.blocks == 0 ? 0u : 1u);
    EXPECT_EQ(Size(), 6 + 256 * c.blocks);
    EXPECT_EQ(ReadBack(first), Str(Text(text)));
  }
}

TEST_F(MemoFileTest, LastBlockHoldsTheRestOfTheTextThenZeros) {
  Make();
  uint32_t first = Add(Letters(253));
  EXPECT_EQ(Link(first), 2u);
  EXPECT_EQ(Link(2), 0u);
  std::vector<uint8_t> second(256, 0);
  // The 253rd letter is the only one left for block 2 and stands right behind the link.
  second[4] = Letters(253).back();
  EXPECT_EQ(Bytes(6 + 256, 256), second);
}

TEST_F(MemoFileTest, InteriorBlanksAndZerosSurviveOnlyTrailingZerosBecomeBlanks) {
  Make();
  // The zero is added as a character, since a literal would end at it. It has to come back as it
  // is because c follows it.
  std::string text = std::string("a  b") + '\0' + "c";
  EXPECT_EQ(ReadBack(Add(text)).substr(0, 7), text + " ");
}

TEST_F(MemoFileTest, FreedChainGoesOnTheFreeListReversedAndIsReusedHeadFirst) {
  Make({700, false, 0});
  uint32_t first = Add(Letters(700));
  ASSERT_EQ(Chain(first), (std::vector<uint32_t>{1, 2, 3}));
  // Blocks are put at the head of the free chain one by one, 1 then 2 then 3, so the last comes
  // out first.
  ASSERT_TRUE(memo_->Free(first).ok());
  EXPECT_EQ(HeadOnDisk(), 3u);
  EXPECT_EQ(Chain(3), (std::vector<uint32_t>{3, 2, 1}));

  // 600 characters need three blocks, as two hold only 504. The free chain gives exactly these, so
  // the file doesn't grow.
  uint32_t again = Add(Letters(600));
  EXPECT_EQ(Chain(again), (std::vector<uint32_t>{3, 2, 1}));
  EXPECT_EQ(HeadOnDisk(), 0u);
  EXPECT_EQ(Size(), 6 + 256 * 3);
  EXPECT_EQ(ReadBack(again).substr(0, 600), Letters(600));
}

TEST_F(MemoFileTest, ANewMemoThatEmptiesTheFreeChainLinksOnToTheEndOfTheFile) {
  Make();
  uint32_t a = Add("short");
  Add("other");
  ASSERT_TRUE(memo_->Free(a).ok());
  // Two blocks are needed and only block 1 is free. The second is appended as block 3, behind the
  // memo in block 2.
  uint32_t b = Add(Letters(255));
  EXPECT_EQ(Chain(b), (std::vector<uint32_t>{1, 3}));
  EXPECT_EQ(ReadBack(b), Letters(255));
}

TEST_F(MemoFileTest, FileOfPartialLengthIsPaddedBeforeABlockIsAppended) {
  Make();
  Add("one");
  std::vector<uint8_t> stray(10, 0xAA);
  // The file has 262 bytes before this and 272 after it, which is no whole number of blocks.
  ASSERT_TRUE(memo_->file().Write(Size(), stray.data(), stray.size()).ok());

  uint32_t first = Add(Letters(255));
  // The stray bytes are filled up with zeros to make block 2, so the new memo starts at block 3.
  // Appending at byte 272 instead would put the text where no block number leads.
  EXPECT_EQ(Chain(first), (std::vector<uint32_t>{3, 4}));
  EXPECT_EQ(Size(), 6 + 256 * 4);
  std::vector<uint8_t> padded(256, 0);
  std::fill_n(padded.begin(), 10, 0xAA);
  EXPECT_EQ(Bytes(6 + 256, 256), padded);
  EXPECT_EQ(ReadBack(first), Letters(255));
}

TEST_F(MemoFileTest, RewriteShorterFreesTheTailWhichTheNextNewMemoTakesFirst) {
  Make();
  uint32_t first = Add(Letters(255));
  // The memo keeps its first block, so the number stored in the record stays good; only block 2
  // goes to the free chain.
  auto put = memo_->Rewrite(first, Text("ten chars!"));
  ASSERT_TRUE(put.ok());
  EXPECT_EQ(*put, first);
  EXPECT_EQ(Chain(first), (std::vector<uint32_t>{1}));
  EXPECT_EQ(HeadOnDisk(), 2u);
  EXPECT_EQ(ReadBack(first), Str(Text("ten chars!")));
  EXPECT_EQ(Add("next"), 2u);
}

TEST_F(MemoFileTest, RewriteLongerAppendsAtTheEndWithoutTakingFreeBlocks) {
  Make();
  uint32_t first = Add("one block");
  Add("second record");
  ASSERT_TRUE(memo_->Free(Add("third record")).ok());
  ASSERT_EQ(HeadOnDisk(), 3u);

  // Unlike a new memo, a growing one leaves the free block 3 alone and takes block 4 at the end.
  auto put = memo_->Rewrite(first, Text(Letters(255)));
  ASSERT_TRUE(put.ok());
  EXPECT_EQ(Chain(*put), (std::vector<uint32_t>{1, 4}));
  EXPECT_EQ(HeadOnDisk(), 3u);
  EXPECT_EQ(ReadBack(first), Letters(255));
}

TEST_F(MemoFileTest, RewriteToBlanksFreesTheMemoAndFromNoneWritesANewOne) {
  Make();
  uint32_t first = Add(Letters(255));
  // A blank memo has no blocks, so 0 comes back and the record has to give up its old number. Both
  // blocks are freed, 2 in front of 1.
  ASSERT_EQ(*memo_->Rewrite(first, Text("")), 0u);
  EXPECT_EQ(HeadOnDisk(), 2u);
  // From 0 it acts as a new memo does and takes the head of the free chain.
  EXPECT_EQ(*memo_->Rewrite(0, Text("fresh")), 2u);
}

TEST_F(MemoFileTest, AnUnchangedMemoIsNeverRewritten) {
  Make();
  uint32_t first = Add("notes");
  std::vector<uint8_t> memo(255);
  // Read remembers what it returned, and Rewrite can compare the new text with that.
  ASSERT_TRUE(memo_->Read(first, memo).ok());
  int before = writes_;
  EXPECT_EQ(*memo_->Rewrite(first, memo), first);
  EXPECT_EQ(writes_, before);
}

TEST_F(MemoFileTest, AChangedMemoWithTheSameChecksumIsStillWritten) {
  Make();
  std::vector<uint8_t> original = Text(Letters(40));
  uint32_t first = *memo_->WriteNew(original);
  // Change byte 0, then choose bytes 1 and 2 so that the checksum is the same.
  std::vector<uint8_t> changed = original;
  changed[0] = 'Z';
  bool found = false;
  // Two free bytes give 65536 combinations for a 16-bit checksum, and with the rest fixed exactly
  // one of them hits the wanted value. The search therefore can't come up empty.
  for (int v = 0; v < 65536 && !found; ++v) {
    changed[1] = uint8_t(v);
    changed[2] = uint8_t(v >> 8);
    found = Crc16Arc(changed) == Crc16Arc(original);
  }
  ASSERT_TRUE(found);
  // A comparison by checksum alone would take this for an unchanged memo and lose the new text.
  ASSERT_TRUE(memo_->Rewrite(first, changed).ok());
  std::vector<uint8_t> back(255);
  ASSERT_TRUE(memo_->Read(first, back).ok());
  EXPECT_EQ(back, changed);
}

TEST_F(MemoFileTest, ScrambledTextReadsBackAndLinksStayPlain) {
  Make({255, true, 0x5A3C});
  uint32_t first = Add(Letters(255));
  EXPECT_EQ(Link(first), 2u);
  // Skips the header and the link of block 1, leaving only its text. The link was read above as a
  // plain 2.
  std::vector<uint8_t> raw = Bytes(6 + 4, 252);
  std::vector<uint8_t> plain = Text(Letters(252), 252);
  EXPECT_NE(raw, plain);
  EXPECT_EQ(ReadBack(first), Letters(255));
}

TEST_F(MemoFileTest, ReadTextAndStoredTextReadWhatReadReadsAndTellWhereTheTextEnds) {
  constexpr uint16_t kKey = 0x5A3C;
  for (const bool scrambled : {false, true}) {
    Make({255, scrambled, kKey});
    for (const size_t length : {0, 1, 100, 251, 252, 253, 254, 255}) {
      SCOPED_TRACE(std::to_string(length) + (scrambled ? " scrambled" : ""));
      const uint32_t first = Add(Letters(length));
      std::vector<uint8_t> text(255, 'X');
      auto end = memo_->ReadText(first, text);
      ASSERT_TRUE(end.ok());
      EXPECT_EQ(*end, length);
      EXPECT_EQ(Str(text), ReadBack(first));
      // A memo of length 0 has no block, so there is no stored text to look at.
      if (first == 0) continue;
      // In place: the text as stored, in one block only.
      auto stored = memo_->StoredText(first);
      ASSERT_TRUE(stored.ok());
      // Text that goes on in a second block can't be shown as one piece, so from 253 on the result
      // is empty, which is not an error.
      ASSERT_EQ(stored->has_value(), length <= kMemoTextPerBlock);
      if (!stored->has_value()) continue;
      std::string plain((*stored)->begin(), (*stored)->end());
      // The stored text is still scrambled and is undone here by hand: characters at even places
      // with the low byte of the key, those at odd places with the high byte.
      for (size_t i = 0; scrambled && i < plain.size(); ++i) plain[i] = char(plain[i] ^ (kKey >> 8 * (i % 2)));
      EXPECT_EQ(plain, Letters(length));
      // The same place in memory, but up to the end of the block instead of the end of the text.
      auto whole = memo_->StoredText(first, MemoFile::MemoTextEnd::kWithZeros);
      ASSERT_TRUE(whole.ok() && whole->has_value());
      EXPECT_EQ((*whole)->size(), kMemoTextPerBlock);
      EXPECT_EQ((*whole)->data(), (*stored)->data());
    }
  }
  EXPECT_EQ(memo_->StoredText(1000).status().code(), ErrorCode::kInvalidMemoFile);  // past the file
}

TEST(MemoFileOpen, RefusesAShortHeaderOrAWrongSignature) {
  struct Case {
    // Built with explicit lengths below, because the bytes contain zeros.
    std::string bytes;
    ErrorCode code;
  } cases[] = {
      {"", ErrorCode::kInvalidMemoFile},
      {std::string("M3\0\0\0", 5), ErrorCode::kInvalidMemoFile},
      {std::string("M4\0\0\0\0", 6), ErrorCode::kInvalidMemoFile},
      {std::string("M3\x02\0\0\0", 6), ErrorCode::kNone},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.bytes.size());
    auto fs = NewMemFileSystem();
    auto file = fs->Create(kPath);
    ASSERT_TRUE((*file)->Write(0, c.bytes.data(), c.bytes.size()).ok());
    auto memo = MemoFile::Open(std::move(*file), {255, false, 0});
    EXPECT_EQ(memo.status().code(), c.code);
    if (memo.ok()) {
      // The head is stored low byte first. Block 2 doesn't exist in this six-byte file: opening
      // takes the number as it stands and doesn't look for the block.
      EXPECT_EQ((*memo)->free_head(), 2u);
    }
  }
}

// Damaged chains: every walk ends, fails with 60 and writes nothing.
TEST_F(MemoFileTest, DamagedChainsAreCaughtWithoutLoopingOrWriting) {
  Make({700, false, 0});
  uint32_t first = Add(Letters(700));  // blocks 1, 2, 3
  auto set_link = [&](uint32_t block, uint32_t link) {
    uint8_t bytes[4];
    PutU32(bytes, link);
    ASSERT_TRUE(memo_->file().Write(6 + 256 * (block - 1), bytes, 4).ok());
  };
  struct Case {
    const char* name;
    uint32_t block, link;
  } cases[] = {{"cycle", 3, 1}, {"self", 2, 2}, {"past the end", 2, 9}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Puts the chain back to 1, 2, 3 before the one link of this case is changed.
    set_link(1, 2);
    set_link(2, 3);
    set_link(3, 0);
    set_link(c.block, c.link);
    // Longer than the file, so this takes all of it, damage included, and would also show growth.
    std::vector<uint8_t> before = Bytes(0, 4096);
    EXPECT_EQ(memo_->Chain(first).status().code(), ErrorCode::kInvalidMemoFile);
    EXPECT_EQ(memo_->Free(first).code(), ErrorCode::kInvalidMemoFile);
    // The new text needs one block only, but the rest of the old chain would have to be freed. The
    // damage has to be found before block 1 is overwritten.
    EXPECT_EQ(memo_->Rewrite(first, Text("x", 700)).status().code(), ErrorCode::kInvalidMemoFile);
    EXPECT_EQ(Bytes(0, 4096), before);
  }
}

TEST_F(MemoFileTest, ReadOfABlockOutsideTheFileFailsAndLeavesTheBuffer) {
  Make();
  uint32_t first = Add(Letters(255));
  uint8_t bytes[4];
  PutU32(bytes, 7);
  // Sends block 1 on to block 7 in a file of two blocks.
  ASSERT_TRUE(memo_->file().Write(6, bytes, 4).ok());
  std::vector<uint8_t> memo = Text("kept");
  EXPECT_EQ(memo_->Read(first, memo).code(), ErrorCode::kInvalidMemoFile);
  // Block 1 could be read, yet none of its text is in the buffer: a failed Read leaves no half
  // memo behind.
  EXPECT_EQ(memo, Text("kept"));
  EXPECT_EQ(memo_->Read(99, memo).code(), ErrorCode::kInvalidMemoFile);
}

// Check reads what Read reads and fails where it fails, blocks kept or not,
// and leaves the memo Read remembered.
TEST_F(MemoFileTest, CheckFailsExactlyWhereReadFails) {
  Make({700, false, 0});
  const uint32_t first = Add(Letters(700));  // blocks 1, 2, 3
  const uint32_t other = Add("other");       // block 4
  struct Case {
    const char* name;
    uint32_t block, link;  // a link to set (block 0: none)
    uint64_t cut;          // the file's size afterwards (0: as it is)
    bool sound;
  } cases[] = {
      {"whole", 0, 0, 0, true},
      {"a cycle the length ends", 3, 1, 0, true},
      {"past the end", 2, 9, 0, false},
      {"into the header's block 0", 1, 0, 0, true},
      {"its last block partial", 0, 0, 6 + 256 * 2 + 100, false},
  };
  for (const Case& c : cases) {
    for (bool kept : {false, true}) {
      SCOPED_TRACE(std::string(c.name) + (kept ? ", blocks kept" : ""));
      Make({700, false, 0});
      // The cases name blocks by number, so the new file has to lay out its memos as the first one
      // did.
      ASSERT_EQ(Add(Letters(700)), first);
      ASSERT_EQ(Add("other"), other);
      if (c.block != 0) {
        uint8_t bytes[4];
        PutU32(bytes, c.link);
        ASSERT_TRUE(memo_->file().Write(6 + 256 * (c.block - 1), bytes, 4).ok());
      }
      if (c.cut != 0) {
        ASSERT_TRUE(memo_->file().Truncate(c.cut).ok());
      }
      memo_->KeepBlocks(kept);
      // Reading memo 0 gives blanks and makes them the remembered memo, which a failing Read below
      // must leave in place.
      ASSERT_EQ(ReadBack(0), Str(Text("", 700)));
      std::vector<uint8_t> memo(700, ' ');
      // Three blocks hold 756 bytes, enough for 700, so the link of the third isn't followed and a
      // cycle there does no harm. A link of 0 in block 1 just ends the text early. The cut leaves
      // 100 bytes of block 3, which is too few.
      EXPECT_EQ(memo_->Check(first).ok(), c.sound);
      EXPECT_EQ(memo_->Read(first, memo).ok(), c.sound);
      EXPECT_EQ(memo_->Check(99).code(), ErrorCode::kInvalidMemoFile);
      // Asked after a Check that failed on block 99, so it also shows that Check doesn't touch the
      // remembered memo.
      EXPECT_TRUE(memo_->Unchanged(c.sound ? memo : Text("", 700)));
      const uint32_t each[] = {0, first, 0, first};
      // The result is how many memos from the start are good. 0 passes as no memo, so a bad first
      // memo stops the count at 1.
      EXPECT_EQ(memo_->CheckEach(each), c.sound ? 4u : 1u);
    }
  }
}

TEST_F(MemoFileTest, AFreeChainThatComesBackOrRunsOutIsRefused) {
  Make({700, false, 0});
  uint32_t first = Add(Letters(700));
  ASSERT_TRUE(memo_->Free(first).ok());  // free: 3 -> 2 -> 1
  uint8_t bytes[4];
  PutU32(bytes, 3);
  ASSERT_TRUE(memo_->file().Write(6 + 256 * 1, bytes, 4).ok());  // 2 -> 3
  // Three blocks are needed and the chain gives 3, 2 and then 3 again, which would put one block
  // into the memo twice.
  EXPECT_EQ(memo_->WriteNew(Text(Letters(700), 700)).status().code(), ErrorCode::kInvalidMemoFile);

  PutU32(bytes, 50);
  ASSERT_TRUE(memo_->file().Write(2, bytes, 4).ok());  // free head past the end
  EXPECT_EQ(memo_->WriteNew(Text("x", 700)).status().code(), ErrorCode::kInvalidMemoFile);
}

}  // namespace
}  // namespace lenslog

namespace lenslog {
namespace {

// The blocks are read once before they change, so a kept copy that missed a write would show the
// old text.
TEST_F(MemoFileTest, KeptBlocksReadWhatEveryWriteLeft) {
  Make();
  uint32_t a = Add(Letters(255));
  uint32_t b = Add("second");
  memo_->KeepBlocks(true);
  EXPECT_EQ(ReadBack(a), Letters(255));
  EXPECT_EQ(ReadBack(b), Str(Text("second")));
  ASSERT_EQ(*memo_->Rewrite(a, Text("shorter")), a);  // in place, frees a block
  EXPECT_EQ(ReadBack(a), Str(Text("shorter")));
  // Block 2 held the end of the first memo when it was read before.
  uint32_t c = Add(Letters(40));  // reuses the freed block
  EXPECT_EQ(ReadBack(c), Str(Text(Letters(40))));
  ASSERT_TRUE(memo_->Free(b).ok());
  uint32_t d = Add("reused");
  EXPECT_EQ(d, b);
  EXPECT_EQ(ReadBack(d), Str(Text("reused")));
  memo_->KeepBlocks(false);
  // Without kept blocks the text comes from the file, which must have had the writes too.
  EXPECT_EQ(ReadBack(a), Str(Text("shorter")));
}

TEST_F(MemoFileTest, KeptBlocksFailAsSingleReadsDo) {
  Make();
  uint32_t first = Add(Letters(255));
  // Block 2 now has 255 of its 256 bytes, while block 1 is still whole.
  ASSERT_TRUE(memo_->file().Truncate(Size() - 1).ok());  // the second block is no longer whole
  memo_->KeepBlocks(true);
  std::vector<uint8_t> memo(255, 'X');
  EXPECT_EQ(memo_->Read(first, memo).code(), ErrorCode::kInvalidMemoFile);
  EXPECT_EQ(memo_->Read(first + 5, memo).code(), ErrorCode::kInvalidMemoFile);
  // Neither failure leaves a byte in the buffer, not even the text of the whole block 1.
  EXPECT_EQ(memo, std::vector<uint8_t>(255, 'X'));
}

}  // namespace
}  // namespace lenslog
