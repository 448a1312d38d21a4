/*
 * Tests printing from the setting's text to the bytes that reach a command, fifo or file. The
 * parser tests need no printer. The others point LENSLOG_LPT1 or LENSLOG_LPT2 at shell scripts or
 * files in a directory made for the test, write through PrinterStream, often inside a PrintJob,
 * and then compare what was recorded or which fault prompts came. The prompt, wait hook, stall
 * limit and variables belong to the whole process, so TearDown puts them back.
 */
#include "platform/printer.h"

#include <gtest/gtest.h>
#include <stdlib.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <thread>

#include "platform/printer_setting.h"

namespace lenslog {
namespace {

namespace fs = std::filesystem;

TEST(PrinterSettingTest, NamesADeviceOrACommandWithItsConversion) {
  // Stands in for the file system, so that results do not depend on the machine. Apart from /dev/
  // paths and /usr/bin/print everything is missing, /usr/bin/lp included.
  auto classify = [](const std::string& path) {
    if (path.rfind("/dev/", 0) == 0) return PathKind::kDevice;
    return path == "/usr/bin/print" ? PathKind::kProgram : PathKind::kMissing;
  };
  struct Case {
    PrinterPort port;
    const char* setting;
    bool present;
    PrinterDestination::Kind kind;
    std::string device;
    std::vector<std::string> words;
    bool utf8;
  };
  using D = PrinterDestination;
  // Without a prefix, lp and lpr get UTF-8, even when their words include "-o raw", while devices
  // and other commands such as mylpr get raw bytes. A "raw:" or "utf8:" prefix overrides that. A
  // blank setting counts as unset, which means "lp -s" for LPT1 and no printer for LPT2. In the
  // last case "x;rm" stays one word, as no shell reads it.
  const Case cases[] = {
      {PrinterPort::kLpt1, nullptr, true, D::kCommand, "", {"lp", "-s"}, true},
      {PrinterPort::kLpt1, "  ", true, D::kCommand, "", {"lp", "-s"}, true},
      {PrinterPort::kLpt1, "raw:", true, D::kCommand, "", {"lp", "-s"}, false},
      {PrinterPort::kLpt2, nullptr, false, D::kCommand, "", {}, false},
      {PrinterPort::kLpt2, "/dev/usb/lp0", true, D::kDevice, "/dev/usb/lp0", {}, false},
      {PrinterPort::kLpt1, "utf8:/dev/usb/lp1", true, D::kDevice, "/dev/usb/lp1", {}, true},
      {PrinterPort::kLpt1, "/no/such/lp0", true, D::kDevice, "/no/such/lp0", {}, false},
      {PrinterPort::kLpt1, "/usr/bin/print", true, D::kCommand, "", {"/usr/bin/print"}, false},
      {PrinterPort::kLpt1, "mylpr", true, D::kCommand, "", {"mylpr"}, false},
      {PrinterPort::kLpt2, "lpr -P office  -o raw", true, D::kCommand, "",
       {"lpr", "-P", "office", "-o", "raw"}, true},
      {PrinterPort::kLpt2, "raw:lp -d X -o raw", true, D::kCommand, "", {"lp", "-d", "X", "-o", "raw"}, false},
      {PrinterPort::kLpt1, "/usr/bin/lp -d PDF", true, D::kCommand, "", {"/usr/bin/lp", "-d", "PDF"}, true},
      {PrinterPort::kLpt1, "utf8:lp -d x;rm", true, D::kCommand, "", {"lp", "-d", "x;rm"}, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.setting != nullptr ? c.setting : "(unset)");
    auto dest = ParsePrinterSetting(c.port, c.setting, classify);
    ASSERT_EQ(dest.has_value(), c.present);
    // An absent destination has nothing more to compare, and reading through it would be
    // undefined.
    if (!dest) continue;
    EXPECT_EQ(dest->kind, c.kind);
    EXPECT_EQ(dest->device, c.device);
    EXPECT_EQ(dest->words, c.words);
    EXPECT_EQ(dest->utf8, c.utf8);
  }
}

TEST(PrinterSettingTest, JobTitleGoesToLpAndLprUnlessTheyNameOne) {
  struct Case {
    std::vector<std::string> words;
    std::vector<std::string> titled;
  };
  // The title goes straight after the command word, before the user's own options. The command is
  // known by the last part of its path, so /usr/bin/lpr counts as lpr. A title option joined to
  // its value, as in "-tmine", also counts as a title already given.
  const Case cases[] = {
      {{"lp", "-s"}, {"lp", "-t", "T", "-s"}},
      {{"/usr/bin/lpr", "-P", "x"}, {"/usr/bin/lpr", "-J", "T", "-P", "x"}},
      {{"lp", "-tmine"}, {"lp", "-tmine"}},
      {{"lpr", "-T", "mine"}, {"lpr", "-T", "mine"}},
      {{"cat"}, {"cat"}},
  };
  for (const Case& c : cases) {
    PrinterDestination dest;
    dest.words = c.words;
    AddJobTitle(dest, "T");
    EXPECT_EQ(dest.words, c.titled);
  }
}

// A fake print command: each run appends what it reads, then "|", to a
// record file, and exits with the status in a second file (0 when missing).
class PrinterTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The pid and the test's name keep test processes that run side by side out of one another's
    // files.
    dir_ = fs::temp_directory_path() /
           ("lenslog_printer_" + std::to_string(::getpid()) + "_" +
            ::testing::UnitTest::GetInstance()->current_test_info()->name());
    fs::create_directories(dir_);
    script_ = dir_ / "record.sh";
    // cat runs to the end of the input before the status is looked at, so even a run that fails
    // has recorded the whole job. The text on standard error is what the tests later expect to
    // find in the fault's cause.
    std::ofstream(script_) << "#!/bin/sh\ncat >> \"$1\"\nprintf '|' >> \"$1\"\n"
                           << "[ -f \"$2\" ] && echo \"no room\" >&2 && exit \"$(cat \"$2\")\"\n"
                           << "exit 0\n";
    fs::permissions(script_, fs::perms::owner_all);
    record_ = dir_ / "record";
    status_ = dir_ / "status";
    UseRecorder("");
  }
  void TearDown() override {
    // An installed prompt holds a pointer to a Prompts object local to the test, so it must not
    // stay for the next test.
    SetDeviceFaultPrompt(nullptr);
    SetPrinterWaitHook({});
    SetPrinterStallLimit(std::chrono::seconds(30));
    unsetenv("LENSLOG_LPT1");
    unsetenv("LENSLOG_LPT2");
    fs::remove_all(dir_);
  }
  void UseRecorder(const std::string& mode) {
    // The setting is split into words at blanks, so these paths must not contain any.
    std::string setting = mode + script_.string() + " " + record_.string() + " " + status_.string();
    setenv("LENSLOG_LPT1", setting.c_str(), 1);
  }
  void ExitStatus(int status) { std::ofstream(status_) << status; }
  std::string Recorded() {
    std::ifstream in(record_, std::ios::binary);
    std::stringstream got;
    got << in.rdbuf();
    return got.str();
  }

