// The terminal session: the program's keyboard, display and bell on a Linux
// terminal. It puts the terminal into raw mode and its own modes (alternate
// screen, no auto-wrap, application keypad, bracketed paste, and the kitty
// keyboard protocol when the terminal answers for it, else xterm's
// modifyOtherKeys; neither on the Linux console nor on a plain VT), shows
// the video memory through the renderer whenever the program waits for a
// key or asks, and decodes what the keyboard sends. A terminal that answers
// the question for a 24-bit colour gets the exact palette. The terminal is
// put back on every way out (platform/terminal_restore.h).
//
// Ctrl-Z suspends the program to the shell; when it is continued the
// terminal is set up again and the screen drawn whole.
//
// A terminal smaller than 80 x 25 shows a notice with its size instead of
// the screen until it is made large enough, and takes no key the user
// cannot see: keys typed before the shrink and while small are dropped,
// with a bell at most once a second. Ctrl-C (Ctrl-Break) is kept and acts
// once the screen can be drawn again, whole. A larger terminal shows the
// screen at its top left.
#pragma once

#include <cstdint>
#include <deque>
#include <memory>
#include <optional>
#include <string_view>

#include "base/status.h"
#include "platform/bell.h"
#include "platform/display.h"
#include "platform/key_decoder.h"
#include "platform/keyboard.h"
#include "platform/renderer.h"
#include "platform/terminal_settings.h"

namespace lenslog {

class Terminal final : public Keyboard, public Display, public Bell {
 public:
  // Takes over the terminal of standard input and output. Fails with 6
  // ("INVALID HANDLE") when they are not a terminal. One session at a time.
  static Result<std::unique_ptr<Terminal>> Open(const TerminalSettings& settings);
  // The same on a given terminal (a pseudo-terminal in tests).
  static Result<std::unique_ptr<Terminal>> Open(const TerminalSettings& settings, int in_fd,
                                                int out_fd);
  // Open on standard input and output, or says on standard error why not
  // (prefixed by `program`) and returns null: a terminal that cannot move
  // the cursor is told so before anything is written to it.
  static std::unique_ptr<Terminal> OpenOrSayWhy(const char* program,
                                                const TerminalSettings& settings);
  ~Terminal() override;  // puts the terminal back
  Terminal(const Terminal&) = delete;
  Terminal& operator=(const Terminal&) = delete;

  // Makes this the program's keyboard, display and bell (until destroyed).
  void Install();
  KeyboardProtocol protocol() const { return protocol_; }

  // Display
  void Present() override;
  void SetBlanked(bool blanked) override;
  bool Monochrome() const override {
    return renderer_.options().colours == ColourMode::kMonochrome;
  }
  // Bell
  void Beep() override;
  void Tone(int hz, int ticks) override;

 protected:
  KeyCode Poll(int ms) override;
  void Pop() override;

 private:
  Terminal(int in_fd, int out_fd, const TerminalSettings& settings);
  void ChooseProtocol();
  // Waits up to `ms` for bytes and decodes them; settles a due time-out.
  void Input(int ms);
  void Dispatch(const KeyEvent& event);
  void TakeSignals();
  // Reads the terminal's size; a change shows the notice or redraws whole.
  void MeasureSize();
  // The terminal is too small: the keys queued so far go, breaks stay.
  void DropTypeAhead();
  // A key that comes while the terminal is too small: a bell at most once a second.
  void RefuseUnseenKey();
  KeyCode FrontKey();
  void Write(std::string_view bytes);

  int in_fd_;
  int out_fd_;
  KeyDecoder decoder_;
  Renderer renderer_;
  std::deque<KeyCode> queue_;  // decoded keys not yet taken, with break marks
  KeyboardProtocol protocol_ = KeyboardProtocol::kLegacy;
  bool kitty_answered_ = false;
  bool direct_colour_answered_ = false;
  bool device_answered_ = false;
  bool too_small_ = false;
  int cols_ = 0;
  int rows_ = 0;
  std::optional<uint64_t> small_bell_at_ms_;  // the last bell for a key refused while small
  bool blanked_ = false;
  bool installed_ = false;
};

}  // namespace lenslog
