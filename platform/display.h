// The display behind the video memory: what the program needs to know about
// it and the few things it asks of it besides cells.
#pragma once

#include <cstdint>

namespace lenslog {

class Display {
 public:
  virtual ~Display() = default;
  // Shows the video memory now (a backend that shows it at every key wait
  // needs this only before long work without keys).
  virtual void Present() = 0;
  // Switches the picture off (the blank-out: nothing shown, no cursor) or on
  // again; the video memory is untouched.
  virtual void SetBlanked(bool blanked) = 0;
  // Whether colours must be mapped to monochrome (MonochromeAttribute).
  virtual bool Monochrome() const = 0;
};

// The display of the program; never null. Until one is set it is headless:
// it shows nothing and keeps its state for tests to read.
Display& CurrentDisplay();
void SetDisplay(Display* display);  // nullptr restores the headless one

// A display for tests: counts presents, remembers the blank-out.
class HeadlessDisplay final : public Display {
 public:
  void Present() override { ++presents; }
  void SetBlanked(bool b) override { blanked = b; }
  bool Monochrome() const override { return monochrome; }

  int presents = 0;
  bool blanked = false;
  bool monochrome = false;
};

// The monochrome mapping of a colour attribute: blink and bright are kept,
// the underline attribute stays; otherwise bright gives 0x70 on a light-grey
// background and 0x07 elsewhere; without bright, equal foreground and
// background give 0x00, a light-grey background 0x70, a non-black foreground
// 0x07 and a black foreground 0x70. Mapping twice changes nothing.
uint8_t MonochromeAttribute(uint8_t attr);

}  // namespace lenslog
