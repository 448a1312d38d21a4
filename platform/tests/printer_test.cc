#include "platform/printer.h"

#include <gtest/gtest.h>
#include <stdlib.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include "platform/printer_setting.h"

namespace lenslog {
namespace {

namespace fs = std::filesystem;

TEST(PrinterSettingTest, NamesADeviceOrACommandWithItsConversion) {
  auto is_device = [](const std::string& path) { return path.rfind("/dev/", 0) == 0; };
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
  const Case cases[] = {
      {PrinterPort::kLpt1, nullptr, true, D::kCommand, "", {"lp", "-s"}, true},
      {PrinterPort::kLpt1, "  ", true, D::kCommand, "", {"lp", "-s"}, true},
      {PrinterPort::kLpt1, "raw:", true, D::kCommand, "", {"lp", "-s"}, false},
      {PrinterPort::kLpt2, nullptr, false, D::kCommand, "", {}, false},
      {PrinterPort::kLpt2, "/dev/usb/lp0", true, D::kDevice, "/dev/usb/lp0", {}, false},
      {PrinterPort::kLpt1, "utf8:/dev/usb/lp1", true, D::kDevice, "/dev/usb/lp1", {}, true},
      {PrinterPort::kLpt2, "lpr -P office  -o raw", true, D::kCommand, "",
       {"lpr", "-P", "office", "-o", "raw"}, false},
      {PrinterPort::kLpt1, "utf8:lp -d x;rm", true, D::kCommand, "", {"lp", "-d", "x;rm"}, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.setting != nullptr ? c.setting : "(unset)");
    auto dest = ParsePrinterSetting(c.port, c.setting, is_device);
    ASSERT_EQ(dest.has_value(), c.present);
    if (!dest) continue;
    EXPECT_EQ(dest->kind, c.kind);
    EXPECT_EQ(dest->device, c.device);
    EXPECT_EQ(dest->words, c.words);
    EXPECT_EQ(dest->utf8, c.utf8);
  }
}

// A fake print command: each run appends what it reads, then "|", to a
// record file, and exits with the status in a second file (0 when missing).
class PrinterTest : public ::testing::Test {
 protected:
  void SetUp() override {
    dir_ = fs::temp_directory_path() /
           ("lenslog_printer_" + std::to_string(::getpid()) + "_" +
            ::testing::UnitTest::GetInstance()->current_test_info()->name());
    fs::create_directories(dir_);
    script_ = dir_ / "record.sh";
    std::ofstream(script_) << "#!/bin/sh\ncat >> \"$1\"\nprintf '|' >> \"$1\"\n"
                           << "[ -f \"$2\" ] && exit \"$(cat \"$2\")\"\nexit 0\n";
    fs::permissions(script_, fs::perms::owner_all);
    record_ = dir_ / "record";
    status_ = dir_ / "status";
    UseRecorder("");
  }
  void TearDown() override {
    SetDeviceFaultPrompt(nullptr);
    unsetenv("LENSLOG_LPT1");
    unsetenv("LENSLOG_LPT2");
    fs::remove_all(dir_);
  }
  void UseRecorder(const std::string& mode) {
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
  EXPECT_EQ(Recorded(), "\u2550\u2550 Total\n\r\u2500\r\n\r\f\r|");
}

TEST_F(PrinterTest, HoldKeepsOneJobAcrossStreams) {
  {
    PrintJobHold hold(PrinterPort::kLpt1);
    PrinterStream title(PrinterPort::kLpt1);
    ASSERT_TRUE(title.Write("title ").ok());
    ASSERT_TRUE(title.Close().ok());
    PrinterStream body(PrinterPort::kLpt1);
    ASSERT_TRUE(body.Write("body").ok());
    ASSERT_TRUE(body.Close().ok());
  }
  EXPECT_EQ(Recorded(), "title body|");  // one run of the command
}

TEST_F(PrinterTest, FailingCommandRaisesThePromptAndFailReturnsTheError) {
  ExitStatus(1);
  std::vector<std::string> devices;
  SetDeviceFaultPrompt([&](const DeviceFault& fault) {
    devices.emplace_back(fault.device);
    EXPECT_EQ(fault.dos_error, 2);
    return DeviceAnswer::kFail;
  });
  PrinterStream stream(PrinterPort::kLpt1);
  ASSERT_TRUE(stream.Write("page").ok());
  EXPECT_FALSE(stream.Close().ok());
  EXPECT_EQ(devices, std::vector<std::string>{"LPT1"});
}

TEST_F(PrinterTest, RetryStartsTheCommandAgainWithTheWholeJob) {
  ExitStatus(1);
  int asked = 0;
  SetDeviceFaultPrompt([&](const DeviceFault&) {
    ++asked;
    fs::remove(status_);  // the operator mends the printer
    return DeviceAnswer::kRetry;
  });
  PrinterStream stream(PrinterPort::kLpt1);
  ASSERT_TRUE(stream.Write("one ").ok());
  ASSERT_TRUE(stream.Write("two").ok());
  EXPECT_TRUE(stream.Close().ok());
  EXPECT_EQ(asked, 1);
  EXPECT_EQ(Recorded(), "one two|one two|");
}

TEST_F(PrinterTest, UnreachablePrinterFailsByDefaultAndCanBeIgnored) {
  setenv("LENSLOG_LPT1", (dir_ / "no-such-command").c_str(), 1);
  {
    PrinterStream lpt2(PrinterPort::kLpt2);  // no setting, no default
    EXPECT_EQ(lpt2.Write("x").code(), 14);
    PrinterStream lpt1(PrinterPort::kLpt1);
    EXPECT_EQ(lpt1.Write("x").code(), 2);  // "FILE NOT FOUND"
  }
  int asked = 0;
  SetDeviceFaultPrompt([&](const DeviceFault&) {
    ++asked;
    return DeviceAnswer::kIgnore;
  });
  PrinterStream lpt2(PrinterPort::kLpt2);
  EXPECT_TRUE(lpt2.Write("x").ok());
  EXPECT_TRUE(lpt2.Close().ok());
  EXPECT_EQ(asked, 1);
}

TEST_F(PrinterTest, DeviceFileIsWrittenRaw) {
  fs::path device = dir_ / "lp0";
  std::ofstream(device).flush();
  setenv("LENSLOG_LPT2", device.c_str(), 1);
  PrinterStream stream(PrinterPort::kLpt2);
  ASSERT_TRUE(stream.Write(kPage).ok());
  ASSERT_TRUE(stream.Close().ok());
  std::ifstream in(device, std::ios::binary);
  std::stringstream got;
  got << in.rdbuf();
  EXPECT_EQ(got.str(), kPage);
}

}  // namespace
}  // namespace lenslog
