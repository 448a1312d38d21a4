#include "engine/ops/file_sum.h"

#include <algorithm>
#include <atomic>
#include <span>
#include <system_error>
#include <thread>
#include <vector>

#include "engine/ops/file_scan.h"
#include "engine/ops/sequence.h"
#include "platform/file_mapping.h"
#include "platform/sync_together.h"

namespace lenslog {
namespace {

// How many records a thread sums between two looks at whether to stop.
constexpr uint32_t kStepRecords = 1024;
// How far ahead of the sum a record's lines are fetched: far enough that
// they are there when the sum comes to them (a wait on memory takes as long
// as the sum of a few dozen records).
constexpr uint32_t kFetchAhead = 64;
// Threads beyond a few gain little: they then wait on the memory they
// share.
constexpr unsigned kMostThreads = 4;
// About 5 MB of records: below that a thread costs about what it saves.
constexpr uint32_t kDefaultRangeRecords = 16384;

uint32_t g_range_records = kDefaultRangeRecords;

}  // namespace

uint32_t SumRangeRecords() { return g_range_records; }
void SetSumRangeRecords(uint32_t records) { g_range_records = records != 0 ? records : kDefaultRangeRecords; }

namespace {

// One thread's records, first to last, and what it found there.
struct Range {
  uint32_t first = 0, last = 0;
  int64_t sum = 0;
  uint32_t last_live = 0;  // 0: none
  bool whole = true;       // every record of the range was summed
};

class Summing {
 public:
  Summing(const DataFile& file, std::span<const uint8_t> mapped, DecimalField field)
      : mapped_(mapped),
        record1_(file.RecordPosition(1)),
        stride_(kRecordPrefixSize + file.decl().record_length),
        length_(file.decl().record_length),
        scrambled_(file.scrambles_records()),
        key_(file.owner_key()),
        field_(field) {}

  // Sums the range a step at a time; ends early when another range gave up
  // or when stop (null on the other threads) says so.
  void Sum(Range& range, bool (*stop)()) {
    for (uint64_t n = range.first; n <= range.last;) {
      if (given_up_.load(std::memory_order_relaxed) || (stop != nullptr && stop())) return GiveUp(range);
      const uint32_t step_last = uint32_t(std::min<uint64_t>(n + kStepRecords - 1, range.last));
      for (; n <= step_last; ++n) {
        if (n + kFetchAhead <= range.last) FetchAhead(Stored(uint32_t(n + kFetchAhead)));
        const uint8_t* stored = Stored(uint32_t(n));
        if ((stored[0] & kStatusDeleted) != 0) continue;
        const ScannedRecord record(uint32_t(n), stored + kRecordPrefixSize, length_, scrambled_, key_);
        range.sum += record.Unpack(field_).ToCents();
        range.last_live = uint32_t(n);
      }
    }
  }

  // The range is not summed whole, and the others end at their next step.
  void GiveUp(Range& range) {
    range.whole = false;
    given_up_.store(true, std::memory_order_relaxed);
  }

 private:
  const uint8_t* Stored(uint32_t n) const { return mapped_.data() + record1_ + uint64_t(n - 1) * stride_; }
  // The lines of the status and of the field.
  void FetchAhead(const uint8_t* stored) const {
    __builtin_prefetch(stored);
    __builtin_prefetch(stored + kRecordPrefixSize + field_.offset);
    __builtin_prefetch(stored + kRecordPrefixSize + field_.offset + field_.size - 1);
  }

  const std::span<const uint8_t> mapped_;
  const uint64_t record1_;
  const size_t stride_;
  const uint16_t length_;
  const bool scrambled_;
  const uint16_t key_;
  const DecimalField field_;
  std::atomic<bool> given_up_{false};
};

// Records first to last cut into one range per thread, of about the same
// size: one range where threads would not gain.
std::vector<Range> Ranges(uint32_t first, uint32_t last) {
  const uint64_t records = uint64_t(last) - first + 1;
  const unsigned cores = std::max(1u, std::thread::hardware_concurrency());
  const uint64_t threads = std::clamp<uint64_t>(records / g_range_records, 1, std::min(kMostThreads, cores));
  std::vector<Range> ranges(threads);
  uint64_t n = first;
  for (uint64_t t = 0; t < threads; ++t) {
    ranges[t].first = uint32_t(n);
    n += records / threads + (t < records % threads ? 1 : 0);
    ranges[t].last = uint32_t(n - 1);
  }
  return ranges;
}

}  // namespace

std::optional<int64_t> SumAtOnce(DataFile& file, DecimalField field, bool (*stop)()) {
  if (!FileScan::UsesFileScan(file)) return std::nullopt;
  const int64_t first = FileOrderStart(file, true);
  const uint32_t slots = file.header().slots;
  if (first < 1 || first > int64_t(slots)) return std::nullopt;
  // Each thread makes the page tables of its own range.
  const std::optional<FileMapping> mapping = FileMapping::Of(file.file(), FileMapping::Tables::kAsRead);
  // A record cut short by the end of the file is met by the walk of NEXT.
  const uint64_t end = file.RecordPosition(slots) + kRecordPrefixSize + file.decl().record_length;
  if (!mapping || mapping->bytes().size() < end) return std::nullopt;

  std::vector<Range> ranges = Ranges(uint32_t(first), slots);
  Summing summing(file, mapping->bytes(), field);
  std::vector<std::thread> threads;
  try {
    for (size_t t = 1; t < ranges.size(); ++t) {
      threads.emplace_back([&summing, &range = ranges[t]] {
        BlockSignalsInThisThread();
        summing.Sum(range, nullptr);
      });
    }
  } catch (const std::system_error&) {
    // No thread to be had: the ranges that started end at once.
    summing.GiveUp(ranges[0]);
  }
  summing.Sum(ranges[0], stop);
  for (std::thread& t : threads) t.join();

  int64_t sum = 0;
  uint32_t last_live = 0;
  for (const Range& range : ranges) {
    if (!range.whole) return std::nullopt;
    sum += range.sum;
    last_live = std::max(last_live, range.last_live);
  }
  (void)FileScan::FinishAfter(file, last_live);
  return sum;
}

}  // namespace lenslog
