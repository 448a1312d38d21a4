// What the screen tests share: a fixed clock, a scripted keyboard, a bell
// that counts and a headless display, with the video memory cleared.
#pragma once

#include <gtest/gtest.h>

#include <string>

#include "platform/bell.h"
#include "platform/clock.h"
#include "platform/display.h"
#include "platform/keyboard.h"
#include "platform/scripted_keyboard.h"
#include "platform/video.h"
#include "platform/video_text.h"
#include "screen/colour.h"
#include "screen/entry.h"
#include "screen/screen.h"

namespace lenslog {

class ScreenFixture : public ::testing::Test {
 protected:
  void SetUp() override {
    SetClock(&clock_);
    SetKeyboard(&keys_);
    SetBell(&bell_);
    SetDisplay(&display_);
    Video().Fill(Cell{' ', 0x07});
    SetLastArea({});
    DropColourOverride();
    Alert();
    SetInsertMode(false);
    SetHelpHook({});
    SetBlankOutMinutes(0);
  }
  void TearDown() override {
    SetKeyboard(nullptr);
    SetBell(nullptr);
    SetDisplay(nullptr);
    SetClock(nullptr);
  }

  // The characters of a row from `col`, `width` of them.
  static std::string Text(int row, int col, int width) { return RowBytes(Video(), row).substr(std::size_t(col - 1), std::size_t(width)); }
  static uint8_t AttrAt(int row, int col) { return Video().at(row, col).attr; }

  FixedClock clock_;
  ScriptedKeyboard keys_{clock_};
  CountingBell bell_;
  HeadlessDisplay display_;
};

}  // namespace lenslog
