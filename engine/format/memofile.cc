/*
 * Stores memo texts as chains of fixed-size blocks behind a header that holds a signature and the
 * first free block. A block starts with the number of the next one, 0 ending the chain, and its
 * text follows, scrambled as a whole when the options say so. Reads walk a chain through BlockAt,
 * which serves blocks from a kept run or a one-block buffer; writes go through WriteAt, which
 * drops that run. New memos take free blocks before they append, and rewritten ones keep their
 * blocks and first number. The last memo read or written is remembered so that an unchanged one is
 * not written again.
 */
#include "engine/format/memofile.h"

#include <algorithm>
#include <cstring>
#include <unordered_set>

#include "base/endian.h"
#include "engine/format/owner_key.h"

namespace lenslog {
namespace {

constexpr uint8_t kSignature[2] = {'M', '3'};

Status Invalid() { return Status::Error(ErrorCode::kInvalidMemoFile); }

// REQUIRES: number >= 1, as 0 would wrap round to a far offset. The product is taken in 64 bits,
// so it stays exact past 4 GB.
uint64_t BlockOffset(uint32_t number) {
  return kMemoHeaderSize + uint64_t(number - 1) * kMemoBlockSize;
}

// Rounds up: length 0 needs no block, a length of exactly kMemoTextPerBlock needs one, and one
// byte more needs two.
size_t BlocksFor(size_t length) {
  return (length + kMemoTextPerBlock - 1) / kMemoTextPerBlock;
}

// The text of the i-th block of a memo of significant length `length`.
std::span<const uint8_t> BlockText(std::span<const uint8_t> memo, size_t i, size_t length) {
  // REQUIRES: start < length, or length - start wraps. Callers keep to this by taking i below
  // BlocksFor(length).
  size_t start = i * kMemoTextPerBlock;
  return memo.subspan(start, std::min(kMemoTextPerBlock, length - start));
}

// The length of bytes without the zero bytes that end them, the bytes
// scrambled with `key` from the first on (0: as they are, a scrambled zero
// being the key's byte for its place), looked at a word at a time: most of
// the last block of a short memo is zeros.
size_t LengthBeforeZeros(const uint8_t* bytes, size_t size, uint16_t key = 0) {
  // Eight scrambled zeros read as a word from an even place, and from an
  // odd one (the key's two bytes change places); every word read starts at
  // a place of the parity of size.
  const uint64_t from_even = uint64_t(key) * 0x0001000100010001u;
  // With key 0x1234 the bytes of scrambled zeros run 34 12 34 12 from an even place and 12 34 12
  // 34 from an odd one, so the word becomes 0x3412341234123412.
  const uint64_t zeros = size % 2 == 0 ? from_even : from_even >> 8 | from_even << 56;
  auto zeros_at = [&](size_t at) {
    uint64_t word;
    std::memcpy(&word, bytes + at, sizeof word);
    return word ^ zeros;
  };
  // Four words a turn, then one.
  for (; size >= 32; size -= 32) {
    // One non-zero byte in the 32 stops this loop without telling which word holds it; the two
    // loops below narrow it down to the word and then to the byte.
    if ((zeros_at(size - 8) | zeros_at(size - 16) | zeros_at(size - 24) | zeros_at(size - 32)) != 0) break;
  }
  for (; size >= 8 && zeros_at(size - 8) == 0; size -= 8) {
  }
  while (size > 0 && bytes[size - 1] == uint8_t(key >> 8 * ((size - 1) % 2))) --size;
  return size;
}

}  // namespace

// Only blanks are trimmed; zero bytes count as text. An all-blank memo has length 0 and is stored
// as block number 0, with no blocks at all.
size_t MemoSignificantLength(std::span<const uint8_t> memo) {
  size_t length = memo.size();
  while (length > 0 && memo[length - 1] == ' ') --length;
  return length;
}

MemoFile::MemoFile(PassKey, std::unique_ptr<File> file, const MemoOptions& options)
    : file_(std::move(file)), options_(options) {}

Result<std::unique_ptr<MemoFile>> MemoFile::Create(std::unique_ptr<File> file,
                                                   const MemoOptions& options) {
  auto memo = std::make_unique<MemoFile>(PassKey{}, std::move(file), options);
  if (Status s = memo->WriteHeader(); !s.ok()) return s;
  if (Status s = memo->file_->Sync(); !s.ok()) return s;  // the header of a new file
  return memo;
}

Result<std::unique_ptr<MemoFile>> MemoFile::Open(std::unique_ptr<File> file,
                                                 const MemoOptions& options) {
  auto memo = std::make_unique<MemoFile>(PassKey{}, std::move(file), options);
  if (Status s = memo->ReadHeader(); !s.ok()) return s;
  return memo;
}

Status MemoFile::ReadHeader() {
  uint8_t header[kMemoHeaderSize];
  auto got = file_->Read(0, header, sizeof header);
  if (!got.ok()) return got.status();
  // A file too short for the header and a wrong signature give the same error. The blocks are not
  // looked at here; damage in them shows when a chain is followed.
  if (*got < sizeof header || header[0] != kSignature[0] || header[1] != kSignature[1]) {
    return Invalid();
  }
  free_head_ = GetU32(header + 2);
  return Status::Ok();
}

Status MemoFile::WriteHeader() {
  // The initialiser zeroes the rest of the header, so whatever stood after the free head is
  // overwritten with zeros.
  uint8_t header[kMemoHeaderSize] = {kSignature[0], kSignature[1]};
  PutU32(header + 2, free_head_);
  return WriteAt(0, header, sizeof header);
}

// Counts whole blocks only, leaving out a partial one at the end of the file, whereas
// NextAppendNumber counts it as taken.
Result<uint32_t> MemoFile::BlockCount() {
  auto size = file_->Size();
  if (!size.ok()) return size.status();
  if (*size < kMemoHeaderSize) return uint32_t(0);
  return uint32_t(std::min<uint64_t>((*size - kMemoHeaderSize) / kMemoBlockSize, UINT32_MAX));
}

void MemoFile::KeepBlocks(bool on) {
  // Set before DropKept, which looks at the flag to decide whether the buffer itself goes too.
  keep_blocks_ = on;
  DropKept();
}

// Invariant: the kept run equals the file, as every write goes through
// WriteAt, which drops it.
void MemoFile::DropKept() {
  kept_count_ = 0;
  if (!keep_blocks_) kept_ = {};
}

const uint8_t* MemoFile::KeptBlock(uint32_t number) {
  if (!keep_blocks_) return nullptr;
  // The first test keeps the unsigned subtraction from wrapping. With kept_count_ 0 no number
  // passes the second, so an empty run is always a miss.
  if (number < kept_first_ || number - kept_first_ >= kept_count_) return KeepRunFrom(number);
  return kept_.data() + size_t(number - kept_first_) * kMemoBlockSize;
}

const uint8_t* MemoFile::KeepRunFrom(uint32_t number) {
  // A failed or short read leaves nothing kept: the block is then read
  // alone, and fails as it would without the blocks kept.
  DropKept();
  kept_.resize(kKeptBlocks * kMemoBlockSize);
  auto got = file_->Read(BlockOffset(number), kept_.data(), kept_.size());
  if (!got.ok()) return nullptr;
  // The run starts at the block asked for, so a chain that goes forward finds its next blocks in
  // memory: a run of 8 from block 10 serves 10 to 17.
  kept_first_ = number;
  // The division drops a partial block at the end of the file, so BlockAt never takes one for a
  // whole block.
  kept_count_ = uint32_t(*got / kMemoBlockSize);
  return kept_count_ == 0 ? nullptr : kept_.data();
}

Status MemoFile::WriteAt(uint64_t offset, const uint8_t* bytes, size_t size) {
  // Dropped before the write, so that a write that fails halfway leaves no stale copy either.
  DropKept();
  return file_->Write(offset, bytes, size);
}

// The pointer leads into the kept run or read_block_ and holds only until the next block is read
// or something is written. A number past the end of the file comes back as a short read and so as
// invalid.
Result<const uint8_t*> MemoFile::BlockAt(uint32_t number) {
  if (number == 0) return Invalid();
  if (const uint8_t* kept = KeptBlock(number)) return kept;
  auto got = file_->Read(BlockOffset(number), read_block_.data(), kMemoBlockSize);
  if (!got.ok()) return got.status();
  if (*got < kMemoBlockSize) return Invalid();
  return static_cast<const uint8_t*>(read_block_.data());
}

template <typename Take>
Status MemoFile::WalkMemo(uint32_t first_block, size_t length, Take take) {
  // Stops at link 0 or once length is covered, so a chain that loops cannot hold it up. A further
  // turn needs at + kMemoTextPerBlock < length, which keeps at within the memo for the callers'
  // subtractions. First block 0 calls take not once and succeeds, so an absent memo reads as
  // blanks.
  for (uint32_t number = first_block, at = 0; number != 0; at += kMemoTextPerBlock) {
    auto block = BlockAt(number);
    if (!block.ok()) return block.status();
    take(*block, size_t(at));
    if (at + kMemoTextPerBlock >= length) break;
    // The link is read after take has run, so take must not read another block or write: either
    // could replace the bytes behind the pointer.
    number = GetU32(*block);
  }
  return Status::Ok();
}

Result<uint32_t> MemoFile::ReadLink(uint32_t number) {
  auto blocks = BlockCount();
  if (!blocks.ok()) return blocks.status();
  // Checked against the file's current size, so a link into a partial last block is refused along
  // with 0 and numbers past the end.
  if (number == 0 || number > *blocks) return Invalid();
  uint8_t link[kMemoLinkSize];
  auto got = file_->Read(BlockOffset(number), link, sizeof link);
  if (!got.ok()) return got.status();
  if (*got < sizeof link) return Invalid();
  return GetU32(link);
}

// REQUIRES: block holds kMemoBlockSize zero bytes.
void MemoFile::EncodeBlock(uint32_t link, std::span<const uint8_t> text, uint8_t* block) const {
  PutU32(block, link);
  std::copy(text.begin(), text.end(), block + kMemoLinkSize);
  // The link stays plain, while the whole text area is scrambled, the zeros after the text
  // included. Readers must therefore unscramble before looking for zeros, or compare with the
  // key's bytes.
  if (options_.scrambled) Scramble(block + kMemoLinkSize, kMemoTextPerBlock, options_.owner_key);
}

Status MemoFile::WriteBlock(uint32_t number, uint32_t link, std::span<const uint8_t> text) {
  Block block(kMemoBlockSize, 0);
  EncodeBlock(link, text, block.data());
  return WriteAt(BlockOffset(number), block.data(), block.size());
}

// Returns the number of the last block after padding, which is 0 when the file has none; the next
// appended block gets one more.
Result<uint32_t> MemoFile::PadForAppend() {
  if (Status s = PadToBlockBoundary(); !s.ok()) return s;
  auto next = NextAppendNumber();
  if (!next.ok()) return next.status();
  return *next - 1;
}

// Builds the blocks in memory behind what out already holds and writes nothing. The links count on
// the blocks landing at number first and onwards: three blocks from 8 link to 9, 10 and 0. A blank
// memo adds nothing and returns 0.
size_t MemoFile::EncodeAppended(std::span<const uint8_t> memo, uint32_t first, std::vector<uint8_t>& out) const {
  const size_t length = MemoSignificantLength(memo);
  const size_t count = BlocksFor(length);
  size_t at = out.size();
  out.resize(at + count * kMemoBlockSize, 0);
  for (size_t i = 0; i < count; ++i, at += kMemoBlockSize) {
    const uint32_t link = i + 1 == count ? 0 : first + uint32_t(i) + 1;
    EncodeBlock(link, BlockText(memo, i, length), out.data() + at);
  }
  return count;
}

Result<uint32_t> MemoFile::NextAppendNumber() {
  auto size = file_->Size();
  if (!size.ok()) return size.status();
  if (*size < kMemoHeaderSize) return Invalid();
  // A partial block counts as one, so the answer is the same before and after padding: three whole
  // blocks and a part give 5 either way. This lets a link to the next appended block be written
  // before the file is padded.
  uint64_t blocks = (*size - kMemoHeaderSize + kMemoBlockSize - 1) / kMemoBlockSize;
  // Keeps blocks + 1 from wrapping to 0, which would read as the end of a chain.
  if (blocks >= UINT32_MAX) return Invalid();
  return uint32_t(blocks + 1);
}

Status MemoFile::PadToBlockBoundary() {
  auto size = file_->Size();
  if (!size.ok()) return size.status();
  if (*size < kMemoHeaderSize) return Invalid();
  uint64_t partial = (*size - kMemoHeaderSize) % kMemoBlockSize;
  if (partial == 0) return Status::Ok();
  std::vector<uint8_t> zeros(kMemoBlockSize - partial, 0);
  return WriteAt(*size, zeros.data(), zeros.size());
}

void MemoFile::Remember(std::span<const uint8_t> memo) {
  last_.assign(memo.begin(), memo.end());
}

bool MemoFile::Unchanged(std::span<const uint8_t> memo) const {
  // Compares the full memo, trailing blanks included, but not its block number: the remembered
  // memo must be the one that is being rewritten.
  return !last_.empty() && std::equal(memo.begin(), memo.end(), last_.begin(), last_.end());
}

Status MemoFile::Read(uint32_t first_block, std::span<uint8_t> memo) {
  // The text is gathered apart, so that memo stays as it was on failure.
  std::vector<uint8_t>& text = read_text_;
  text.assign(memo.size(), ' ');
  Status s = WalkMemo(first_block, memo.size(), [&](const uint8_t* block, size_t at) {
    uint8_t block_text[kMemoTextPerBlock];
    // Copied first because the block may lie in the kept run, which must stay equal to the file
    // and so cannot be unscrambled in place.
    std::memcpy(block_text, block + kMemoLinkSize, sizeof block_text);
    if (options_.scrambled) Scramble(block_text, sizeof block_text, options_.owner_key);
    // The zeros that end the block read as the blanks text already holds.
    const size_t take = std::min({memo.size() - at, kMemoTextPerBlock,
                                  LengthBeforeZeros(block_text, sizeof block_text)});
    std::copy_n(block_text, take, text.begin() + ptrdiff_t(at));
  });
  if (!s.ok()) return s;
  std::copy(text.begin(), text.end(), memo.begin());
  Remember(memo);
  return Status::Ok();
}

// Writes straight into memo, so a failure can leave it partly filled, unlike Read. The result is
// the end of the text up to its last non-zero byte; the memo is not remembered for Rewrite.
Result<size_t> MemoFile::ReadText(uint32_t first_block, std::span<uint8_t> memo) {
  size_t end = 0;
  Status s = WalkMemo(first_block, memo.size(), [&](const uint8_t* block, size_t at) {
    const size_t room = std::min(memo.size() - at, kMemoTextPerBlock);
    uint8_t* to = memo.data() + at;
    const uint8_t* from = block + kMemoLinkSize;
    if (options_.scrambled) {
      // Copied and unscrambled in one pass, a pair at a time (the block's
      // text is scrambled whole: an odd byte at the end of the room is the
      // low byte's).
      const uint8_t low = uint8_t(options_.owner_key), high = uint8_t(options_.owner_key >> 8);
      size_t i = 0;
      for (; i + 2 <= room; i += 2) {
        to[i] = from[i] ^ low;
        to[i + 1] = from[i + 1] ^ high;
      }
      if (i < room) to[i] = from[i] ^ low;
    } else {
      std::memcpy(to, from, room);
    }
    // The zeros that end the block read as blanks.
    const size_t text = LengthBeforeZeros(to, room);
    std::fill(to + text, to + room, uint8_t(' '));
    // A block of nothing but zeros leaves end alone, yet a later block with text moves it past
    // that gap, which then counts as text.
    if (text != 0) end = at + text;
  });
  if (!s.ok()) return s;
  // The chain may end before the memo does; the part no block reached is still the caller's old
  // content.
  std::fill(memo.begin() + ptrdiff_t(std::min(end, memo.size())), memo.end(), uint8_t(' '));
  return end;
}

// Lends the text as it lies in the buffer, still scrambled if the file is, until the next block
// read or write. An empty optional means that the memo may go on in another block and has to be
// read by a walk. Block 0 is an error here.
Result<std::optional<std::span<const uint8_t>>> MemoFile::StoredText(uint32_t first_block, MemoTextEnd end) {
  auto block = BlockAt(first_block);
  if (!block.ok()) return block.status();
  const size_t room = std::min<size_t>(memo_length(), kMemoTextPerBlock);
  // Read reads the next block too when the link names one and the declared
  // length goes past this block.
  if (GetU32(*block) != 0 && room < memo_length()) return std::optional<std::span<const uint8_t>>();
  const uint8_t* text = *block + kMemoLinkSize;
  if (end == MemoTextEnd::kWithZeros) return std::optional(std::span(text, room));
  return std::optional(std::span(text, LengthBeforeZeros(text, room, options_.scrambled ? options_.owner_key : 0)));
}

// Reads the blocks that a Read of the declared length would read and drops their text, so it fails
// where that would.
Status MemoFile::Check(uint32_t first_block) {
  return WalkMemo(first_block, memo_length(), [](const uint8_t*, size_t) {});
}

// Returns the index of the first memo that fails, or the number of memos when all pass; 0 entries
// are skipped. For 5, 0, 9 with a damaged chain at 9 it returns 2.
size_t MemoFile::CheckEach(std::span<const uint32_t> first_blocks) {
  for (size_t i = 0; i < first_blocks.size(); ++i) {
    if (first_blocks[i] != 0 && !Check(first_blocks[i]).ok()) return i;
  }
  return first_blocks.size();
}

// Free blocks are used in the order of their chain, then blocks are appended. A memo of three
// blocks, with 7 and 4 free in a file of 10, goes to 7, 4 and 11 with links 4, 11 and 0, and the
// free head becomes 0.
Result<uint32_t> MemoFile::WriteNew(std::span<const uint8_t> memo) {
  size_t length = MemoSignificantLength(memo);
  if (length == 0) {
    Remember(memo);
    return uint32_t(0);
  }
  if (Status s = ReadHeaderBeforeWrite(); !s.ok()) return s;
  size_t count = BlocksFor(length);
  std::vector<uint32_t> used;
  bool free_chain_used = false;
  for (size_t i = 0; i < count; ++i) {
    bool last = i + 1 == count;
    uint32_t number;
    uint32_t link;
    if (free_head_ != 0) {
      number = free_head_;
      // A free chain that comes back to a block of this memo is damaged.
      if (std::find(used.begin(), used.end(), number) != used.end()) return Invalid();
      // The free link has to be read before WriteBlock replaces it with the memo's own.
      auto next = ReadLink(number);
      if (!next.ok()) return next.status();
      free_head_ = *next;
      free_chain_used = true;
      if (last || free_head_ != 0) {
        link = last ? 0 : free_head_;
      } else {
        auto append = NextAppendNumber();
        if (!append.ok()) return append.status();
        link = *append;
      }
    } else {
      if (Status s = PadToBlockBoundary(); !s.ok()) return s;
      auto append = NextAppendNumber();
      if (!append.ok()) return append.status();
      number = *append;
      // Once the free chain is used up the remaining blocks are all appended one after another, so
      // the next number is known before that block exists.
      link = last ? 0 : number + 1;
    }
    used.push_back(number);
    if (Status s = WriteBlock(number, link, BlockText(memo, i, length)); !s.ok()) return s;
  }
  if (free_chain_used) {
    if (Status s = WriteHeader(); !s.ok()) return s;
  }
  if (Status s = Commit(); !s.ok()) return s;
  // Remembered only after the commit, so that a failed write is tried again and not taken for
  // unchanged.
  Remember(memo);
  return used.front();
}

Status MemoFile::AppendChain(std::span<const uint8_t> texts) {
  if (Status s = PadToBlockBoundary(); !s.ok()) return s;
  auto first = NextAppendNumber();
  if (!first.ok()) return first.status();
  // The full size is used, so the caller must have trimmed the blanks. The commit is left to the
  // caller as well.
  size_t count = BlocksFor(texts.size());
  for (size_t i = 0; i < count; ++i) {
    uint32_t number = *first + uint32_t(i);
    uint32_t link = i + 1 == count ? 0 : number + 1;
    if (Status s = WriteBlock(number, link, BlockText(texts, i, texts.size())); !s.ok()) return s;
  }
  return Status::Ok();
}

// Overwrites the old chain from its start, then appends or frees the difference. Four blocks over
// the chain 5, 9 in a file of 20 give 5, 9, 21, 22; one block over 5, 9, 12 keeps 5 and frees the
// others. The number returned changes when a memo becomes blank (0) or was blank before.
Result<uint32_t> MemoFile::Rewrite(uint32_t first_block, std::span<const uint8_t> memo) {
  if (Unchanged(memo)) return first_block;
  size_t length = MemoSignificantLength(memo);
  if (length == 0) {
    if (Status s = Free(first_block); !s.ok()) return s;
    Remember(memo);
    return uint32_t(0);
  }
  if (first_block == 0) return WriteNew(memo);
  // The whole chain is read before the first write, as the writes replace its links, and a damaged
  // one is refused while the file is still untouched.
  auto old = Chain(first_block);
  if (!old.ok()) return old.status();
  size_t count = BlocksFor(length);
  size_t in_place = std::min(count, old->size());
  for (size_t i = 0; i < in_place; ++i) {
    uint32_t link = 0;
    if (i + 1 < count) {
      if (i + 1 < old->size()) {
        link = (*old)[i + 1];
      } else {
        // Reached at the last old block of a growing memo. The writes in place do not lengthen the
        // file, so AppendChain below starts at exactly this number.
        auto append = NextAppendNumber();
        if (!append.ok()) return append.status();
        link = *append;
      }
    }
    if (Status s = WriteBlock((*old)[i], link, BlockText(memo, i, length)); !s.ok()) return s;
  }
  if (count > in_place) {
    auto rest = memo.subspan(in_place * kMemoTextPerBlock, length - in_place * kMemoTextPerBlock);
    if (Status s = AppendChain(rest); !s.ok()) return s;
  } else if (old->size() > count) {
    auto rest = std::span<const uint32_t>(*old).subspan(count);
    if (Status s = FreeBlocks(rest); !s.ok()) return s;
  }
  if (Status s = Commit(); !s.ok()) return s;
  Remember(memo);
  return first_block;
}

// Puts the blocks one by one at the head of the free chain, so the last one given is reused first:
// freeing 9 and 12 with head 3 gives 12, 9, 3. Only the links are overwritten. The caller commits.
Status MemoFile::FreeBlocks(std::span<const uint32_t> blocks) {
  if (Status s = ReadHeaderBeforeWrite(); !s.ok()) return s;
  for (uint32_t number : blocks) {
    uint8_t link[kMemoLinkSize];
    PutU32(link, free_head_);
    if (Status s = WriteAt(BlockOffset(number), link, sizeof link); !s.ok()) return s;
    free_head_ = number;
  }
  return WriteHeader();
}

Status MemoFile::Free(uint32_t first_block) {
  if (first_block == 0) return Status::Ok();
  auto chain = Chain(first_block);
  if (!chain.ok()) return chain.status();
  if (Status s = FreeBlocks(*chain); !s.ok()) return s;
  return Commit();
}

// Replaces the free chain by the given blocks in their order: 4, 8 gives head 4, then 8, then the
// end; none gives head 0. REQUIRES: the numbers are distinct, not 0, and in no memo's chain.
Status MemoFile::ResetFreeChain(std::span<const uint32_t> blocks) {
  for (size_t i = 0; i < blocks.size(); ++i) {
    uint8_t link[kMemoLinkSize];
    PutU32(link, i + 1 < blocks.size() ? blocks[i + 1] : 0);
    if (Status s = WriteAt(BlockOffset(blocks[i]), link, sizeof link); !s.ok()) return s;
  }
  // The links are on the disk before the header names the chain.
  if (Status s = file_->Sync(); !s.ok()) return s;
  free_head_ = blocks.empty() ? 0 : blocks.front();
  if (Status s = WriteHeader(); !s.ok()) return s;
  return file_->Sync();
}

// Follows the links to 0 whatever the memo's length, so blocks past the declared length are found
// and can be freed too. First block 0 gives an empty chain.
Result<std::vector<uint32_t>> MemoFile::Chain(uint32_t first_block) {
  std::vector<uint32_t> chain;
  std::unordered_set<uint32_t> seen;
  // Every block is new to the walk, so it ends within the file's blocks.
  for (uint32_t number = first_block; number != 0;) {
    if (!seen.insert(number).second) return Invalid();
    auto link = ReadLink(number);
    if (!link.ok()) return link.status();
    chain.push_back(number);
    number = *link;
  }
  return chain;
}

}  // namespace lenslog