  fs::path dir_, script_, record_, status_;
};

// Two line-drawing bytes of code page 437 among mixed line ends, a form feed and a last lone
// carriage return, so that any tidying of control characters would show.
const std::string kPage = "\xCD\xCD Total\n\r\xC4\r\n\r\f\r";

TEST_F(PrinterTest, CommandReceivesTheBytesUnchanged) {
  PrinterStream stream(PrinterPort::kLpt1);
  ASSERT_TRUE(stream.Write(kPage).ok());
  ASSERT_TRUE(stream.Close().ok());
  EXPECT_EQ(Recorded(), kPage + "|");
}

TEST_F(PrinterTest, Utf8SettingConvertsOnlyTheCodePageCharacters) {
  UseRecorder("utf8:");
  PrinterStream stream(PrinterPort::kLpt1);
  ASSERT_TRUE(stream.Write(kPage).ok());
  ASSERT_TRUE(stream.Close().ok());
  // 0xCD becomes U+2550 and 0xC4 becomes U+2500, while the control characters pass through as they
  // were.
  EXPECT_EQ(Recorded(), "\u2550\u2550 Total\n\r\u2500\r\n\r\f\r|");
}

TEST_F(PrinterTest, JobStartsOnceAcrossStreams) {
  {
    // While a job is open, closing a stream does not end the command; the job's End does. Had each
    // stream run its own command, the record would read "title |body|".
    PrintJob job(PrinterPort::kLpt1, "Lenslog make report");
    ASSERT_TRUE(job.Start());
    PrinterStream title(PrinterPort::kLpt1);
    ASSERT_TRUE(title.Write("title ").ok());
    ASSERT_TRUE(title.Close().ok());
    PrinterStream body(PrinterPort::kLpt1);
    ASSERT_TRUE(body.Write("body").ok());
    ASSERT_TRUE(body.Close().ok());
    EXPECT_TRUE(job.End());
    EXPECT_EQ(job.stop(), JobStop::kNone);
  }
  EXPECT_EQ(Recorded(), "title body|");  // one run of the command
}

