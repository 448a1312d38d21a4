// The "Program Halt" window.
#include <string>
#include <vector>

#include "platform/ctrl_break.h"
#include "platform/display.h"
#include "platform/keyboard.h"
#include "platform/video.h"
#include "screen/centre.h"
#include "screen/window_frame.h"
#include "screen/windows.h"

namespace lenslog {
namespace {

constexpr WindowRect kHaltRect{8, 10, 12, 63};
constexpr int kReportRow = 17;
constexpr int kReportCol = 12;
constexpr int kReportLastCol = 70;
constexpr int kFirstReportRow = 10;  // the rows below the title scroll
constexpr int kLinesPerPause = 8;
constexpr int kPauseRow = 18;

// Long lines wrap at column 70.
std::vector<std::string> WrapLines(const std::vector<std::string>& lines) {
  const std::size_t width = kReportLastCol - kReportCol + 1;
  std::vector<std::string> out;
  for (const std::string& line : lines) {
    std::size_t at = 0;
    do {
      out.push_back(line.substr(at, width));
      at += width;
    } while (at < line.size());
  }
  return out;
}

void ScrollUp(VideoMemory& video) {
  for (int row = kFirstReportRow; row < kReportRow; ++row) {
    for (int col = kReportCol; col <= kReportLastCol; ++col) {
      video.at(row, col) = video.at(row + 1, col);
    }
  }
  PutText(video, kReportRow, kReportCol, std::string(kReportLastCol - kReportCol + 1, ' '),
          kRuntimeWindowAttr);
}

void Pause(VideoMemory& video) {
  const int inner = kHaltRect.cols - 2;
  PutText(video, kPauseRow, kHaltRect.left + 1, Centre("Press any key to continue", inner),
          kRuntimeWindowAttr);
  Keys().ReadKey();
  PutText(video, kPauseRow, kHaltRect.left + 1, std::string(std::size_t(inner), ' '),
          kRuntimeWindowAttr);
}

}  // namespace

void ShowHaltWindow(const std::vector<std::string>& report_lines) {
  // The halt goes on to the dump file and exit code 255 whatever is pressed:
  // a Ctrl-Break while the report is read must not bring up the stop prompt,
  // whose Esc would end the program with 0 and no report.
  TakeBreak();
  SetBreakHook(nullptr);
  VideoMemory& video = Video();
  SavedArea saved(video, kHaltRect);
  video.cursor().visible = false;
  DrawWindow(video, kHaltRect, kRuntimeWindowAttr, !CurrentDisplay().Monochrome(), "Program Halt");
  std::vector<std::string> lines = WrapLines(report_lines);
  for (std::size_t i = 0; i < lines.size(); ++i) {
    ScrollUp(video);
    PutText(video, kReportRow, kReportCol, lines[i], kRuntimeWindowAttr);
    bool last = i + 1 == lines.size();
    if ((i + 1) % kLinesPerPause == 0 || last) Pause(video);
  }
}

}  // namespace lenslog
