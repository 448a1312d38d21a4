// The memo file: the memo texts of a data file, beside it with the extension
// ".MEM". A memo is a fixed-size buffer in memory (the declared memo length)
// but on disk only its significant text is kept, in a chain of 256-byte
// blocks, so empty and short memos cost little.
//
// File layout (all numbers little-endian):
//
//   OFFSET               SIZE  MEANING
//   0                    2     signature "M3" (0x4D 0x33)
//   2                    4     head of the free-block chain, 0 = none
//   6 + (n - 1) * 256    256   block n, n >= 1
//
// Block layout:
//
//   OFFSET  SIZE  MEANING
//   0       4     link: number of the next block of the same chain, 0 = last
//   4       252   text; in the last block of a memo the bytes after the text
//                 are 0
//
// Free blocks are chained through the same link. A record names its memo by
// the number of the first block (the 4-byte field of its record prefix), 0
// when it has none. The significant length of a memo runs up to its last
// byte that is not a blank; trailing blanks are never stored and a memo of
// blanks only is no memo at all (pointer 0). A memo of L significant bytes
// takes ceil(L / 252) blocks. When the data file scrambles its records, the
// 252 text bytes of every block are scrambled with the owner key; links and
// the header never are.
//
// Failures come back as a Status: 60 "INVALID MEMO FILE" for a short header,
// a wrong signature, a block that cannot be read whole or a chain that runs
// past the file or into itself; the files layer's DOS error for a failed
// write or commit. The caller halts with the memo file's path.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "base/status.h"
#include "platform/files.h"

namespace lenslog {

inline constexpr uint64_t kMemoHeaderSize = 6;
inline constexpr uint64_t kMemoBlockSize = 256;
inline constexpr uint64_t kMemoLinkSize = 4;
inline constexpr size_t kMemoTextPerBlock = 252;

struct MemoOptions {
  uint16_t memo_length = 0;  // the declared memo length (255 for ITM:NOTES)
  bool scrambled = false;    // the data file has the attribute 0x04
  uint16_t owner_key = 0;    // used when scrambled
};

// The memo control block of one open memo file.
class MemoFile {
  struct PassKey {};

 public:
  // Use Create() or Open().
  MemoFile(PassKey, std::unique_ptr<File> file, const MemoOptions& options);

  // Writes the 6-byte header of an empty memo file ("M3", free head 0) into
  // a newly created file and commits it.
  // REQUIRES: file was created empty and is writable; options.memo_length > 0.
  static Result<std::unique_ptr<MemoFile>> Create(std::unique_ptr<File> file,
                                                  const MemoOptions& options);

  // Reads and checks the header of an opened memo file: a header shorter
  // than 6 bytes or a signature other than "M3" gives 60. (Opening the File
  // is the caller's: "file not found" there becomes 73.)
  // REQUIRES: options.memo_length > 0.
  static Result<std::unique_ptr<MemoFile>> Open(std::unique_ptr<File> file,
                                                const MemoOptions& options);

  // Fills memo with the memo that starts at first_block (blanks for 0) and
  // remembers it for Unchanged; the zero bytes that end a block's text read as
  // blanks. Only the blocks the declared length needs are read,
  // so a damaged chain cannot make it loop. memo is left as it was on
  // failure. Pass 0 for a deleted record.
  // REQUIRES: memo.size() == memo_length().
  Status Read(uint32_t first_block, std::span<uint8_t> memo);

  // Fills memo as Read does, reading the same blocks the same way, but
  // straight into memo, remembering nothing: for a walk that looks at the
  // text of every memo. Returns where the text ends (the bytes from there on
  // are blanks). On failure memo holds part of the text.
  // REQUIRES: memo.size() == memo_length().
  Result<size_t> ReadText(uint32_t first_block, std::span<uint8_t> memo);

  // The text of the memo that starts at first_block as the file stores it
  // (scrambled when the records are), up to the zeros that end it, read in
  // place when the memo lies in that one block: for a walk that looks at
  // every memo's text without copying it. Nothing when the memo goes on in
  // a second block (ReadText gathers those). With kWithZeros, the block's
  // whole text room, the zeros after the text included, for a walk that does
  // not need to know where the text ends. Valid until the next read or write
  // of the file. Fails as Read would on that block.
  // REQUIRES: first_block != 0.
  enum class MemoTextEnd { kBeforeZeros, kWithZeros };
  Result<std::optional<std::span<const uint8_t>>> StoredText(uint32_t first_block,
                                                             MemoTextEnd end = MemoTextEnd::kBeforeZeros);

  // Fails exactly when Read(first_block, ...) would, reading the same
  // blocks the same way, but takes no text and remembers nothing: for a walk
  // that needs the memo of a record only when it stops there.
  Status Check(uint32_t first_block);
  // Check for each of first_blocks in turn (0: no memo), stopping at the
  // first that fails; returns how many passed.
  size_t CheckEach(std::span<const uint32_t> first_blocks);

  // Stores memo as a new memo, reusing free blocks first, and returns its
  // first block number (0 for a memo of blanks only, which writes nothing).
  // Remembers it for Unchanged. Commits.
  // REQUIRES: memo.size() == memo_length().
  Result<uint32_t> WriteNew(std::span<const uint8_t> memo);

  // Replaces the memo that starts at first_block (0: none) with memo and
  // returns the record's new first block number. Nothing is written when
  // memo equals the buffer last read or written. The old chain is
  // overwritten in place; a shorter memo frees the blocks it no longer
  // needs, a longer one appends blocks at the end of the file. Commits.
  // Not for a deleted record.
  // REQUIRES: memo.size() == memo_length().
  Result<uint32_t> Rewrite(uint32_t first_block, std::span<const uint8_t> memo);