// The prompts a test answered, with what they were told.
struct Prompts {
  std::vector<DeviceFault> seen;
  void Answer(DeviceAnswer answer, std::function<void()> before = {}) {
    // The callback keeps this, so a Prompts object must be declared before the job and stream that
    // may call it, and so outlive them.
    SetDeviceFaultPrompt([this, answer, before](const DeviceFault& fault) {
      seen.push_back(fault);
      seen.back().cause = fault.cause;
      if (before) before();
      return answer;
    });
  }
};

TEST_F(PrinterTest, FailingCommandAsksOnceWithItsCauseAndFailStopsTheJob) {
  ExitStatus(3);
  // With a command that has failed, Ignore and Abort have the same outcome as Fail: the job stops
  // as kFailed after one prompt.
  for (DeviceAnswer answer : {DeviceAnswer::kFail, DeviceAnswer::kIgnore, DeviceAnswer::kAbort}) {
    Prompts prompts;
    prompts.Answer(answer);
    PrintJob job(PrinterPort::kLpt1, "");
    ASSERT_TRUE(job.Start());
    PrinterStream stream(PrinterPort::kLpt1);
    // The write still succeeds, because the script takes its input first and gives status 3 only
    // once that input has ended.
    ASSERT_TRUE(stream.Write("page").ok());
    stream.Close();
    EXPECT_FALSE(job.End());
    EXPECT_EQ(job.stop(), JobStop::kFailed);
    ASSERT_EQ(prompts.seen.size(), 1u);
    EXPECT_EQ(prompts.seen[0].device, "LPT1");
    EXPECT_EQ(prompts.seen[0].dos_error, 2);
    EXPECT_EQ(prompts.seen[0].cause, "the command ended with status 3: no room");
    EXPECT_EQ(prompts.seen[0].setting, "LENSLOG_LPT1");
  }
}

TEST_F(PrinterTest, RetryStartsTheCommandAgainWithTheWholeJob) {
  ExitStatus(1);
  Prompts prompts;
  // The status file is removed inside the prompt, before the answer returns, so the second run
  // finds none and exits with 0. Both runs record the full text, which is why it appears twice
  // below.
  prompts.Answer(DeviceAnswer::kRetry, [this] { fs::remove(status_); });  // the printer mended
  PrinterStream stream(PrinterPort::kLpt1);
  ASSERT_TRUE(stream.Write("one ").ok());
  ASSERT_TRUE(stream.Write("two").ok());
  EXPECT_TRUE(stream.Close().ok());
  EXPECT_EQ(prompts.seen.size(), 1u);
  EXPECT_EQ(Recorded(), "one two|one two|");
}

