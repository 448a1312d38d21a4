/*
 * Runs a Terminal on one side of a pseudo-terminal while the test plays the real terminal on the
 * other. Answers to the opening questions are queued with Send before Open, because nobody is
 * there to reply while Open runs. Drain then collects the bytes written so far, and also serves to
 * discard them between steps so that a later check sees only new output. The screen in Video()
 * outlives each test, so tests that check drawn cells fill it first.
 */
#include "platform/terminal.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <pty.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <string>

#include "platform/ctrl_break.h"
#include "platform/terminal_restore.h"
#include "platform/video.h"

namespace lenslog {
namespace {

// A pseudo-terminal: the session runs on its terminal side, the test plays
// the terminal on the other.
class TerminalTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_EQ(::openpty(&master_, &slave_, nullptr, nullptr, nullptr), 0);
    ::fcntl(master_, F_SETFL, ::fcntl(master_, F_GETFL) | O_NONBLOCK);
    Resize(80, 25);
    ::tcgetattr(slave_, &before_);
  }
  void TearDown() override {
    ::close(master_);
    ::close(slave_);
  }
  // The test process is not in the foreground group of this pseudo-terminal, so the size change
  // brings it no SIGWINCH; tests raise the signal themselves.
  void Resize(int cols, int rows) {
    winsize size{};
    size.ws_col = uint16_t(cols);
    size.ws_row = uint16_t(rows);
    ::ioctl(master_, TIOCSWINSZ, &size);
  }
  // The terminal answers or types.
  void Send(const std::string& bytes) {
    ASSERT_EQ(::write(master_, bytes.data(), bytes.size()), ssize_t(bytes.size()));
  }
  // What the session has written so far.
  std::string Drain() {
    std::string out;
    char buffer[8192];
    for (;;) {
      pollfd p{master_, POLLIN, 0};
      // Twenty milliseconds of silence count as the end of the output.
      if (::poll(&p, 1, 20) <= 0) return out;
      const ssize_t n = ::read(master_, buffer, sizeof buffer);
      if (n <= 0) return out;
      out.append(buffer, std::size_t(n));
    }
  }
  std::unique_ptr<Terminal> Open(const TerminalSettings& settings = {}) {
    Result<std::unique_ptr<Terminal>> t = Terminal::Open(settings, slave_, slave_);
    EXPECT_TRUE(t.ok());
    return std::move(*t);
  }

  int master_ = -1;
  int slave_ = -1;
  // Settings taken before a session opens, to compare with those left after it closes.
  termios before_{};
};

bool Contains(const std::string& s, const std::string& part) {
  return s.find(part) != std::string::npos;
}

TEST_F(TerminalTest, AsksForKittyKeysWhenTheTerminalAnswersForThem) {
  // The first reply reports the kitty keyboard flags, the second the device attributes.
  Send("\x1b[?0u\x1b[?62;22c");  // waiting before the question is asked
  std::unique_ptr<Terminal> t = Open();
  EXPECT_EQ(t->protocol(), KeyboardProtocol::kKitty);
  const std::string out = Drain();
  EXPECT_TRUE(Contains(out, "\x1b[?1049h\x1b[?7l\x1b=\x1b[?2004h"));
  EXPECT_TRUE(Contains(out, std::string(kTerminalQuery) + "\x1b[>29u"));
}

TEST_F(TerminalTest, OtherTerminalsGetModifyOtherKeysAndTheConsoleNeither) {
  Send("\x1b[?64;1c");
  std::unique_ptr<Terminal> t = Open();
  EXPECT_EQ(t->protocol(), KeyboardProtocol::kModifyOtherKeys);
  EXPECT_TRUE(Contains(Drain(), "\x1b[>4;2m"));
  // Closed first, since assigning directly would open the second session before ending the first.
  t.reset();
  // Drops the closing bytes, which would otherwise count against the console session below.
  Drain();

  TerminalSettings console;
  console.linux_console = true;
  t = Open(console);
  EXPECT_EQ(t->protocol(), KeyboardProtocol::kLegacy);
  const std::string out = Drain();
  EXPECT_FALSE(Contains(out, "\x1b[?u"));
  EXPECT_FALSE(Contains(out, "\x1b[>"));
}

TEST_F(TerminalTest, PutsTheTerminalBackWhenClosed) {
  Send("\x1b[?62c");
  std::unique_ptr<Terminal> t = Open();
  termios raw;
  ::tcgetattr(slave_, &raw);
  EXPECT_EQ(raw.c_lflag & (ECHO | ICANON | ISIG), 0u);
  // Leaves only what closing writes for the next check.
  Drain();
  t.reset();
  EXPECT_TRUE(Contains(Drain(), std::string(TerminalResetBytes(false))));
  termios after;
  ::tcgetattr(slave_, &after);
  EXPECT_EQ(after.c_lflag, before_.c_lflag);
  EXPECT_EQ(after.c_iflag, before_.c_iflag);
}

