/*
 * Tests Centre and the windows that the runtime lays over the program's screen: the stop prompt,
 * the halt window and the critical error prompt. The window calls block until a key comes, so a
 * test queues its keys first, makes the call, and then looks at what the keyboard's idle hook
 * recorded during the wait. By then the window is gone, and ExpectScreenRestored compares the
 * screen with the copy taken at the start. Clock, keyboard, display and the installed prompts are
 * global, so whatever a test or the fixture sets has to be taken out again.
 */
#include "screen/windows.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/ctrl_break.h"
#include "platform/display.h"
#include "platform/files.h"
#include "platform/halt.h"
#include "platform/scripted_keyboard.h"
#include "platform/video.h"
#include "platform/video_text.h"
#include "screen/centre.h"
#include "screen/window_frame.h"

namespace lenslog {
namespace {

// Outer blanks do not count as text: "  x  " in a width of 4 is one x with 3 blanks to share out,
// 2 before and 1 after.
TEST(Centre, PutsTheOddBlankBeforeTheText) {
  struct Case {
    std::string text;
    int width;
    int before, after;
  } cases[] = {
      {std::string(24, 'x'), 80, 28, 28},
      {std::string(23, 'x'), 80, 29, 28},
      {"OPENING FILE: CONTROL.DAT", 80, 28, 27},
      {"  x  ", 4, 2, 1},
  };
  for (const Case& c : cases) {
    std::string got = Centre(c.text, c.width);
    ASSERT_EQ(got.size(), std::size_t(c.width)) << c.text;
    EXPECT_EQ(got.find_first_not_of(' '), std::size_t(c.before)) << c.text;
    EXPECT_EQ(got.size() - 1 - got.find_last_not_of(' '), std::size_t(c.after)) << c.text;
  }
  // Blanks alone give a blank line of the width asked, a text that is too long is cut, and without
  // a width the result keeps the text's own length.
  EXPECT_EQ(Centre("    ", 6), "      ");
  EXPECT_EQ(Centre("abcdef", 4), "abcd");
  EXPECT_EQ(Centre(" ab  "), "  ab ");
}

// A screen with a known pattern, a scripted keyboard, and a look at the
// screen while a window waits for its next key.
class RuntimeWindowTest : public testing::Test {
 protected:
  RuntimeWindowTest() : keyboard_(clock_) {
    SetClock(&clock_);
    SetKeyboard(&keyboard_);
    SetDisplay(&display_);
    for (int row = 1; row <= kRows; ++row) {
      for (int col = 1; col <= kCols; ++col) {
        // Neighbouring cells differ, so a window put back one row or column off is noticed.
        Video().at(row, col) = Cell{uint8_t('a' + (row + col) % 26), 0x17};
      }
    }
    Video().cursor() = Cursor{3, 4, true, CursorShape::kUnderline};
    // Copied only after the pattern and the cursor are set, as this is what every restored screen
    // is compared with.
    before_ = Video();
    keyboard_.SetIdleHook([this] { Record(); });
  }
  ~RuntimeWindowTest() override {
    // The globals point at members of this fixture, so they are unset here, before those members
    // are destroyed.
    SetKeyboard(nullptr);
    SetDisplay(nullptr);
    SetClock(nullptr);
    TakeBreak();
  }

  // Keeps each new look of the screen while a window waits.
  void Record() {
    // The hook can run many times in one wait. Dropping a look equal to the last one makes
    // seen_[n] the n-th different screen, which the tests rely on when they index it.
    if (seen_.empty() || seen_.back() != RowsNow()) seen_.push_back(RowsNow());
  }
  static std::vector<std::string> RowsNow() {
    std::vector<std::string> rows;
    for (int row = 1; row <= kRows; ++row) rows.push_back(RowBytes(Video(), row));
    return rows;
  }
  // Keys come late enough that the idle hook sees every window first.
  void Keys(std::initializer_list<KeyCode> keys) {
    for (KeyCode k : keys) keyboard_.Key(k, 200);
  }
  void ExpectScreenRestored() {
    for (int row = 1; row <= kRows; ++row) {
      for (int col = 1; col <= kCols; ++col) {
        // ASSERT leaves only this helper, at the first cell that differs; the cursor is then not
        // compared and the calling test goes on.
        ASSERT_EQ(Video().at(row, col), before_.at(row, col)) << row << "," << col;
      }
    }
    EXPECT_EQ(Video().cursor(), before_.cursor());
  }
  // Columns [col, col + len) of a row as it was seen at the n-th wait.
  std::string Seen(std::size_t n, int row, int col, int len) {
    EXPECT_LT(n, seen_.size());
    // EXPECT_LT does not stop the test, so this return keeps a missing look from being read out of
    // range.
    if (n >= seen_.size()) return "";
    return seen_[n][std::size_t(row - 1)].substr(std::size_t(col - 1), std::size_t(len));
  }