TEST_F(PrinterTest, UnreachablePrinterIsKnownAtStartAndAsksOnce) {
  // No one opens this fifo for reading. A plain blocking open for writing would wait without end
  // here, so the printer has to report the fault instead.
  fs::path fifo = dir_ / "fifo";
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
  struct Case {
    PrinterPort port;
    std::string setting;  // empty: unset
    std::string cause;
  };
  const Case cases[] = {
      {PrinterPort::kLpt2, "", "no printer is set"},
      {PrinterPort::kLpt1, "no-such-lp -d x", "no-such-lp: command not found"},
      {PrinterPort::kLpt1, (dir_ / "lp0").string(), "no such file " + (dir_ / "lp0").string()},
      {PrinterPort::kLpt1, fifo.string(), "nothing reads from " + fifo.string()},
      {PrinterPort::kLpt1, dir_.string(), "cannot open " + dir_.string() + ": Is a directory"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.setting);
    if (!c.setting.empty()) setenv(std::string(PrinterSettingVariable(c.port)).c_str(), c.setting.c_str(), 1);
    Prompts prompts;
    prompts.Answer(DeviceAnswer::kFail);
    PrintJob job(c.port, "");
    EXPECT_FALSE(job.Start());
    PrinterStream stream(c.port);
    EXPECT_FALSE(stream.Write("x").ok());  // stopped: no second prompt
    stream.Close();
    EXPECT_EQ(job.stop(), JobStop::kFailed);
    ASSERT_EQ(prompts.seen.size(), 1u);
    EXPECT_EQ(prompts.seen[0].cause, c.cause);
  }
  SetDeviceFaultPrompt(nullptr);
  // LPT2 has stayed unset through the loop, and there is no job around this stream, so the write
  // itself has to find the fault.
  PrinterStream alone(PrinterPort::kLpt2);  // no prompt installed: Fail
  EXPECT_EQ(alone.Write("x").code(), ErrorCode::kUnknownDosError);
}

TEST_F(PrinterTest, FifoWithAReaderAndDeviceFileAreWrittenRaw) {
  fs::path fifo = dir_ / "fifo";
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
  // A reader, and a writer of the test's own so that the reader sees the end
  // only when the test lets go of it, after the job.
  int reader_fd = ::open(fifo.c_str(), O_RDONLY | O_NONBLOCK);
  ASSERT_GE(reader_fd, 0);
  // The order matters: a non-blocking open for writing fails on a fifo that has no reader yet. The
  // reader was opened non-blocking so as not to wait for a writer, and is switched back afterwards
  // so that its reads wait for data.
  int held_fd = ::open(fifo.c_str(), O_WRONLY | O_NONBLOCK);
  ASSERT_GE(held_fd, 0);
  ::fcntl(reader_fd, F_SETFL, 0);
  std::string read_back;
  std::thread reader([&] {
    char buffer[256];
    // A read gives 0 once no writer is left, which ends the loop. An error gives -1, which must
    // not reach append, where it would turn into a huge size.
    for (ssize_t got; (got = ::read(reader_fd, buffer, sizeof buffer)) != 0;) {
      if (got > 0) read_back.append(buffer, size_t(got));
    }
    ::close(reader_fd);
  });
  setenv("LENSLOG_LPT2", fifo.c_str(), 1);
  {
    PrintJob job(PrinterPort::kLpt2, "");
    EXPECT_TRUE(job.Start());  // no ASSERT while the reader runs: it must be joined
    PrinterStream stream(PrinterPort::kLpt2);
    EXPECT_TRUE(stream.Write(kPage).ok());
  }
  ::close(held_fd);
  // This returns because held_fd has just been closed and the job is out of scope; with a writer
  // still open the reader would never see the end.
  reader.join();
  EXPECT_EQ(read_back, kPage);

  fs::path device = dir_ / "lp0";
  std::ofstream(device) << "before ";
  setenv("LENSLOG_LPT2", device.c_str(), 1);
  {
    // There is no Close here: leaving the scope has to finish the output before the file is read
    // back.
    PrinterStream stream(PrinterPort::kLpt2);
    ASSERT_TRUE(stream.Write(kPage).ok());
  }
  std::ifstream in(device, std::ios::binary);
  std::stringstream got;
  got << in.rdbuf();
  EXPECT_EQ(got.str(), "before " + kPage);  // appended
}

