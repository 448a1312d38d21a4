/*
 * Sets and clears the pending marker in the data file's header and repairs a file found with it.
 * RepairInterrupted either rolls a bulk add back to its old sizes or reads the slot prefixes once
 * into memory and derives live ends, deleted chain and memo free chain from them. The header is
 * changed in memory along the way and written last, so a repair that is itself interrupted finds
 * the marker again and starts over.
 */
#include "engine/ops/recovery.h"

#include <algorithm>
#include <unordered_set>
#include <vector>

#include "base/endian.h"
#include "engine/format/datafile.h"
#include "engine/format/file_names.h"
#include "engine/ops/memo_check.h"
#include "engine/ops/must.h"
#include "platform/clock.h"

namespace lenslog {
namespace {

constexpr uint32_t kPrefixesPerRead = 4096;

struct Slot {
  uint8_t status = 0;
  uint32_t link = 0;  // first memo block, or the next deleted record
};

bool Deleted(const Slot& s) { return (s.status & kStatusDeleted) != 0; }

// The prefixes of the slots the file holds whole, [0] unused; the header's
// slot count is cut to them.
Result<std::vector<Slot>> ReadSlots(File& data, DataHeader& h) {
  auto size = data.Size();
  if (!size.ok()) return size.status();
  // The division drops a record cut short at the end: with the first record at 200, length 100 and
  // size 1250, 10 are whole, so a count of 12 becomes 10. A file shorter than the offset gives 0
  // instead of wrapping below zero. Whole records past the header's count stay outside it.
  const uint64_t whole = *size < h.record1_offset ? 0 : (*size - h.record1_offset) / h.record_length;
  h.slots = uint32_t(std::min<uint64_t>(whole, h.slots));
  std::vector<Slot> slots(size_t(h.slots) + 1);
  std::vector<uint8_t> bytes;
  for (uint32_t first = 1; first <= h.slots; first += kPrefixesPerRead) {
    const uint32_t count = std::min(kPrefixesPerRead, h.slots - first + 1);
    bytes.resize(size_t(count) * h.record_length);
    const uint64_t at = h.record1_offset + uint64_t(first - 1) * h.record_length;
    auto got = data.Read(at, bytes.data(), bytes.size());
    if (!got.ok()) return got.status();
    for (uint32_t i = 0; i < count; ++i) {
      const uint8_t* p = bytes.data() + size_t(i) * h.record_length;
      slots[first + i] = {p[0], GetU32(p + 1)};
    }
  }
  return slots;
}

void FindLiveEnds(const std::vector<Slot>& slots, DataHeader& h) {
  h.first_live = h.last_live = 0;
  for (uint32_t n = 1; n < slots.size(); ++n) {
    if (Deleted(slots[n])) continue;
    if (h.first_live == 0) h.first_live = n;
    h.last_live = n;
  }
}

// True when the chain from the head passes exactly the deleted slots.
bool ChainSound(const std::vector<Slot>& slots, const DataHeader& h, size_t deleted) {
  std::unordered_set<uint32_t> passed;
  for (uint32_t n = h.chain_head; n != 0; n = slots[n].link) {
    // The range test must come first, as it guards the slot access here and in the loop step. A
    // failed insertion means a loop: 5 to 2 to 5 stops at the second 5. Deleted slots the chain
    // misses show up in the final count.
    if (n >= slots.size() || !Deleted(slots[n]) || !passed.insert(n).second) return false;
  }
  return passed.size() == deleted;
}

// Lays the deleted chain again through every deleted slot, lowest first.
Status RelinkDeleted(File& data, std::vector<Slot>& slots, DataHeader& h) {
  uint32_t next = 0;
  // Going down from the highest slot, next is the deleted slot just above. With 2, 5 and 9
  // deleted, 9 links to 0, 5 to 9 and 2 to 5, and the head is 2. Only links that differ are
  // written.
  for (uint32_t n = uint32_t(slots.size()) - 1; n >= 1; --n) {
    if (!Deleted(slots[n])) continue;
    if (slots[n].link != next) {
      uint8_t link[4];
      PutU32(link, next);
      const uint64_t at = h.record1_offset + uint64_t(n - 1) * h.record_length + 1;
      if (Status s = data.Write(at, link, sizeof link); !s.ok()) return s;
      slots[n].link = next;
    }
    next = n;
  }
  h.chain_head = next;
  return Status::Ok();
}

Status RepairRecords(File& data, DataHeader& h, std::vector<Slot>& slots) {
  FindLiveEnds(slots, h);
  const size_t deleted = size_t(std::count_if(slots.begin() + 1, slots.end(), Deleted));
  if (!ChainSound(slots, h, deleted)) {
    if (Status s = RelinkDeleted(data, slots, h); !s.ok()) return s;
  }
  h.deleted = uint32_t(deleted);
  return data.Sync();
}

// The blocks of a live record's chain, up to its first fault.
void ClaimChain(MemoFile& memo, uint32_t first, size_t most, std::unordered_set<uint32_t>& used) {
  uint32_t block = first;
  // A block already in used ends the walk, whether the chain loops or runs into another record's
  // chain. A block is claimed before its link is read, so one that cannot be read is still kept
  // off the free chain.
  for (size_t i = 0; i < most && block != 0 && used.insert(block).second; ++i) {
    auto link = memo.ReadLink(block);
    if (!link.ok()) return;
    block = *link;
  }
}

Status RepairMemo(MemoFile& memo, const std::vector<Slot>& slots) {
  std::vector<MemoRef> refs;
  for (uint32_t n = 1; n < slots.size(); ++n) {
    if (!Deleted(slots[n]) && slots[n].link != 0) refs.push_back({n, slots[n].link});
  }
  if (CheckMemoChains(memo, refs).empty()) return Status::Ok();
  // The most blocks one memo can fill, rounded up: a memo one byte longer than two blocks' text
  // needs three.
  const size_t most = (memo.memo_length() + kMemoTextPerBlock - 1) / kMemoTextPerBlock;
  std::unordered_set<uint32_t> used;
  for (const MemoRef& ref : refs) ClaimChain(memo, ref.first_block, most, used);
  auto blocks = memo.BlockCount();
  if (!blocks.ok()) return blocks.status();
  std::vector<uint32_t> free;
  for (uint32_t b = 1; b <= *blocks; ++b) {
    if (used.count(b) == 0) free.push_back(b);
  }
  return memo.ResetFreeChain(free);
}

}  // namespace

Status DeleteKeyFiles(FileSystem& fs, const std::string& data_path, size_t key_count) {
  for (size_t k = 1; k <= key_count; ++k) {
    const std::string key_path = fs.Resolve(KeyFilePath(data_path, int(k)));
    // A missing file is no error, so a repair stopped halfway through the deletions can run again.
    if (!fs.Exists(key_path)) continue;
    if (Status s = fs.Delete(key_path); !s.ok()) return s;
  }
  return fs.SyncDir(DirName(data_path));
}

namespace {

Status WriteHeaderAsIs(File& data, const DataHeader& h, uint16_t owner_key) {
  auto bytes = h.Encode(owner_key);
  if (Status s = data.Write(0, bytes.data(), bytes.size()); !s.ok()) return s;
  return data.Sync();
}

Status WriteClearedHeader(File& data, DataHeader& h, uint16_t owner_key, Clock& clock) {
  ClearPending(h);
  StampHeader(h, clock.Now());
  return WriteHeaderAsIs(data, h, owner_key);
}

}  // namespace

bool ChangePending(const DataHeader& h) { return (h.attributes & kAttrTransaction) != 0 || h.transaction != 0; }

bool BulkAddPending(const DataHeader& h) {
  return (h.attributes & kAttrTransaction) != 0 && (h.transaction & kBulkAddState) != 0;
}

void MarkBulkAdd(DataHeader& h, uint32_t memo_blocks) {
  h.attributes |= kAttrTransaction;
  // Both values share one word: 12 blocks give 0x8000000C, and the rollback masks the top bit off
  // to get 12 back.
  h.transaction = kBulkAddState | memo_blocks;
}

void MarkPending(DataHeader& h, Change change) {
  h.attributes |= kAttrTransaction;
  // Replaces the whole state, so a bulk add's bit and block count are gone and a later repair
  // keeps its records.
  h.transaction = uint32_t(change);
}

void ClearPending(DataHeader& h) {
  h.attributes &= uint16_t(~kAttrTransaction);
  h.transaction = 0;
}

void BeginChange(DataFile& f, Change change) {
  MarkPending(f.header(), change);
  Must(f.WriteHeader());
  Must(f.Commit());
}

void EndChange(DataFile& f) {
  ClearPending(f.header());
  Must(f.WriteHeader());
}

Status RollBackBulkAdd(File& data, DataHeader& h, MemoFile* memo, uint16_t owner_key, Clock& clock,
                       const DataHeader* before) {
  // The cuts use only sizes from the marked header, so repeating them after an interruption does
  // no harm. With the first record at 200, 100 slots and length 50, the data file is cut to 5200
  // bytes. Both files are committed before the header loses the marker, without which the old
  // sizes could not be trusted.
  if (Status s = data.Truncate(h.record1_offset + uint64_t(h.slots) * h.record_length); !s.ok()) return s;
  if (Status s = data.Sync(); !s.ok()) return s;
  if (memo != nullptr) {
    const uint64_t blocks = h.transaction & ~kBulkAddState;
    if (Status s = memo->file().Truncate(kMemoHeaderSize + blocks * kMemoBlockSize); !s.ok()) return s;
    if (Status s = memo->file().Sync(); !s.ok()) return s;
  }
  if (before == nullptr) return WriteClearedHeader(data, h, owner_key, clock);
  h = *before;
  return WriteHeaderAsIs(data, h, owner_key);
}

Status RepairInterrupted(FileSystem& fs, Clock& clock, File& data, DataHeader& h, MemoFile* memo,
                         const std::string& data_path, size_t key_count, uint16_t owner_key) {
  // Must be decided first: the general repair would delete key files that still match the records
  // from before the bulk add.
  if (BulkAddPending(h)) return RollBackBulkAdd(data, h, memo, owner_key, clock);
  auto slots = ReadSlots(data, h);
  if (!slots.ok()) return slots.status();
  if (Status s = RepairRecords(data, h, *slots); !s.ok()) return s;
  if (memo != nullptr) {
    if (Status s = RepairMemo(*memo, *slots); !s.ok()) return s;
  }
  // Missing key files are rebuilt; the marker goes only once they are gone.
  if (Status s = DeleteKeyFiles(fs, data_path, key_count); !s.ok()) return s;
  return WriteClearedHeader(data, h, owner_key, clock);
}

}  // namespace lenslog
