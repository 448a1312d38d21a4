#include "app/rebuild_screens.h"

#include <string>

#include "app/declarations.h"
#include "app/palette.h"
#include "app/screen_builder.h"
#include "engine/ops/build.h"
#include "engine/ops/pack.h"
#include "platform/bell.h"
#include "platform/display.h"
#include "screen/screen.h"

namespace lenslog {
namespace {

using namespace palette;

constexpr uint8_t kNoticeColour = kBrightRed;

// A window of three rows exactly as wide as its notice and its frame.
BuiltScreen BuildNotice(std::string_view notice, uint8_t frame) {
  ScreenBuilder b;
  const uint8_t cols = uint8_t(notice.size() + 2);
  b.SingleBox(1, 1, 3, cols, frame, kNoticeColour);
  b.Text(2, 2, kBlinkingYellowOnBlue, std::string(notice));
  return b.Finish(ScreenDecl{.colour = kNoticeColour, .rows = 3, .cols = cols});
}

const ScreenDecl& RebuildNotice() {
  static const BuiltScreen s = BuildNotice(" Rebuilding Keys & Indexes ... ", kBrightRed);
  return s.decl;
}

const ScreenDecl& OptimizeNotice() {
  static const BuiltScreen s = BuildNotice(" Optimizing Lenslog ", kWhite);
  return s.decl;
}

// The notice stays up while the operation runs, shown on the terminal
// before it starts (no key is read until it ends); the beep is the
// speaker's 100 Hz for a tenth of a second, which a terminal rings as its
// bell.
void RunUnderNotice(const ScreenDecl& notice, ErrorCode (*operation)(DataFile&)) {
  Screen open = Screen::Open(notice);
  HideCursor();
  CurrentDisplay().Present();
  Sound(100, 10);
  operation(ITM_FILE);
}

ErrorCode BuildAllKeys(DataFile& file) { return Build(file); }

}  // namespace

void INDEXMENU() { RunUnderNotice(RebuildNotice(), BuildAllKeys); }
void PARKMENU() { RunUnderNotice(OptimizeNotice(), Pack); }

}  // namespace lenslog
