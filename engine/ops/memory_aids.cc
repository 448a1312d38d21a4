/*
 * Turns the amount a caller asks for into a number of records or key nodes, and sets up or drops
 * the read-ahead, the record cache and the node cache that hold them. The old aid is dropped
 * before the new one is built, so a request that comes to 0 leaves none. MappedReads wraps a
 * file's reads for as long as the object lives.
 */
#include "engine/ops/memory_aids.h"

#include <algorithm>

#include "engine/ops/must.h"
#include "engine/ops/open.h"
#include "platform/halt.h"
#include "platform/mapped_reads.h"

namespace lenslog {
namespace {

constexpr uint64_t kReserve = 5000;
constexpr uint64_t kNodeCost = 526;  // a node and its bookkeeping

uint64_t Fits(uint64_t unit) { return (kAidMemory - kReserve) / unit; }

}  // namespace

uint32_t RecordAidCount(double x, uint16_t record_length, uint32_t slots) {
  if (x <= 0 || record_length == 0) return 0;
  const uint64_t most = Fits(record_length);
  uint64_t count;
  // Up to 1 the amount is a share of what fits, up to 1000 a number of records, and above that a
  // number of bytes: 64000 with records of 128 bytes gives 500. The result never exceeds what fits
  // or the slot count.
  if (x <= 1) {
    count = uint64_t(double(most) * x);
  } else if (x <= 1000) {
    count = uint64_t(x);
  } else {
    count = uint64_t(x / record_length);
  }
  return uint32_t(std::min({count, most, uint64_t(slots)}));
}

uint32_t NodeAidCount(double x, unsigned max_entries) {
  if (x <= 0) return 0;
  const uint64_t most = Fits(kNodeCost);
  uint64_t count = 0;
  if (x <= 1) {
    count = uint64_t(double(most) * x);
  } else if (x < 1000) {
    uint64_t level = 1;
    // Adds up full levels below the root: 3 with 40 entries a node gives 40 + 1600 = 1640.
    // Stopping at most keeps the product from growing without bound.
    for (int i = 1; i < int(x) && count < most; ++i) {
      level *= std::max(max_entries, 1u);
      count += level;
    }
  } else {
    count = uint64_t(x / 512);
  }
  return uint32_t(std::min(count, most));
}

void Buffer(DataFile& f, double x) {
  Must(OpenIfClosed(f), "ERROR IN BUFFER");
  if (x <= 0 || f.header().slots == 0) return;
  f.SetReadAhead(nullptr);
  uint32_t count = RecordAidCount(x, f.header().record_length, f.header().slots);
  if (count != 0) f.SetReadAhead(std::make_unique<RecordBlock>(count, f.header().record_length));
  if (MemoFile* memo = f.memo()) memo->KeepBlocks(f.read_ahead() != nullptr);
}

void Cache(DataFile& f, double x) {
  Must(OpenIfClosed(f), "ERROR IN CACHE");
  if (x <= 0 || f.header().slots == 0) return;
  f.SetRecordCache(nullptr);
  uint32_t count = RecordAidCount(x, f.header().record_length, f.header().slots);
  if (count == 0) return;
  auto cache = std::make_unique<RecordBlock>(count, f.header().record_length);
  // The cache is handed to the file only after it was filled, so a failed read leaves the file
  // without one.
  if (Status s = cache->Fill(f.file(), f.header().record1_offset, 1); !s.ok()) Must(f.FailedIo(s));
  f.SetRecordCache(std::move(cache));
}

void CacheKey(DataFile& f, size_t key, double x) {
  Must(OpenIfClosed(f), "ERROR IN CACHE");
  if (key >= f.key_count()) Halt("ERROR IN CACHE", ErrorCode::kInvalidRecordDeclaration);
  KeyFile& k = f.key(key);
  k.ReleaseCache();
  const KeyHeader& h = k.header();
  if (h.nodes < 2 || h.depth < 2) return;
  // The nodes of a key grown by insertions lie all over its file: read
  // from a mapping, each costs a copy rather than a system call.
  k.WrapFile(WithMappedReads);
  const Status cached = k.Cache(NodeAidCount(x, k.max_entries()));
  // Undone before Must looks at the result, as a halt there would leave the key file reading
  // through the mapping.
  k.WrapFile(WithoutMappedReads);
  Must(cached, "ERROR IN CACHE");
}

MappedReads::MappedReads(DataFile& file) : file_(file), mapped_(file.is_open()) {
  if (mapped_) file_.WrapFiles(WithMappedReads);
}

MappedReads::~MappedReads() {
  // Acts only if the file was open at construction and is still open now.
  if (mapped_ && file_.is_open()) file_.WrapFiles(WithoutMappedReads);
}

void Release(DataFile& f) {
  // Drops one aid per call, the read-ahead first; a file with both needs a second call to lose its
  // record cache.
  if (f.read_ahead() != nullptr) {
    f.SetReadAhead(nullptr);
    if (MemoFile* memo = f.memo()) memo->KeepBlocks(false);
  } else {
    f.SetRecordCache(nullptr);
  }
}

void ReleaseKey(DataFile& f, size_t key) {
  if (key < f.key_count()) f.key(key).ReleaseCache();
}

}  // namespace lenslog
