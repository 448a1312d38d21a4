#include "engine/ops/file_sum.h"

#include <algorithm>
#include <atomic>
#include <memory>
#include <thread>
#include <vector>

#include "engine/ops/file_scan.h"
#include "engine/ops/sequence.h"
#include "platform/file_mapping.h"
#include "platform/helper_threads.h"

namespace lenslog {
namespace {

// What a thread takes at a time (about 350 KB of records), and so how
// often the calling thread asks whether to stop.
constexpr uint32_t kDefaultBlockRecords = 1024;
// How far ahead of the sum a record's lines are fetched: far enough that
// they are there when the sum comes to them (a wait on memory takes as long
// as the sum of a few dozen records).
constexpr uint32_t kFetchAhead = 64;
// Helpers beyond a few gain little: they then wait on the memory they
// share.
constexpr uint32_t kMostHelpers = 3;
// A helper thread (platform/helper_threads.h) for every so many blocks
// (about 3 MB of records): one that does fewer costs about what it saves.
constexpr uint32_t kBlocksPerHelper = 8;

uint32_t g_block_records = kDefaultBlockRecords;

// What the threads of one sum share. The records are cut into blocks that
// each thread takes one at a time, as it comes to them: a helper that
// starts late takes fewer, so that the sum never waits for a thread to
// start. A helper holds this too, so that one starting after the sum is
// done finds no block left and ends, touching nothing else.
struct Blocks {
  // The records, as mapped.
  const uint8_t* record1 = nullptr;
  size_t stride = 0;
  uint16_t length = 0;
  bool scrambled = false;
  uint16_t key = 0;
  DecimalField field{};
  // Records first to last, in blocks of block_records.
  uint32_t first = 0, last = 0, block_records = 0, count = 0;
  std::atomic<uint32_t> next{0};  // the next block to take
  std::atomic<uint32_t> done{0};  // the blocks taken and finished, summed or not
  std::atomic<bool> given_up{false};
  // By block, written by the thread that took it before it counts it done.
  std::vector<int64_t> sums;
  std::vector<uint32_t> last_live;  // 0: none

  const uint8_t* Stored(uint32_t n) const { return record1 + uint64_t(n - 1) * stride; }

  void Sum(uint32_t block) {
    const uint64_t from = first + uint64_t(block) * block_records;
    const uint64_t to = std::min<uint64_t>(last, from + block_records - 1);
    int64_t sum = 0;
    uint32_t live = 0;
    for (uint64_t n = from; n <= to; ++n) {
      if (n + kFetchAhead <= last) FetchAhead(Stored(uint32_t(n + kFetchAhead)));
      const uint8_t* stored = Stored(uint32_t(n));
      if ((stored[0] & kStatusDeleted) != 0) continue;
      sum += ScannedRecord(uint32_t(n), stored + kRecordPrefixSize, length, scrambled, key).Unpack(field).ToCents();
      live = uint32_t(n);
    }
    sums[block] = sum;
    last_live[block] = live;
  }
  // The lines of the status and of the field.
  void FetchAhead(const uint8_t* stored) const {
    __builtin_prefetch(stored);
    __builtin_prefetch(stored + kRecordPrefixSize + field.offset);
    __builtin_prefetch(stored + kRecordPrefixSize + field.offset + field.size - 1);
  }

  // Takes blocks until none is left; `stop` (the calling thread's only) is
  // asked before each. Once given up, the blocks left are taken unsummed.
  void Take(bool (*stop)()) {
    for (uint32_t block; (block = next.fetch_add(1, std::memory_order_relaxed)) < count;) {
      if (stop != nullptr && !given_up.load(std::memory_order_relaxed) && stop()) {
        given_up.store(true, std::memory_order_relaxed);
      }
      if (!given_up.load(std::memory_order_relaxed)) Sum(block);
      if (done.fetch_add(1, std::memory_order_release) + 1 == count) done.notify_all();
    }
  }
  // Returns once every block is done: no thread reads the records after.
  void AwaitAll() {
    for (uint32_t d; (d = done.load(std::memory_order_acquire)) < count;) done.wait(d, std::memory_order_acquire);
  }
};

// Without a helper to be had, this thread does it all.
void StartHelpers(const std::shared_ptr<Blocks>& blocks) {
  const unsigned cores = std::max(1u, std::thread::hardware_concurrency());
  const uint32_t helpers = std::min({kMostHelpers, cores - 1, blocks->count / kBlocksPerHelper});
  if (helpers != 0) (void)HandToHelpers([blocks] { blocks->Take(nullptr); }, helpers);
}

}  // namespace

void SetSumBlockRecords(uint32_t records) { g_block_records = records != 0 ? records : kDefaultBlockRecords; }

std::optional<int64_t> SumAtOnce(DataFile& file, DecimalField field, bool (*stop)(),
                                 const std::function<void()>& meanwhile) {
  const auto without_sum = [&meanwhile]() -> std::optional<int64_t> {
    if (meanwhile) meanwhile();
    return std::nullopt;
  };
  if (!FileScan::UsesFileScan(file)) return without_sum();
  const int64_t first = FileOrderStart(file, true);
  const uint32_t slots = file.header().slots;
  if (first < 1 || first > int64_t(slots)) return without_sum();
  // Each thread makes the page tables of the blocks it takes.
  const std::optional<FileMapping> mapping = FileMapping::Of(file.file(), FileMapping::Tables::kAsRead);
  // A record cut short by the end of the file is met by the walk of NEXT.
  const uint64_t end = file.RecordPosition(slots) + kRecordPrefixSize + file.decl().record_length;
  if (!mapping || mapping->bytes().size() < end) return without_sum();

  auto blocks = std::make_shared<Blocks>();
  blocks->record1 = mapping->bytes().data() + file.RecordPosition(1);
  blocks->stride = kRecordPrefixSize + file.decl().record_length;
  blocks->length = file.decl().record_length;
  blocks->scrambled = file.scrambles_records();
  blocks->key = file.owner_key();
  blocks->field = field;
  blocks->first = uint32_t(first);
  blocks->last = slots;
  blocks->block_records = g_block_records;
  blocks->count = uint32_t((uint64_t(slots) - uint64_t(first)) / g_block_records + 1);
  blocks->sums.resize(blocks->count);
  blocks->last_live.resize(blocks->count);
  StartHelpers(blocks);
  {
    // Should `meanwhile` leave by an exception (a test's halt), the blocks
    // are still done before the mapping goes.
    struct Settle {
      Blocks& blocks;
      ~Settle() {
        blocks.Take(nullptr);
        blocks.AwaitAll();
      }
    } settle{*blocks};
    if (meanwhile) meanwhile();
    // The helpers may have taken every block meanwhile: a break pending by
    // now is seen all the same.
    if (stop != nullptr && stop()) blocks->given_up.store(true, std::memory_order_relaxed);
    blocks->Take(stop);
  }
  if (blocks->given_up.load(std::memory_order_relaxed)) return std::nullopt;

  int64_t sum = 0;
  uint32_t last_live = 0;
  for (uint32_t b = 0; b < blocks->count; ++b) {
    sum += blocks->sums[b];
    last_live = std::max(last_live, blocks->last_live[b]);
  }
  (void)FileScan::FinishAfter(file, last_live);
  return sum;
}

}  // namespace lenslog
