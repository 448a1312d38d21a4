// Invariants: while a window is up, `saved_` holds the display as it was
// before the request and `drawn_` the display with the window drawn and no
// reference highlighted; `selected_` indexes `refs_` whenever it is not
// empty.
#include "help/help_session.h"

#include <algorithm>
#include <vector>

#include "help/help_refs.h"
#include "platform/bell.h"
#include "platform/display.h"
#include "platform/keyboard.h"
#include "platform/video.h"
#include "screen/colour.h"
#include "screen/window_frame.h"

namespace lenslog {
namespace {

// The back list gives up its oldest names beyond this many.
constexpr size_t kBackListMax = 256;

bool IsFunctionKey(KeyCode k) { return k >= keys::kFunctionBase && k < keys::kShiftFunctionBase + 13; }

bool ClosesMessage(KeyCode k) {
  return k == keys::kEsc || k == keys::kEnter || k == keys::kPgDn || k == keys::kCtrlEsc || k == keys::kCtrlEnter ||
         k == keys::Ctrl('Q');
}

// On a monochrome display the colours that tell the text, the references
// and the selected reference apart all map to one. There the window's own
// colour (that of its first cell inside the frame) shows as normal text, the
// references underlined and the selected one in reverse video; any other
// colour shows as the display maps it (bright, for headings).
constexpr uint8_t kMonoText = 0x07;
constexpr uint8_t kMonoRef = 0x01;       // underlined
constexpr uint8_t kMonoSelected = 0x70;  // reverse

bool Monochrome() { return CurrentDisplay().Monochrome(); }

uint8_t WindowColour(const HelpWindow& w) {
  const bool framed = w.height > 2 && w.width > 2;
  return w.cells.empty() ? 0 : w.cells[framed ? size_t(w.width + 1) : 0].attr;
}

// Draws the window's cells; a see-through cell of a byte-coded file shows
// the character beneath when it is blank, and the colour beneath (modified
// by its flags) when bits 5 and 6 of its flags read 0x20.
void DrawWindow(const HelpWindow& w, HelpPlace place, bool see_through, VideoMemory& video) {
  const uint8_t own = WindowColour(w);
  auto shown = [own](uint8_t attr) { return Monochrome() && attr == own ? kMonoText : DisplayAttr(attr); };
  for (int r = 0; r < w.height; ++r) {
    for (int c = 0; c < w.width; ++c) {
      const size_t i = size_t(r * w.width + c);
      const Cell& src = w.cells[i];
      const uint8_t flags = w.flags[i];
      Cell& dst = video.at(place.top + r, place.left + c);
      if (see_through && (flags & kCellSeeThrough)) {
        if (src.ch != ' ' && src.ch != 0) dst.ch = src.ch;
        const bool beneath = (flags & (kCellSeeThrough | kCellOwnColour)) == kCellSeeThrough;
        dst.attr = beneath ? DisplayAttr(ModifyColour(dst.attr, flags)) : shown(src.attr);
      } else {
        dst = Cell{src.ch, shown(src.attr)};
      }
    }
  }
}

// The references underlined and their highlight reversed, on a monochrome
// display.
void MarkRefsInMonochrome(std::vector<ScreenRef>& refs, VideoMemory& video) {
  if (!Monochrome()) return;
  for (ScreenRef& ref : refs) {
    for (int c = ref.col; c < ref.col + ref.width; ++c) video.at(ref.row, c).attr = kMonoRef;
    ref.normal = kMonoRef;
    ref.highlight = kMonoSelected;
  }
}

class HelpSession {
 public:
  HelpSession(File& file, HelpIndex& index, std::string start, HelpField field)
      : file_(file), index_(index), start_(std::move(start)), field_(field), saved_(Video()) {}

  void Run() {
    std::string name = start_;
    while (Show(name)) {
      const Next next = Wait();
      if (next == Next::kClose) break;
      if (next == Next::kFollow) {
        name = Follow(name);
      } else if (next == Next::kBack) {
        name = back_.back();
        back_.pop_back();
      } else {
        back_.clear();
        name = start_;
      }
    }
    Video() = saved_;
  }

 private:
  enum class Next { kClose, kFollow, kBack, kRestart };

