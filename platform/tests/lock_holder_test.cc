/*
 * Looks up who holds a file lock, first in a fixed lock table and then for a real lock. The first
 * test picks a line by device, inode and the pid to leave out. The second forks a child that locks
 * a temporary file, and a pipe holds the lookup back until the child's flock call has returned.
 */
#include "platform/lock_holder.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/file.h>
#include <sys/wait.h>
#include <unistd.h>

namespace lenslog {
namespace {

TEST(LockHolder, ReadsTheHolderOfTheFileFromTheTable) {
  const std::string table =
      "1: POSIX  ADVISORY  WRITE 700 08:01:99 0 EOF\n"
      "2: FLOCK  ADVISORY  WRITE 500 fe:00:5318420 0 EOF\n"
      "2: -> FLOCK  ADVISORY  WRITE 501 fe:00:5318420 0 EOF\n"
      "3: FLOCK  ADVISORY  READ 600 fe:00:77 0 EOF\n";
  // The table writes device numbers in hex and the inode in decimal, so fe:00:5318420 is asked for
  // as 0xfe, 0, 5318420.
  EXPECT_EQ(LockingPid(table, 0xfe, 0, 5318420, 1), 500);
  EXPECT_EQ(LockingPid(table, 0xfe, 0, 5318420, 500), std::nullopt);  // the caller itself; the waiter holds nothing
  EXPECT_EQ(LockingPid(table, 8, 1, 99, 1), 700);
  EXPECT_EQ(LockingPid(table, 8, 2, 99, 1), std::nullopt);
  EXPECT_EQ(LockingPid("garbage\n\n1:\n", 8, 1, 99, 1), std::nullopt);
}

TEST(LockHolder, FindsAnotherProcessHoldingTheLock) {
  const char* tmp = std::getenv("TMPDIR");
  std::string path = std::string(tmp != nullptr ? tmp : "/tmp") + "/lock_holder_test_" + std::to_string(getpid());
  int fd = ::open(path.c_str(), O_RDWR | O_CREAT, 0600);
  ASSERT_GE(fd, 0);
  int ready[2];
  ASSERT_EQ(::pipe(ready), 0);
  pid_t child = ::fork();
  if (child == 0) {
    int own = ::open(path.c_str(), O_RDWR);
    ::flock(own, LOCK_EX);
    (void)!::write(ready[1], "x", 1);
    ::pause();
    ::_exit(0);
  }
  char c;
  ASSERT_EQ(::read(ready[0], &c, 1), 1);
  auto holder = FindLockHolder(path);
  ::kill(child, SIGKILL);
  ::waitpid(child, nullptr, 0);
  ::close(fd);
  ::unlink(path.c_str());
  ASSERT_TRUE(holder.has_value());
  EXPECT_EQ(holder->pid, child);
  EXPECT_FALSE(holder->program.empty());
}

}  // namespace
}  // namespace lenslog
