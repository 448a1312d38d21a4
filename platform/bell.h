// The bell and the speaker tone. A terminal rings its bell (BEL) for both;
// it cannot sound a pitch.
#pragma once

#include <vector>

namespace lenslog {

class Bell {
 public:
  virtual ~Bell() = default;
  virtual void Beep() = 0;
  // Sounds `hz` for `ticks` timer ticks of 55 ms and returns when they have
  // passed.
  virtual void Tone(int hz, int ticks) = 0;
};

// The bell the program rings; never null. Until one is set it is silent.
Bell& CurrentBell();
void SetBell(Bell* bell);  // nullptr restores the silent one

// The beep of illegal keys and message boxes.
inline void Beep() {
  CurrentBell().Beep();
}
// The sound statement: the duration in hundredths of a second becomes whole
// timer ticks, rounded down (10 hundredths give 1 tick).
void Sound(int hz, int hundredths);

// Counts what rings; for tests.
class CountingBell final : public Bell {
 public:
  struct ToneCall {
    int hz;
    int ticks;
    friend bool operator==(const ToneCall&, const ToneCall&) = default;
  };
  void Beep() override { ++beeps; }
  void Tone(int hz, int ticks) override { tones.push_back({hz, ticks}); }

  int beeps = 0;
  std::vector<ToneCall> tones;
};

}  // namespace lenslog
