// The "Program Stop" prompt and the break check.
#include <cstdlib>
#include <string>

#include "base/end_reason.h"
#include "platform/ctrl_break.h"
#include "platform/display.h"
#include "platform/halt.h"
#include "platform/keyboard.h"
#include "platform/video.h"
#include "screen/centre.h"
#include "screen/window_frame.h"
#include "screen/windows.h"

namespace lenslog {
namespace {

constexpr WindowRect kStopRect{10, 16, 7, 50};
constexpr int kTextCol = 18;
constexpr int kTextWidth = 46;
constexpr int kMessageRow = 13;
constexpr int kMoreRow = 14;
constexpr int kChoiceRow = 15;

bool in_prompt = false;

// A Ctrl-Break while the prompt is up ends the program.
void EndOnBreak() {
  SetEndReason(ErrorCode::kBreakAbort);
  std::exit(0);
}

// A message longer than its line goes on in the blank line below it, broken
// after the last blank that fits, so that an error text is read whole.
struct MessageLines {
  std::string_view first;
  std::string_view more;
};

MessageLines SplitMessage(std::string_view text) {
  const size_t width = size_t(kTextWidth);
  if (text.size() <= width) return {text, {}};
  size_t cut = text.rfind(' ', width);
  if (cut == std::string_view::npos || cut == 0) cut = width;
  return {text.substr(0, cut), text.substr(cut)};
}

void DrawAndWait(std::string_view text) {
  VideoMemory& video = Video();
  SavedArea saved(video, kStopRect);
  video.cursor().visible = false;
  DrawWindow(video, kStopRect, kRuntimeWindowAttr, !CurrentDisplay().Monochrome(),
             "Program Stop  " + std::string(kRuntimeVersion));
  const MessageLines lines = SplitMessage(text);
  PutText(video, kMessageRow, kTextCol, Centre(lines.first, kTextWidth), kRuntimeWindowAttr);
  if (!lines.more.empty()) PutText(video, kMoreRow, kTextCol, Centre(lines.more, kTextWidth), kRuntimeWindowAttr);
  PutText(video, kChoiceRow, kTextCol,
          Centre("Press Esc to quit program, Enter to continue", kTextWidth), kRuntimeWindowAttr);
  for (;;) {
    KeyCode key = Keys().ReadKey();
    if (key == keys::kEsc) {
      SetEndReason(ErrorCode::kBreakAbort);
      std::exit(0);
    }
    if (key == keys::kEnter) return;
  }
}

// The prompt is shown once at a time; a Ctrl-Break while it is up ends the
// program instead of waiting for the next break check.
void ShowPrompt(std::string_view text) {
  if (in_prompt) return;
  in_prompt = true;
  const BreakHook earlier = SetBreakHook(EndOnBreak);
  DrawAndWait(text);
  SetBreakHook(earlier);
  in_prompt = false;
}

}  // namespace

void Stop(std::string_view message) { ShowPrompt("'" + std::string(message) + "'"); }

void Stop() { ShowPrompt("NO REASON GIVEN"); }

void StopOnBreak() {
  if (TakeBreak()) Stop("Ctrl-Break");
}

}  // namespace lenslog
