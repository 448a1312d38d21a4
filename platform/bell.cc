/*
 * Keeps one replaceable bell behind current, with a silent object standing in for null so that
 * callers need no check.
 */
#include "platform/bell.h"

namespace lenslog {
namespace {

class SilentBell final : public Bell {
 public:
  void Beep() override {}
  void Tone(int, int) override {}
};

SilentBell silent_bell;
Bell* current = &silent_bell;

}  // namespace

Bell& CurrentBell() {
  return *current;
}
void SetBell(Bell* bell) {
  current = bell ? bell : &silent_bell;
}

void Sound(int hz, int hundredths) {
  // 18.2 ticks per second: one tick is 5.5 hundredths.
  const int ticks = hundredths > 0 ? hundredths * 10 / 55 : 0;
  // Under 6 hundredths the bell still gets the call, with 0 ticks: 5 * 10 / 55 is 0.
  CurrentBell().Tone(hz, ticks);
}

}  // namespace lenslog
