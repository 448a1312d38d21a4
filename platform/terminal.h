// The terminal session: the program's keyboard, display and bell on a Linux
// terminal. It puts the terminal into raw mode and its own modes (alternate
// screen, no auto-wrap, application keypad, bracketed paste, and the kitty
// keyboard protocol when the terminal answers for it, else xterm's
// modifyOtherKeys; neither on the Linux console), shows the video memory
// through the renderer whenever the program waits for a key or asks, and
// decodes what the keyboard sends. The terminal is put back on every way
// out (platform/terminal_restore.h).
//
// A terminal smaller than 80 x 25 shows a notice with its size instead of
// the screen, and keys wait, until it is made large enough; a larger one
// shows the screen at its top left.
#pragma once

#include <cstdint>
#include <deque>
#include <memory>
#include <string_view>

#include "platform/bell.h"
#include "platform/display.h"
#include "platform/key_decoder.h"
#include "platform/keyboard.h"
#include "platform/renderer.h"
#include "platform/status.h"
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
  void MeasureSize();
  KeyCode FrontKey();
  void Write(std::string_view bytes);

  int in_fd_;
  int out_fd_;
  KeyDecoder decoder_;
  Renderer renderer_;
  std::deque<KeyCode> queue_;  // decoded keys not yet taken, with break marks
  KeyboardProtocol protocol_ = KeyboardProtocol::kLegacy;
  bool kitty_answered_ = false;
  bool device_answered_ = false;
  bool too_small_ = false;
  bool blanked_ = false;
  bool installed_ = false;
};

}  // namespace lenslog
