#include "platform/stream_writer.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <string>

namespace lenslog {
namespace {

std::string ReadAll(int fd) {
  std::string text;
  char buf[4096];
  for (ssize_t n; (n = ::read(fd, buf, sizeof buf)) > 0;) text.append(buf, size_t(n));
  return text;
}

// Every test runs writing on the caller's thread and writing behind.
class StreamWriterTest : public ::testing::TestWithParam<bool> {
 protected:
  void Mode(StreamWriter& out) {
    if (GetParam()) out.WriteBehindFromNow();
  }
};
INSTANTIATE_TEST_SUITE_P(Both, StreamWriterTest, ::testing::Bool());

TEST_P(StreamWriterTest, WritesEverythingInOrderAcrossTheBuffer) {
  const char* tmp = std::getenv("TMPDIR");
  std::string path = std::string(tmp != nullptr ? tmp : "/tmp") + "/stream_writer_XXXXXX";
  int fd = ::mkstemp(path.data());
  ASSERT_GE(fd, 0);
  ::unlink(path.c_str());
  std::string expected;
  {
    StreamWriter out(fd, 16);
    Mode(out);
    for (int i = 0; i < 50; ++i) {
      std::string piece = std::string(size_t(i % 23), char('a' + i % 26)) + "\n";
      out << piece;
      out.Put('.');
      expected += piece + ".";
    }
    EXPECT_EQ(out.Finish(), 0);
  }
  ASSERT_EQ(::lseek(fd, 0, SEEK_SET), 0);
  EXPECT_EQ(ReadAll(fd), expected);
  ::close(fd);
}

// A full disk and a reader gone away are failures, kept from the first one;
// what follows them is dropped. Writing behind, the failure may be seen a
// little later, and for certain at the end.
TEST_P(StreamWriterTest, KeepsTheFirstFailedWrite) {
  int full = ::open("/dev/full", O_WRONLY);
  ASSERT_GE(full, 0);
  StreamWriter disk(full, 8);
  Mode(disk);
  disk << "short";
  EXPECT_FALSE(disk.failed());
  disk << "longer than the buffer";
  if (!GetParam()) {
    EXPECT_EQ(disk.error(), ENOSPC);
  }
  disk << "more";
  EXPECT_EQ(disk.Finish(), ENOSPC);
  EXPECT_FALSE(disk.pipe_closed());
  ::close(full);

  auto old = std::signal(SIGPIPE, SIG_IGN);
  int ends[2];
  ASSERT_EQ(::pipe(ends), 0);
  ::close(ends[0]);
  StreamWriter pipe(ends[1]);
  Mode(pipe);
  pipe << "nobody reads this";
  EXPECT_EQ(GetParam() ? pipe.Finish() : pipe.Flush(), EPIPE);
  EXPECT_TRUE(pipe.pipe_closed());
  ::close(ends[1]);
  std::signal(SIGPIPE, old);
}

}  // namespace
}  // namespace lenslog
