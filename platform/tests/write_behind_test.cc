#include "platform/write_behind.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <string>
#include <thread>
#include <vector>

namespace lenslog {
namespace {

std::string Chunk(int i) { return std::to_string(i) + std::string(size_t(i % 37), char('a' + i % 26)) + "\n"; }

// Each write() on a sequenced-packet socket is one message, so the reader
// sees exactly the writes that were made (none larger than 64 KB here).
std::vector<std::string> ReadMessages(int fd) {
  std::vector<std::string> messages;
  std::vector<char> buf(size_t(64) << 10);
  for (ssize_t n; (n = ::recv(fd, buf.data(), buf.size(), 0)) > 0;) messages.emplace_back(buf.data(), size_t(n));
  return messages;
}

// A queue far smaller than what is written makes the caller wait for room
// over and over; a reader that starts late makes the thread wait on the
// socket too, and the chunks pile up. Every chunk still arrives whole, in
// order, and a write carries whole chunks only, several of them once they
// have piled up.
TEST(WriteBehind, WritesWholeChunksInOrderThroughAFullQueue) {
  for (size_t queue_bytes : {size_t(1), size_t(64), size_t(64) << 10}) {
    SCOPED_TRACE(queue_bytes);
    int ends[2];
    ASSERT_EQ(::socketpair(AF_UNIX, SOCK_SEQPACKET, 0, ends), 0);
    std::vector<std::string> got;
    std::thread reader([&] {
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
      got = ReadMessages(ends[1]);
    });
    std::vector<std::string> expected;
    {
      WriteBehind behind(ends[0], queue_bytes);
      for (int i = 0; i < 3000; ++i) {
        expected.push_back(Chunk(i));
        ASSERT_TRUE(behind.Write(expected.back()));
      }
      EXPECT_TRUE(behind.Write(""));
      EXPECT_EQ(behind.Finish(), 0);
      EXPECT_EQ(behind.Finish(), 0);
    }
    ::shutdown(ends[0], SHUT_WR);
    reader.join();
    size_t chunk = 0;
    for (const std::string& message : got) {
      std::string whole;
      while (whole.size() < message.size() && chunk < expected.size()) whole += expected[chunk++];
      ASSERT_EQ(message, whole) << "the write after chunk " << chunk;
    }
    EXPECT_EQ(chunk, expected.size());
    if (queue_bytes > 64) {
      EXPECT_LT(got.size(), expected.size());
    }
    ::close(ends[0]);
    ::close(ends[1]);
  }
}

// The caller learns of a failed write a few chunks later and stops there;
// the failure is kept whatever follows.
TEST(WriteBehind, AFailedWriteStopsTheCaller) {
  int full = ::open("/dev/full", O_WRONLY);
  ASSERT_GE(full, 0);
  WriteBehind behind(full, 64);
  int taken = 0;
  while (taken < 1000000 && behind.Write("a section of a report\r\n")) ++taken;
  EXPECT_LT(taken, 1000000);
  EXPECT_EQ(behind.error(), ENOSPC);
  EXPECT_FALSE(behind.Write("more"));
  EXPECT_EQ(behind.Finish(), ENOSPC);
  ::close(full);
}

// A reader gone away: EPIPE when the program ignores SIGPIPE, and otherwise
// the program ends by SIGPIPE, as it would writing the pipe itself.
TEST(WriteBehind, AClosedPipe) {
  auto old = std::signal(SIGPIPE, SIG_IGN);
  int ends[2];
  ASSERT_EQ(::pipe(ends), 0);
  ::close(ends[0]);
  {
    WriteBehind behind(ends[1]);
    behind.Write("nobody reads this");
    EXPECT_EQ(behind.Finish(), EPIPE);
  }
  ::close(ends[1]);
  std::signal(SIGPIPE, old);

  EXPECT_EXIT(
      {
        std::signal(SIGPIPE, SIG_DFL);
        int pipe_ends[2];
        if (::pipe(pipe_ends) != 0) std::_Exit(1);
        ::close(pipe_ends[0]);
        WriteBehind behind(pipe_ends[1]);
        behind.Write("nobody reads this");
        behind.Finish();
        std::_Exit(0);
      },
      ::testing::KilledBySignal(SIGPIPE), "");
}

// A program ended through std::exit (a halt) while chunks still wait for a
// slow reader writes them all before it ends.
TEST(WriteBehind, ExitWritesWhatWasGiven) {
  int ends[2];
  ASSERT_EQ(::pipe(ends), 0);
  constexpr int kChunks = 20000;  // more than the pipe and the queue hold
  std::string expected;
  for (int i = 0; i < kChunks; ++i) expected += Chunk(i);
  pid_t child = ::fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    ::close(ends[0]);
    auto* behind = new WriteBehind(ends[1]);  // never destroyed, as on a halt's path
    for (int i = 0; i < kChunks; ++i) behind->Write(Chunk(i));
    std::exit(7);
  }
  ::close(ends[1]);
  std::this_thread::sleep_for(std::chrono::milliseconds(50));  // the pipe is full by now
  std::string got;
  char buf[4096];
  for (ssize_t n; (n = ::read(ends[0], buf, sizeof buf)) > 0;) got.append(buf, size_t(n));
  ::close(ends[0]);
  int status = 0;
  ASSERT_EQ(::waitpid(child, &status, 0), child);
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 7);
  EXPECT_EQ(got.size(), expected.size());
  EXPECT_TRUE(got == expected);
}

}  // namespace
}  // namespace lenslog
