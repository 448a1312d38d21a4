#include "platform/append_buffer.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <random>
#include <vector>

#include "platform/fault_files.h"

namespace lenslog {
namespace {

std::vector<uint8_t> Contents(File& f) {
  std::vector<uint8_t> bytes(size_t(*f.Size()));
  EXPECT_EQ(*f.Read(0, bytes.data(), bytes.size()), bytes.size());
  return bytes;
}

// Appends, overwrites inside and across the gathered bytes, reads and
// truncations leave the same file as writing straight through.
TEST(AppendBufferTest, ReadsAndEndsAsTheFileWrittenStraightThrough) {
  auto fs = NewMemFileSystem();
  auto plain = std::move(*fs->Create("/P"));
  auto buffered = NewAppendBufferedFile(std::move(*fs->Create("/B")), 64);
  std::mt19937 random(7);
  for (int step = 0; step < 2000; ++step) {
    const uint64_t size = *plain->Size();
    ASSERT_EQ(*buffered->Size(), size) << step;
    const size_t n = random() % 40;
    std::vector<uint8_t> bytes(n, uint8_t(step));
    switch (random() % 8) {
      case 0: {  // a write anywhere, past the end included
        const uint64_t at = random() % (size + 10);
        ASSERT_TRUE(plain->Write(at, bytes.data(), n).ok());
        ASSERT_TRUE(buffered->Write(at, bytes.data(), n).ok());
        break;
      }
      case 1: {
        const uint64_t at = size ? random() % size : 0;
        std::vector<uint8_t> a(n), b(n);
        ASSERT_EQ(*buffered->Read(at, b.data(), n), *plain->Read(at, a.data(), n));
        ASSERT_EQ(a, b) << step;
        break;
      }
      case 2:
        if (random() % 10 == 0) {
          const uint64_t to = size ? random() % size : 0;
          ASSERT_TRUE(plain->Truncate(to).ok());
          ASSERT_TRUE(buffered->Truncate(to).ok());
        }
        break;
      default:  // mostly appends
        ASSERT_TRUE(plain->Write(size, bytes.data(), n).ok());
        ASSERT_TRUE(buffered->Write(size, bytes.data(), n).ok());
    }
  }
  const Status synced = buffered->Sync();
  ASSERT_TRUE(synced.ok()) << synced.code();
  buffered.reset();
  auto beneath = fs->Open("/B", OpenMode::kReadOnly);
  ASSERT_TRUE(beneath.ok()) << beneath.status().code();
  EXPECT_EQ(Contents(**beneath), Contents(*plain));
}

// A write that fails when the gathered bytes go out is reported by the
// call that sent them: the filling write or the sync.
TEST(AppendBufferTest, FailedWriteOutIsReported) {
  for (const bool by_sync : {false, true}) {
    FaultFileSystem fs;
    auto f = NewAppendBufferedFile(std::move(*fs.Create("/B")), 16);
    const std::vector<uint8_t> bytes(by_sync ? 8 : 16, 1);
    fs.FailAt(FaultOp::kWrite, 1, ENOSPC, true);
    const Status s = by_sync ? (f->Write(0, bytes.data(), bytes.size()).ok() ? f->Sync() : Status::Ok())
                             : f->Write(0, bytes.data(), bytes.size());
    EXPECT_FALSE(s.ok()) << by_sync;
  }
}

}  // namespace
}  // namespace lenslog
