// The critical-error prompt: a disk or device that failed inside a call,
// answered with Retry, Abort, Fail or Ignore.
#include <cerrno>
#include <cctype>
#include <cstdlib>
#include <cstring>
#include <span>
#include <string>

#include "base/end_reason.h"
#include "platform/display.h"
#include "platform/keyboard.h"
#include "platform/video.h"
#include "screen/window_frame.h"
#include "screen/windows.h"

namespace lenslog {
namespace {

constexpr WindowRect kCriticalRect{9, 12, 7, 54};
constexpr int kTextCol = 14;
constexpr int kChoiceCol = 30;
// The first choice shares this row with the label; the four device choices take rows 11 to 14.
constexpr int kActionRow = 11;
// "Action:" fills columns 14 to 20, so the chosen line starts right behind it.
constexpr int kEchoCol = 21;
constexpr uint8_t kHighlightAttr = 0x4E;  // bright yellow on red

constexpr uint16_t kWriteProtected = 0;
constexpr uint16_t kOutOfPaper = 9;
// Has no case of its own in FaultKind, whose default supplies the words for it.
constexpr uint16_t kGeneralFailure = 12;

struct Choice {
  char letter;
  std::string_view line;
  DeviceAnswer answer;
};

constexpr Choice kRetry{'R', "(R)etry  - After correcting error", DeviceAnswer::kRetry};
constexpr Choice kAbort{'A', "(A)bort  - End this program!", DeviceAnswer::kAbort};
constexpr Choice kFail{'F', "(F)ail   - Return error to program", DeviceAnswer::kFail};
constexpr Choice kIgnore{'I', "(I)gnore - Error is not important", DeviceAnswer::kIgnore};

constexpr Choice kDiskChoices[] = {kRetry, kAbort};
constexpr Choice kDeviceChoices[] = {kRetry, kAbort, kFail, kIgnore};
constexpr Choice kReportFileChoices[] = {kRetry, kFail};

// The report file is tested before the device flag, so an error that names a file offers Retry and
// Fail whatever its other fields say. The span points into the constant arrays above and stays
// valid after the return.
std::span<const Choice> ChoicesOf(const CriticalError& e) {
  if (!e.report_file.empty()) return kReportFileChoices;
  if (e.device) return kDeviceChoices;
  return kDiskChoices;
}

constexpr int kTextWidth = 51;  // columns 14 to 64

bool IsPrinter(std::string_view name) {
  // Compares three characters, case included: "LPT1" is a printer, "lpt1" is not.
  return name.substr(0, 3) == "PRN" || name.substr(0, 3) == "LPT";
}

// What went wrong, by the kind of device and the error code.
std::string FaultKind(const CriticalError& e) {
  if (e.device && IsPrinter(e.device_name)) {
    // On a printer only code 9 is told apart: code 2 on LPT1 reads "Printer off-line", not "Device
    // not ready".
    return e.code == kOutOfPaper ? "Printer out of paper" : "Printer off-line";
  }
  switch (e.code) {
    case kWriteProtected: return "Write to write protected disk";
    case 2: return "Device not ready";
    case 4: return "CRC data error";
    case 8: return "Sector not found";
    case kOutOfPaper: return "Printer out of paper";
    default: return "General failure";
  }
}

// A device whose failure has a cause in words names the kind beside itself
// and gives the second line to the cause.
std::string WhereLine(const CriticalError& e) {
  if (!e.report_file.empty()) return "Error on file " + e.report_file;
  if (e.device) {
    std::string name = e.device_name.substr(0, 8);
    // resize pads a short name with blanks, so the kind behind it starts in the same column
    // whatever the name's length.
    name.resize(8, ' ');
    if (!e.cause.empty()) return "Error on " + name + " " + FaultKind(e);
    return "Error on " + name;
  }
  // Drive 'A' with writing set gives "Error on disk A: during write".
  return std::string("Error on disk ") + e.drive + ": during " + (e.writing ? "write" : "read");
}

std::string KindLine(const CriticalError& e) {
  if (!e.cause.empty()) return e.cause;
  return FaultKind(e);
}

void DrawChoices(VideoMemory& video, const CriticalError& e) {
  PutText(video, kActionRow, kTextCol, "Action:", kRuntimeWindowAttr);
  int row = kActionRow;
  for (const Choice& choice : ChoicesOf(e)) {
    PutText(video, row, kChoiceCol, choice.line, kRuntimeWindowAttr);
    // The line starts with a parenthesis, so the letter to press is one column further right.
    video.at(row, kChoiceCol + 1).attr = kHighlightAttr;
    ++row;
  }
}

// Waits until a key matches a letter offered for this error. Other keys are passed over, such as F
// on a disk error, which offers R and A. The reference returned is to an element of the constant
// arrays.
const Choice& ReadChoice(const CriticalError& e) {
  for (;;) {
    KeyCode key = Keys().ReadKey();
    // toupper is defined for unsigned char values and EOF, so larger key codes must go first. A
    // lower-case r then counts as R.
    if (key > 0xFF) continue;
    char letter = char(std::toupper(int(key)));
    for (const Choice& choice : ChoicesOf(e)) {
      if (choice.letter == letter) return choice;
    }
  }
}

// Keeps a line from running past column 64 when a file name or system message is long.
std::string Cut(std::string text) {
  if (text.size() > size_t(kTextWidth)) text.resize(size_t(kTextWidth));
  return text;
}

}  // namespace

// The name must not be empty: a filled report_file is what makes ChoicesOf and WhereLine treat
// this as a report file's error. KindLine shows the cause, so the code is not set.
CriticalError ReportFileError(std::string_view name, int os_errno) {
  CriticalError e;
  e.writing = true;
  e.report_file = std::string(name);
  e.cause = "Cannot write " + e.report_file + ": " + std::strerror(os_errno);
  return e;
}

// EROFS, a read-only file system, becomes the write-protect code; other values become 12, shown as
// "General failure".
CriticalError DiskWriteError(int os_errno) {
  CriticalError e;
  e.writing = true;
  e.code = os_errno == EROFS ? kWriteProtected : kGeneralFailure;
  return e;
}

// Abort ends the program in here, so a caller gets back Retry, Fail or Ignore.
DeviceAnswer CriticalErrorPrompt(const CriticalError& e) {
  VideoMemory& video = Video();
  DeviceAnswer answer;
  {
    // The inner block must close before the exit below: std::exit does not destroy local objects,
    // so the destructor of saved would not run from there.
    SavedArea saved(video, kCriticalRect);
    video.cursor().visible = false;
    DrawWindow(video, kCriticalRect, kRuntimeWindowAttr, !CurrentDisplay().Monochrome());
    bool fat = !e.device && e.allocation_table;
    PutText(video, kCriticalRect.top, kTextCol, Cut(fat ? "File allocation table" : WhereLine(e)),
            kRuntimeWindowAttr);
    PutText(video, kCriticalRect.top + 1, kTextCol, Cut(fat ? "Memory image corrupt" : KindLine(e)),
            kRuntimeWindowAttr);
    if (e.device && !e.setting.empty()) {
      PutText(video, kCriticalRect.bottom(), kTextCol, Cut(" Printer setting: " + e.setting + " "),
              kRuntimeWindowAttr);
    }
    DrawChoices(video, e);
    const Choice& choice = ReadChoice(e);
    PutText(video, kActionRow, kEchoCol, choice.line, kRuntimeWindowAttr);
    answer = choice.answer;
  }
  if (answer == DeviceAnswer::kAbort) {
    SetEndReason(ErrorCode::kCriticalErrorAbort);
    std::exit(0);
  }
  return answer;
}

}  // namespace lenslog
