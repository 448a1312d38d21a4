/*
 * Checks the scripted keyboard, Ctrl-Break and the bell without real time or hardware. Keys are
 * queued with delays, and reading one moves a fixed clock forward to the moment it is due, running
 * the idle hook on the way. Clock, break flag, break hook and bell are global, so they are put
 * back after use.
 */
#include <gtest/gtest.h>

#include "platform/bell.h"
#include "platform/clock.h"
#include "platform/ctrl_break.h"
#include "platform/scripted_keyboard.h"

namespace lenslog {
namespace {

class ScriptedKeyboardTest : public ::testing::Test {
 protected:
  void SetUp() override {
    SetClock(&clock_);
    TakeBreak();
  }
  // The clock is a member and dies with the fixture, so the global pointer to it must be cleared
  // first.
  void TearDown() override {
    SetClock(nullptr);
    SetBreakHook(nullptr);
    TakeBreak();
  }
  // Must stay above kb_, which is built from it, as members are initialised in the order of
  // declaration.
  FixedClock clock_;
  ScriptedKeyboard kb_{clock_};
};

TEST_F(ScriptedKeyboardTest, ReadsKeysInOrderAndPeeksWithoutTaking) {
  kb_.Type("Ab").Press({keys::kEnter, keys::F(1)});
  EXPECT_EQ(kb_.KeyWaiting(), 'A');
  EXPECT_EQ(kb_.KeyWaiting(), 'A');
  EXPECT_EQ(kb_.ReadKey(), 'A');
  EXPECT_EQ(kb_.ReadKey(), 'b');
  EXPECT_EQ(kb_.ReadKey(), keys::kEnter);
  EXPECT_EQ(kb_.ReadKey(), keys::F(1));
  EXPECT_EQ(kb_.KeyWaiting(), keys::kNone);
  EXPECT_EQ(clock_.MonotonicMs(), 0u);
}

TEST_F(ScriptedKeyboardTest, WaitingMovesTheClockAndRunsTheIdleHook) {
  int ticks = 0;
  kb_.SetIdleHook([&] { ++ticks; });
  kb_.Key('x', 1000);
  EXPECT_EQ(kb_.KeyWaiting(), keys::kNone);  // not due yet
  EXPECT_EQ(kb_.ReadKey(), 'x');
  EXPECT_EQ(clock_.MonotonicMs(), 1000u);
  EXPECT_EQ(ticks, 1000 / kTickMs);
}

// The limit is in hundredths of a second, so 50 is 500 ms. Delays add up: b is due at 300 + 600 =
// 900 ms, and the wait from 300 ends at 800. The last wait, 100 ms, ends exactly at 900 and still
// gets the key.
TEST_F(ScriptedKeyboardTest, ReadWithinATimeLimit) {
  kb_.Key('a', 300).Key('b', 600);
  EXPECT_EQ(kb_.ReadKeyWithin(50), 'a');  // due at 300 ms, within 500
  EXPECT_EQ(clock_.MonotonicMs(), 300u);
  EXPECT_EQ(kb_.ReadKeyWithin(50), keys::kNone);  // due at 900 ms, not by 800
  EXPECT_EQ(clock_.MonotonicMs(), 800u);
  EXPECT_EQ(kb_.ReadKeyWithin(0), keys::kNone);
  EXPECT_EQ(kb_.ReadKeyWithin(10), 'b');
}

void CountBreak() {
  static int calls = 0;
  ++calls;
  // The flag must already be up when the hook runs; the counter only labels a failure.
  EXPECT_TRUE(BreakPending()) << calls;
}

void OtherHook() {}

TEST_F(ScriptedKeyboardTest, CtrlBreakRaisesTheFlagAndTheReadGoesOn) {
  SetBreakHook(&OtherHook);
  EXPECT_EQ(SetBreakHook(&CountBreak), &OtherHook);
  kb_.Key('a').Break(100).Key('b');
  EXPECT_EQ(kb_.ReadKey(), 'a');
  // The break is due 100 ms after a, so it happens during the second read, which still returns b.
  EXPECT_FALSE(BreakPending());
  EXPECT_EQ(kb_.ReadKey(), 'b');
  EXPECT_TRUE(TakeBreak());
  EXPECT_FALSE(TakeBreak());
}

TEST_F(ScriptedKeyboardTest, AnEmptyScriptAnswersWithTheKeyGivenOrAborts) {
  kb_.SetWhenEmpty(keys::kEsc);
  EXPECT_EQ(kb_.ReadKey(), keys::kEsc);
  EXPECT_EQ(kb_.ReadKey(), keys::kEsc);
  // No answer is set for this one, so an empty script ends the process, in a child here, instead
  // of waiting forever.
  ScriptedKeyboard stuck(clock_);
  EXPECT_DEATH(stuck.ReadKey(), "run out of keys");
}

// Part of a tick counts as a whole one: 10 hundredths are one tick and 11 are two. A length of 0
// stays 0 and still reaches the bell.
TEST(Bell, SoundTurnsHundredthsIntoWholeTicks) {
  CountingBell bell;
  SetBell(&bell);
  Sound(100, 10);
  Sound(440, 11);
  Sound(440, 0);
  Beep();
  SetBell(nullptr);
  EXPECT_EQ(bell.beeps, 1);
  const std::vector<CountingBell::ToneCall> want = {{100, 1}, {440, 2}, {440, 0}};
  EXPECT_EQ(bell.tones, want);
}

}  // namespace
}  // namespace lenslog