// A command that never reads: its pid in a file, then a long sleep.
class StuckPrinterTest : public PrinterTest {
 protected:
  void SetUp() override {
    // The base goes first: it makes dir_ and sets LENSLOG_LPT1 to the recorder, which is replaced
    // below.
    PrinterTest::SetUp();
    fs::path stuck = dir_ / "stuck.sh";
    std::ofstream(stuck) << "#!/bin/sh\necho $$ > \"$1\"\nsleep 100\n";
    fs::permissions(stuck, fs::perms::owner_all);
    setenv("LENSLOG_LPT1", (stuck.string() + " " + (dir_ / "pid").string()).c_str(), 1);
  }
  // Gives 0 when the script has not written its pid. To kill, 0 means the caller's own process
  // group and succeeds, so a missing pid cannot pass for a process that is gone.
  pid_t CommandPid() {
    pid_t pid = 0;
    std::ifstream(dir_ / "pid") >> pid;
    return pid;
  }
  // More than a pipe holds, so that the writer has to wait.
  const std::string big_ = std::string(1 << 20, 'x');
};

TEST_F(StuckPrinterTest, WaitHookEndsTheJobAndTheCommandWithoutAZombie) {
  int ticks = 0;
  // The third call of the hook gives up the wait. That is the user's choice and not a device
  // fault, so the job stops as kWaitGivenUp and no prompt may appear.
  SetPrinterWaitHook([&] { return ++ticks == 3; });
  Prompts prompts;
  prompts.Answer(DeviceAnswer::kFail);
  auto started = std::chrono::steady_clock::now();
  PrintJob job(PrinterPort::kLpt1, "");
  ASSERT_TRUE(job.Start());
  PrinterStream stream(PrinterPort::kLpt1);
  EXPECT_FALSE(stream.Write(big_).ok());
  EXPECT_EQ(job.stop(), JobStop::kWaitGivenUp);
  EXPECT_LT(std::chrono::steady_clock::now() - started, std::chrono::seconds(1));
  EXPECT_TRUE(prompts.seen.empty());
  pid_t pid = CommandPid();
  ASSERT_GT(pid, 0);
  EXPECT_EQ(::kill(pid, 0), -1);  // gone, and waited for
  // With WNOHANG a child still running would give 0 and a zombie its pid; -1 means that no child
  // is left at all.
  EXPECT_EQ(::waitpid(-1, nullptr, WNOHANG), -1);
}

TEST_F(StuckPrinterTest, CommandThatHasNotReadForTheLimitIsOffLine) {
  SetPrinterStallLimit(std::chrono::milliseconds(300));
  Prompts prompts;
  prompts.Answer(DeviceAnswer::kFail);
  PrinterStream stream(PrinterPort::kLpt1);
  EXPECT_FALSE(stream.Write(big_).ok());
  ASSERT_EQ(prompts.seen.size(), 1u);
  // The limit of 300 ms is told as 1 second, where cutting it to whole seconds would give 0.
  EXPECT_EQ(prompts.seen[0].cause, "the command has not read for 1 seconds");
  EXPECT_EQ(::kill(CommandPid(), 0), -1);
}

}  // namespace
}  // namespace lenslog