TEST_F(TerminalTest, DecodesKeysAndShowsTheScreenWhileWaiting) {
  Send("\x1b[?62c");
  std::unique_ptr<Terminal> t = Open();
  Drain();
  Video().Fill({' ', 0x07});
  Video().at(1, 1) = {'L', 0x1F};
  // Code 97 is 'a' and modifier 5 is 1 plus 4 for Ctrl, so this is Ctrl-A, followed by a lone
  // escape byte.
  Send("\x1b[97;5u\x1b");
  EXPECT_EQ(t->ReadKey(), keys::Ctrl('A'));
  EXPECT_EQ(t->ReadKey(), keys::kEsc);  // alone, after its time-out
  // Attribute 0x1F splits into background 1, blue (44), and foreground 15, bright white (97).
  EXPECT_TRUE(Contains(Drain(), "\x1b[1;1H\x1b[0;97;44mL"));
  // The Ctrl-C byte is not returned as a key: ReadKey goes on to 'x' and the break is collected
  // through TakeBreak.
  Send("\x03x");
  EXPECT_EQ(t->ReadKey(), 'x');
  EXPECT_TRUE(TakeBreak());
  ::raise(SIGINT);  // as Ctrl-C does
  EXPECT_TRUE(TakeBreak());
  EXPECT_EQ(t->ReadKeyWithin(5), keys::kNone);
}

// Nothing typed reaches the program while it cannot be seen: neither what
// was typed before the shrink nor what comes while small (a bell, at most
// once a second); a Ctrl-C waits for the screen and the screen comes back
// whole.
TEST_F(TerminalTest, ATooSmallTerminalShowsItsSizeAndTakesNoKeys) {
  Send("\x1b[?62c");
  std::unique_ptr<Terminal> t = Open();
  Send("a");
  EXPECT_EQ(t->KeyWaiting(), 'a');
  Resize(60, 20);
  ::raise(SIGWINCH);
  // Enter, the down arrow, two letters and Ctrl-C arrive together, yet give a single bell.
  Send("\r\x1b[Bxy\x03");
  EXPECT_EQ(t->ReadKeyWithin(10), keys::kNone);
  const std::string small = Drain();
  EXPECT_TRUE(Contains(small, "Lenslog needs 80 x 25, this terminal is 60 x 20"));
  EXPECT_EQ(std::count(small.begin(), small.end(), '\a'), 1);
  EXPECT_FALSE(TakeBreak());
  Resize(100, 30);
  ::raise(SIGWINCH);
  Send("z");
  // Neither the earlier 'a' nor the keys sent while small come before 'z'.
  EXPECT_EQ(t->ReadKey(), 'z');
  EXPECT_TRUE(TakeBreak());
  t->Present();
  EXPECT_TRUE(Contains(Drain(), "\x1b[2J"));  // drawn afresh
}

TEST_F(TerminalTest, APlainVtIsAskedNothingAndGetsNoNewerModes) {
  TerminalSettings vt;
  vt.plain_vt = true;
  vt.renderer.synchronised = false;
  std::unique_ptr<Terminal> t = Open(vt);
  EXPECT_EQ(t->protocol(), KeyboardProtocol::kLegacy);
  Video().Fill({' ', 0x07});
  t->Present();
  // Closing before draining puts the restoring bytes under the same checks as the opening ones.
  t.reset();
  const std::string out = Drain();
  for (const char* newer : {"\x1b[?u", "\x1b[c", "\x1bP", "2004", "2026", "\x1b[>", "\x1b[<"})
    EXPECT_FALSE(Contains(out, newer)) << ::testing::PrintToString(std::string(newer));
  EXPECT_TRUE(Contains(out, std::string(TerminalResetBytes(true))));
}

TEST_F(TerminalTest, ATerminalThatKeepsA24BitColourGetsTheExactPalette) {
  // The reply to the settings query repeats the colour 1, 2, 3 in 24-bit form, which shows the
  // terminal kept it.
  Send("\x1bP1$r0;48:2::1:2:3m\x1b\\\x1b[?62c");
  std::unique_ptr<Terminal> t = Open();
  Drain();
  Video().Fill({' ', 0x07});
  Video().at(1, 1) = {'L', 0x1E};
  t->Present();
  // Attribute 0x1E is yellow, 255;255;85, on blue, 0;0;170.
  EXPECT_TRUE(Contains(Drain(), "\x1b[0;38;2;255;255;85;48;2;0;0;170mL"));
}

}  // namespace
}  // namespace lenslog