  // Puts the window `name` over the saved display; false when the help is
  // to close (after a message, or for a missing RETURN window).
  bool Show(const std::string& name) {
    Video() = saved_;
    entry_ = index_.Find(name);
    if (entry_ == nullptr) {
      if (name != kReturnTopic) ShowHelpMessage(kNoHelpForTopic);
      return false;
    }
    Result<HelpWindow> w = ReadHelpWindow(file_, index_.signature, entry_->offset);
    if (!w.ok()) {
      ShowHelpMessage(kNoHelpForTopic);
      return false;
    }
    window_ = std::move(*w);
    const HelpPlace place = PlaceHelpWindow(window_, field_.row, field_.col, field_.width);
    DrawWindow(window_, place, index_.signature == kHelpByteCoded, Video());
    Video().cursor().visible = false;
    drawn_ = Video();
    refs_ = LayOutRefs(window_, place, drawn_);
    MarkRefsInMonochrome(refs_, Video());
    drawn_ = Video();
    selected_ = refs_.empty() ? 0 : std::clamp(int(entry_->last_ref) - 1, 0, int(refs_.size()) - 1);
    return true;
  }

  // Pushes the window left on the back list, remembers its selection and
  // gives the name of the window to show next.
  std::string Follow(const std::string& name) {
    if (back_.size() == kBackListMax) back_.erase(back_.begin());
    back_.push_back(name);
    if (refs_.empty()) return window_.refs.front().target;
    entry_->last_ref = uint8_t(selected_ + 1);
    return refs_[size_t(selected_)].target;
  }

  Next Wait() {
    for (;;) {
      if (!refs_.empty()) Paint(selected_, true);
      KeyCode key = Keys().ReadKey();
      if (key == keys::ShiftF(1)) key = keys::F(1);
      if (key == keys::kPgDn) key = keys::kEnter;
      if (key == keys::kEsc || key == keys::kCtrlEsc || key == keys::Ctrl('Q')) return Next::kClose;
      if (key == keys::kEnter || key == keys::kCtrlEnter) return window_.refs.empty() ? Next::kClose : Next::kFollow;
      if (key == keys::kPgUp) {
        if (!back_.empty()) return Next::kBack;
      } else if (key == keys::F(1)) {
        if (!back_.empty()) return Next::kRestart;
        Beep();
      } else if (!refs_.empty()) {
        Select(key);
      } else if (IsFunctionKey(key)) {
        Beep();
      }
    }
  }

  // The keys that move the selection among the window's references.
  void Select(KeyCode key) {
    const int n = int(refs_.size());
    int to = selected_;
    switch (key) {
      case keys::kTab: to = (selected_ + 1) % n; break;
      case keys::kShiftTab: to = (selected_ + n - 1) % n; break;
      case keys::kHome: to = 0; break;
      case keys::kEnd: to = n - 1; break;
      case keys::kLeft: to = MoveSelection(refs_, selected_, HelpDir::kLeft); break;
      case keys::kRight: to = MoveSelection(refs_, selected_, HelpDir::kRight); break;
      case keys::kUp: to = MoveSelection(refs_, selected_, HelpDir::kUp); break;
      case keys::kDown: to = MoveSelection(refs_, selected_, HelpDir::kDown); break;
      default:
        if (keys::IsCharacter(key)) {
          const int found = FindByLetter(refs_, selected_, uint8_t(key));
          if (found < 0) Beep();
          else to = found;
        } else if (IsFunctionKey(key)) {
          Beep();
        }
    }
    if (to == selected_) return;
    Paint(selected_, false);
    selected_ = to;
  }

  void Paint(int i, bool highlighted) {
    const ScreenRef& ref = refs_[size_t(i)];
    for (int c = ref.col; c < ref.col + ref.width; ++c) {
      Video().at(ref.row, c).attr = highlighted ? DisplayAttr(ref.highlight) : drawn_.at(ref.row, c).attr;
    }
  }

  File& file_;
  HelpIndex& index_;
  const std::string start_;
  const HelpField field_;
  const VideoMemory saved_;
  VideoMemory drawn_;
  std::vector<std::string> back_;
  HelpIndexEntry* entry_ = nullptr;
  HelpWindow window_;
  std::vector<ScreenRef> refs_;
  int selected_ = 0;
};

}  // namespace

void RunHelpSession(File& file, HelpIndex& index, const std::string& start, HelpField field) {
  HelpSession(file, index, start, field).Run();
}

void ShowHelpMessage(std::string_view text) {
  const VideoMemory saved = Video();
  DrawWindow(Video(), WindowRect{9, 20, 3, 40}, DisplayAttr(kRuntimeWindowAttr), false, text);
  Video().cursor().visible = false;
  Beep();
  while (!ClosesMessage(Keys().ReadKey())) {
  }
  Video() = saved;
}

}  // namespace lenslog