  // Puts the chain that starts at first_block on the free chain, last block
  // first (the chain ends up reversed). The record's pointer then becomes 0
  // (the caller's). Nothing is written when the chain is damaged. Commits.
  Status Free(uint32_t first_block);

  // True when memo equals the buffer last read or written (Rewrite writes
  // nothing then).
  bool Unchanged(std::span<const uint8_t> memo) const;

  // Makes blocks, in their order, the whole free chain (a free chain a crash
  // left damaged is laid again from the blocks no record uses). Commits.
  Status ResetFreeChain(std::span<const uint32_t> blocks);

  // The blocks of the chain that starts at first_block, in chain order
  // (empty for 0). Fails with 60 when a block lies outside the file or the
  // chain comes back to a block it already passed.
  Result<std::vector<uint32_t>> Chain(uint32_t first_block);

  // Whole blocks the file holds (a partial block at the end is not one).
  Result<uint32_t> BlockCount();

  // The link of block number; 60 for 0 or a block that is not whole in the
  // file.
  Result<uint32_t> ReadLink(uint32_t number);

  // Every write commits the file to disk before it returns, unless this is
  // turned off for a file that is committed once at the end (PACK's work
  // file).
  void set_commit_after_write(bool on) { commit_after_write_ = on; }

  // Every write that needs the free chain reads the header from the file
  // first, unless this is turned off for a file that this object alone
  // writes (PACK's work file): its header in memory is then the file's.
  void set_header_read_before_write(bool on) { header_read_before_write_ = on; }

  // While on, BlockAt takes blocks from a run of consecutive blocks read
  // at once (64 KB), so that a walk over the records in file order reads the
  // memo file in large reads rather than a read per block. Every write
  // through this object drops the run, so what is read never changes.
  void KeepBlocks(bool on);

  // For appending many memos in large writes (a bulk add): pads the file
  // with zeros to a whole block and returns its number of blocks, after
  // which the next appended block is numbered. Commits nothing.
  Result<uint32_t> PadForAppend();
  // Adds to out the blocks of memo as a new chain numbered from `first` on,
  // as they are stored (links; text scrambled when the file scrambles), and
  // returns their number (0 for a memo of blanks only, which takes none).
  // REQUIRES: memo.size() == memo_length().
  size_t EncodeAppended(std::span<const uint8_t> memo, uint32_t first, std::vector<uint8_t>& out) const;

  uint32_t free_head() const { return free_head_; }
  uint16_t memo_length() const { return options_.memo_length; }
  const std::string& path() const { return file_->path(); }
  File& file() { return *file_; }
  // Replaces the File by what `wrap` makes of it (see DataFile::WrapFiles).
  void WrapFile(const std::function<std::unique_ptr<File>(std::unique_ptr<File>)>& wrap) { file_ = wrap(std::move(file_)); }

 private:
  using Block = std::vector<uint8_t>;  // kMemoBlockSize bytes

  Status ReadHeader();
  Status ReadHeaderBeforeWrite() { return header_read_before_write_ ? ReadHeader() : Status::Ok(); }
  Status WriteHeader();
  void EncodeBlock(uint32_t link, std::span<const uint8_t> text, uint8_t* block) const;
  // The kMemoBlockSize bytes of block number, from the kept run or read
  // into read_block_; valid until the next read or write of the file.
  Result<const uint8_t*> BlockAt(uint32_t number);
  // Block number in the kept run, filling the run from it when it is not
  // there; nullptr when blocks are not kept or the run cannot hold it.
  const uint8_t* KeptBlock(uint32_t number);
  const uint8_t* KeepRunFrom(uint32_t number);
  // Calls take(block, at) for each block of the memo of `length` bytes
  // that starts at first_block, `at` being where the block's text starts in
  // the memo (below length); at most the blocks the length needs, whatever
  // the links say.
  template <typename Take>
  Status WalkMemo(uint32_t first_block, size_t length, Take take);
  void DropKept();
  // Every write of the file goes through here.
  Status WriteAt(uint64_t offset, const uint8_t* bytes, size_t size);
  Status WriteBlock(uint32_t number, uint32_t link, std::span<const uint8_t> text);
  // The number the next block appended at the end of the file gets
  // (a partial block at the end is padded over first).
  Result<uint32_t> NextAppendNumber();
  Status PadToBlockBoundary();
  Status AppendChain(std::span<const uint8_t> text);
  Status FreeBlocks(std::span<const uint32_t> blocks);
  void Remember(std::span<const uint8_t> memo);
  Status Commit() {
    return commit_after_write_ ? file_->Sync() : Status::Ok();
  }

  std::unique_ptr<File> file_;
  MemoOptions options_;
  uint32_t free_head_ = 0;
  bool commit_after_write_ = true;
  bool header_read_before_write_ = true;
  // The buffer as last read or written. A read pays only this copy: the
  // change test compares the bytes when a rewrite asks, and equal bytes
  // settle it (a checksum could only add a second, weaker test).
  std::vector<uint8_t> last_;
  // Read's room for the text and a block, kept to spare an allocation a read.
  std::vector<uint8_t> read_text_;
  Block read_block_ = Block(kMemoBlockSize);
  // The kept run: blocks kept_first_ .. kept_first_ + kept_count_ - 1.
  static constexpr uint32_t kKeptBlocks = 256;
  bool keep_blocks_ = false;
  uint32_t kept_first_ = 0;
  uint32_t kept_count_ = 0;
  std::vector<uint8_t> kept_;
};

// The significant length of a memo: up to and including its last byte that
// is not a blank.
size_t MemoSignificantLength(std::span<const uint8_t> memo);

}  // namespace lenslog
