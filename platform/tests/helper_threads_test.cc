#include "platform/helper_threads.h"

#include <gtest/gtest.h>

#include <atomic>
#include <memory>
#include <mutex>
#include <set>
#include <thread>

namespace lenslog {
namespace {

// Each copy runs once, on a helper of its own while the others are busy,
// and the caller does not wait for them.
TEST(HelperThreads, EachCopyRunsOnceOnAThreadOfItsOwn) {
  struct Seen {
    std::atomic<unsigned> runs{0};
    std::atomic<bool> release{false};
    std::mutex mutex;
    std::set<std::thread::id> threads;
  };
  auto seen = std::make_shared<Seen>();
  ASSERT_TRUE(HandToHelpers(
      [seen] {
        {
          std::lock_guard lock(seen->mutex);
          seen->threads.insert(std::this_thread::get_id());
        }
        seen->runs.fetch_add(1);
        seen->runs.notify_all();
        while (!seen->release.load()) std::this_thread::yield();  // busy until every copy has started
      },
      3));
  for (unsigned r; (r = seen->runs.load()) < 3;) seen->runs.wait(r);
  seen->release = true;
  std::lock_guard lock(seen->mutex);
  EXPECT_EQ(seen->threads.size(), 3u);
  EXPECT_EQ(seen->threads.count(std::this_thread::get_id()), 0u);
}

}  // namespace
}  // namespace lenslog