  // Declared before keyboard_, which is constructed from it.
  FixedClock clock_;
  ScriptedKeyboard keyboard_;
  HeadlessDisplay display_;
  VideoMemory before_;
  std::vector<std::vector<std::string>> seen_;
};

std::string Frame(int width, uint8_t left, uint8_t fill, uint8_t right) {
  return char(left) + std::string(std::size_t(width - 2), char(fill)) + char(right);
}

TEST_F(RuntimeWindowTest, StopPromptShowsTheMessageAndEnterContinues) {
  // The first two keys are no answer, so the prompt has to read past them to the Enter.
  Keys({'x', KeyCode(keys::kFunctionBase + 1), keys::kEnter});
  Stop("Cannot Open LENSLG.DAT - Error: ACCESS DENIED");
  EXPECT_EQ(keyboard_.Remaining(), 0u);
  ASSERT_FALSE(seen_.empty());
  EXPECT_EQ(Seen(0, 10, 16, 50), Frame(50, 201, 205, 187));
  EXPECT_EQ(Seen(0, 11, 16, 50), char(186) + Centre("Program Stop  1.00 Linux", 48) + char(186));
  // With its two quotes the message has 47 characters, one more than the 46 columns, so it breaks
  // at the last blank that fits.
  EXPECT_EQ(Seen(0, 13, 18, 46), Centre("'Cannot Open LENSLG.DAT - Error: ACCESS", 46));
  EXPECT_EQ(Seen(0, 14, 18, 46), Centre("DENIED'", 46));
  EXPECT_EQ(Seen(0, 15, 18, 46), Centre("Press Esc to quit program, Enter to continue", 46));
  EXPECT_EQ(Seen(0, 16, 16, 50), Frame(50, 200, 205, 188));
  ExpectScreenRestored();
}

TEST_F(RuntimeWindowTest, StopPromptColoursAndShadow) {
  // Replaces the recording hook, since the looks in seen_ hold no colours. The window covers rows
  // 10 to 16 and columns 16 to 65; its shadow lies in column 66 and row 17, starts one row down
  // and one column in, and changes the attribute but not the character.
  keyboard_.SetIdleHook([this] {
    const VideoMemory& v = Video();
    EXPECT_EQ(v.at(10, 16).attr, kRuntimeWindowAttr);
    EXPECT_EQ(v.at(14, 40).attr, kRuntimeWindowAttr);
    EXPECT_EQ(v.at(10, 66).attr, before_.at(10, 66).attr);  // the first row has no shadow
    EXPECT_EQ(v.at(11, 66), (Cell{before_.at(11, 66).ch, kShadowAttr}));
    EXPECT_EQ(v.at(17, 66), (Cell{before_.at(17, 66).ch, kShadowAttr}));
    EXPECT_EQ(v.at(17, 17), (Cell{before_.at(17, 17).ch, kShadowAttr}));
    EXPECT_EQ(v.at(17, 16).attr, before_.at(17, 16).attr);
    EXPECT_FALSE(v.cursor().visible);
    // Marks that the hook ran; otherwise the test would pass without having checked anything.
    seen_.push_back({});
  });
  Keys({keys::kEnter});
  Stop();
  EXPECT_FALSE(seen_.empty());
  ExpectScreenRestored();
}

TEST_F(RuntimeWindowTest, StopPromptWithoutMessageAndWithALongOne) {
  Keys({keys::kEnter});
  Stop();
  EXPECT_EQ(Seen(0, 13, 18, 46), Centre("NO REASON GIVEN", 46));
  // Cleared so that index 0 means the next prompt's window.
  seen_.clear();
  Keys({keys::kEnter});
  Stop("Cannot Open Memo File for LENSLG.DATMEMO FILE NOT FOUND");
  // Exactly 46 characters with the opening quote, so the line is full and needs no centring.
  EXPECT_EQ(Seen(0, 13, 18, 46), "'Cannot Open Memo File for LENSLG.DATMEMO FILE");
  EXPECT_EQ(Seen(0, 14, 18, 46), Centre("NOT FOUND'", 46));
  seen_.clear();
  Keys({keys::kEnter});
  Stop("Cannot Open LENSLG.DAT - Error: FILE OPENED READ-ONLY");
  EXPECT_EQ(Seen(0, 13, 18, 46), Centre("'Cannot Open LENSLG.DAT - Error: FILE OPENED", 46));
  EXPECT_EQ(Seen(0, 14, 18, 46), Centre("READ-ONLY'", 46));
  seen_.clear();
  Keys({keys::kEnter});
  Stop(std::string(60, 'x'));  // no blank: broken at the width
  EXPECT_EQ(Seen(0, 13, 18, 46), "'" + std::string(45, 'x'));
  EXPECT_EQ(Seen(0, 14, 18, 46), Centre(std::string(15, 'x') + "'", 46));
}

TEST_F(RuntimeWindowTest, MonochromeDisplayHasNoShadow) {
  display_.monochrome = true;
  keyboard_.SetIdleHook([this] {
    // On a colour display this cell would lie in the shadow's bottom row.
    EXPECT_EQ(Video().at(17, 30), before_.at(17, 30));
    seen_.push_back({});
  });
  Keys({keys::kEnter});
  Stop();
  EXPECT_FALSE(seen_.empty());
}

TEST_F(RuntimeWindowTest, AStopInsideThePromptReturnsAtOnce) {
  int inner_stops = 0;
  keyboard_.SetIdleHook([&] {
    Stop("again");
    // Counted after the inner call, so a count above 0 proves that it came back while the outer
    // prompt was still waiting.
    ++inner_stops;
  });
  Keys({keys::kEnter});
  Stop("first");
  EXPECT_GT(inner_stops, 0);
  EXPECT_EQ(keyboard_.Remaining(), 0u);
  ExpectScreenRestored();
}

TEST_F(RuntimeWindowTest, BreakCheckStopsOnlyAfterACtrlBreak) {
  BreakCheck();
  // Nothing was recorded, so no window waited for a key.
  EXPECT_TRUE(seen_.empty());
  RaiseBreakFromSignal();
  Keys({keys::kEnter});
  BreakCheck();
  EXPECT_EQ(Seen(0, 13, 18, 46), Centre("'Ctrl-Break'", 46));
  EXPECT_FALSE(BreakPending());
  ExpectScreenRestored();
}

using RuntimeWindowDeathTest = RuntimeWindowTest;

// EXPECT_EXIT runs each block in a child process, so the keys queued there never reach this one.
// Status 3 would mean that Stop had returned instead of ending the program.
TEST_F(RuntimeWindowDeathTest, EscAndCtrlBreakInThePromptEndTheProgramWithZero) {
  EXPECT_EXIT(
      {
        Keys({keys::kEsc});
        Stop("x");
        std::exit(3);
      },
      testing::ExitedWithCode(0), "");
  // The Enter comes after the break: if the prompt ignored the break, Enter would end it and the
  // status would be 3.
  EXPECT_EXIT(
      {
        keyboard_.Break(200);
        Keys({keys::kEnter});
        Stop("x");
        std::exit(3);
      },
      testing::ExitedWithCode(0), "");
}

TEST_F(RuntimeWindowTest, HaltWindowScrollsAndPausesEveryEighthLine) {
  std::vector<std::string> report;
  for (int i = 1; i <= 10; ++i) report.push_back("line " + std::to_string(i));
  // These 66 characters break after 59 although there is no blank, so the report of 11 lines takes
  // 12 rows.
  report.push_back(std::string(59, 'w') + "wrapped");
  Keys({'a', 'b'});
  ShowHaltWindow(report);
  EXPECT_EQ(keyboard_.Remaining(), 0u);
  ASSERT_EQ(seen_.size(), 2u);
  EXPECT_EQ(Seen(0, 8, 10, 63), Frame(63, 201, 205, 187));
  EXPECT_EQ(Seen(0, 9, 11, 61), Centre("Program Halt", 61));
  EXPECT_EQ(Seen(0, 10, 12, 6), "line 1");
  EXPECT_EQ(Seen(0, 17, 12, 6), "line 8");
  EXPECT_EQ(Seen(0, 18, 11, 61), Centre("Press any key to continue", 61));
  EXPECT_EQ(Seen(0, 19, 10, 63), Frame(63, 200, 205, 188));
  // The last pause: the wrapped line took two rows.
  EXPECT_EQ(Seen(1, 15, 12, 7), "line 10");
  EXPECT_EQ(Seen(1, 16, 12, 60), std::string(59, 'w') + ' ');
  EXPECT_EQ(Seen(1, 17, 12, 8), "wrapped ");
  ExpectScreenRestored();
}

// Counts in a global because the hook is a plain function with no fixture to write to.
int program_breaks = 0;
void CountProgramBreak() { ++program_breaks; }

TEST_F(RuntimeWindowTest, ACtrlBreakDuringTheHaltWindowIsNotAStop) {
  SetBreakHook(CountProgramBreak);
  keyboard_.Break(100);
  Keys({'a'});
  ShowHaltWindow({"ERROR IN OPEN"});
  EXPECT_EQ(program_breaks, 0);
  EXPECT_EQ(keyboard_.Remaining(), 0u);
  SetBreakHook(nullptr);
}

struct Halted {};
// Stands in for the end of the process, so that the test gets control back from Halt and can look
// at the window.
void ThrowHalted(ErrorCode) { throw Halted{}; }

TEST_F(RuntimeWindowTest, InstalledHaltShowsItsReportInTheWindow) {
  std::unique_ptr<FileSystem> fs = NewMemFileSystem();
  SetFiles(fs.get());
  RememberStartupDirectory("/start");
  SetHaltExitForTesting(&ThrowHalted);
  InstallRuntimeWindows();
  Keys({keys::kEnter});
  EXPECT_THROW(Halt("ERROR IN ADD", ErrorCode::kInvalidDataFile), Halted);
  // Takes out what InstallRuntimeWindows and this test put in. The file system goes too, as fs is
  // destroyed when the test ends.
  SetHaltWindow(nullptr);
  SetDeviceFaultPrompt({});
  SetDiskWriteFaultPrompt({});
  SetHaltExitForTesting(nullptr);
  SetFiles(nullptr);
  // Text scrolls up from row 17, so the last three lines of the report stand in rows 15 to 17.
  EXPECT_EQ(Seen(0, 15, 12, 12), "ERROR IN ADD");
  EXPECT_EQ(Seen(0, 16, 12, 31), "ERROR CODE:36 INVALID DATA FILE");
  EXPECT_EQ(Seen(0, 17, 12, 11), "DOS ERROR :");
  EXPECT_EQ(Seen(0, 18, 11, 61), Centre("Press any key to continue", 61));
  ExpectScreenRestored();
}

TEST_F(RuntimeWindowTest, InstalledPromptAnswersRefusedDiskWrites) {
  EXPECT_FALSE(RetryDiskWrite(EIO));  // no prompt yet: the failure comes back
  InstallRuntimeWindows();
  Keys({'r'});
  EXPECT_TRUE(RetryDiskWrite(EIO));
  EXPECT_EQ(Seen(0, 9, 14, 29), "Error on disk C: during write");
  EXPECT_EQ(Seen(0, 10, 14, 15), "General failure");
  // No key is left in the script at this point, so the call has to return without asking.
  EXPECT_FALSE(RetryDiskWrite(ENOSPC));  // not a critical error: no prompt
  EXPECT_EQ(keyboard_.Remaining(), 0u);
  SetHaltWindow(nullptr);
  SetDeviceFaultPrompt({});
  SetDiskWriteFaultPrompt({});
  ExpectScreenRestored();
}

TEST_F(RuntimeWindowTest, CriticalErrorOnADiskOffersRetryAndAbortOnly) {
  Keys({'f', 'I', 'x', 'r'});
  EXPECT_EQ(CriticalErrorPrompt(DiskWriteError(EROFS)), DeviceAnswer::kRetry);
  EXPECT_EQ(keyboard_.Remaining(), 0u);
  EXPECT_EQ(Seen(0, 9, 14, 29), "Error on disk C: during write");
  EXPECT_EQ(Seen(0, 10, 14, 29), "Write to write protected disk");
  EXPECT_EQ(Seen(0, 11, 14, 7), "Action:");
  EXPECT_EQ(Seen(0, 11, 30, 33), "(R)etry  - After correcting error");
  EXPECT_EQ(Seen(0, 12, 30, 28), "(A)bort  - End this program!");
  EXPECT_EQ(Seen(0, 13, 30, 10), std::string(10, ' '));
  EXPECT_EQ(DiskWriteError(EIO).code, 12);
  ExpectScreenRestored();
}

TEST_F(RuntimeWindowTest, CriticalErrorOnAPrinterOffersAllFour) {
  keyboard_.SetIdleHook([this] {
    EXPECT_EQ(Video().at(11, 31).attr, 0x4E);  // the R of (R)etry
    EXPECT_EQ(Video().at(11, 30).attr, kRuntimeWindowAttr);
    Record();
  });
  CriticalError e;
  e.device = true;
  e.device_name = "LPT1";
  e.code = 2;
  Keys({'i'});
  EXPECT_EQ(CriticalErrorPrompt(e), DeviceAnswer::kIgnore);
  EXPECT_EQ(Seen(0, 9, 14, 17), "Error on LPT1    ");
  EXPECT_EQ(Seen(0, 10, 14, 16), "Printer off-line");
  EXPECT_EQ(Seen(0, 14, 30, 33), "(I)gnore - Error is not important");
  Keys({'F'});
  e.code = 9;
  EXPECT_EQ(CriticalErrorPrompt(e), DeviceAnswer::kFail);
  // seen_ is not cleared between the prompts here, so each one has the next index.
  EXPECT_EQ(Seen(1, 10, 14, 20), "Printer out of paper");
  e.device_name = "AUX";
  // The same code 2 that reads "Printer off-line" for LPT1 has another text for this device.
  e.code = 2;
  Keys({'R'});
  EXPECT_EQ(CriticalErrorPrompt(e), DeviceAnswer::kRetry);
  EXPECT_EQ(Seen(2, 10, 14, 16), "Device not ready");
  ExpectScreenRestored();
}

// A printer fault with its cause: the kind beside the name, the cause on
// the second line, the setting on the bottom line. A report file offers
// Retry and Fail only.
TEST_F(RuntimeWindowTest, CriticalErrorTellsThePrinterCauseAndTheReportFile) {
  keyboard_.SetIdleHook([this] { Record(); });
  CriticalError e;
  e.device = true;
  e.device_name = "LPT1";
  e.code = 2;
  e.cause = "the command ended with status 3: lp: Error - No default destination.";
  e.setting = "LENSLOG_LPT1";
  Keys({'f'});
  EXPECT_EQ(CriticalErrorPrompt(e), DeviceAnswer::kFail);
  EXPECT_EQ(Seen(0, 9, 14, 34), "Error on LPT1     Printer off-line");
  // The cause is longer than the 51 columns compared here, so only its beginning is expected.
  EXPECT_EQ(Seen(0, 10, 14, 51), e.cause.substr(0, 51));
  EXPECT_EQ(Seen(0, 15, 14, 31), " Printer setting: LENSLOG_LPT1 ");

  Keys({'a', 'i', 'F'});
  EXPECT_EQ(CriticalErrorPrompt(ReportFileError("DEPT.TXT", EISDIR)), DeviceAnswer::kFail);
  EXPECT_EQ(keyboard_.Remaining(), 0u);
  EXPECT_EQ(Seen(1, 9, 14, 22), "Error on file DEPT.TXT");
  EXPECT_EQ(Seen(1, 10, 14, 37), "Cannot write DEPT.TXT: Is a directory");
  EXPECT_EQ(Seen(1, 11, 30, 33), "(R)etry  - After correcting error");
  // A choice that is not offered leaves no gap: Fail follows Retry directly and the row below is
  // blank.
  EXPECT_EQ(Seen(1, 12, 30, 34), "(F)ail   - Return error to program");
  EXPECT_EQ(Seen(1, 13, 30, 10), std::string(10, ' '));
  ExpectScreenRestored();
}

// As above, status 0 shows that the prompt ended the program, and 3 would show that it returned.
TEST_F(RuntimeWindowDeathTest, AbortEndsTheProgramWithZero) {
  EXPECT_EXIT(
      {
        Keys({'a'});
        CriticalErrorPrompt(DiskWriteError(EIO));
        std::exit(3);
      },
      testing::ExitedWithCode(0), "");
}

}  // namespace
}  // namespace lenslog
