// What the tests of the program's screens share: the in-memory files with
// the data directory "/data", a fixed clock (20 December 2026, 2:05 PM), a
// scripted keyboard whose keys come 200 ms apart, a counting bell, and a
// display that keeps every new look of the screen while the program waits
// for a key.
#pragma once

#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "app/declarations.h"
#include "base/errors.h"
#include "engine/format/datafile.h"
#include "engine/format/file_names.h"
#include "platform/bell.h"
#include "platform/clock.h"
#include "platform/display.h"
#include "platform/files.h"
#include "platform/keyboard.h"
#include "platform/scripted_keyboard.h"
#include "platform/video.h"
#include "platform/video_text.h"
#include "screen/colour.h"
#include "screen/entry.h"
#include "screen/screen.h"

namespace lenslog {

// One look of the screen: the characters and the attributes of every row.
struct Look {
  std::vector<std::string> rows;
  std::vector<std::vector<uint8_t>> attrs;
  bool operator==(const Look&) const = default;
  static Look Now() {
    Look look;
    for (int r = 1; r <= kRows; ++r) {
      look.rows.push_back(RowBytes(Video(), r));
      std::vector<uint8_t> a;
      for (int c = 1; c <= kCols; ++c) a.push_back(Video().at(r, c).attr);
      look.attrs.push_back(std::move(a));
    }
    return look;
  }
  // `width` characters of a row from a column, both from 1.
  std::string Text(int row, int col, int width) const {
    return rows[size_t(row - 1)].substr(size_t(col - 1), size_t(width));
  }
  uint8_t Attr(int row, int col) const { return attrs[size_t(row - 1)][size_t(col - 1)]; }
  bool Shows(std::string_view text) const {
    for (const std::string& r : rows)
      if (r.find(text) != std::string::npos) return true;
    return false;
  }
};

// A display that keeps the screen each time it is shown.
class RecordingDisplay final : public Display {
 public:
  void Present() override { Keep(); }
  void SetBlanked(bool) override {}
  bool Monochrome() const override { return false; }
  void Keep() {
    Look now = Look::Now();
    if (looks.empty() || !(looks.back() == now)) looks.push_back(std::move(now));
  }
  std::vector<Look> looks;
};

class AppFixture : public ::testing::Test {
 protected:
  void SetUp() override {
    SetFiles(fs_.get());
    SetDataDirectory("/data");
    SetClock(&clock_);
    SetKeyboard(&keys_);
    SetBell(&bell_);
    SetDisplay(&display_);
    keys_.SetIdleHook([this] { display_.Keep(); });
    Video().Fill(Cell{' ', 0x07});
    SetLastArea({});
    DropColourOverride();
    Alert();
    ClearError();
    std::memset(&CON, ' ', sizeof CON);
    std::memset(MESSAGE, ' ', sizeof MESSAGE);
    ACTION = 0;
  }
  void TearDown() override {
    ITM_FILE.Close();
    CON_FILE.Close();
    keys_.SetIdleHook({});
    SetKeyboard(nullptr);
    SetBell(nullptr);
    SetDisplay(nullptr);
    SetClock(nullptr);
    SetDataDirectory("");
    SetFiles(nullptr);
  }

  // Keys that come one after the other, late enough for the display to keep
  // the screen that waits for each.
  void Keys(std::initializer_list<KeyCode> keys) {
    for (KeyCode k : keys) keys_.Key(k, 200);
  }
  void Type(std::string_view text) {
    for (char c : text) keys_.Key(KeyCode(uint8_t(c)), 200);
  }
  // The last look that shows the text; fails the test when none does.
  const Look& LookWith(std::string_view text) {
    for (auto it = display_.looks.rbegin(); it != display_.looks.rend(); ++it)
      if (it->Shows(text)) return *it;
    ADD_FAILURE() << "never shown: " << text;
    static const Look none = Look::Now();
    return none;
  }
  const Look& LastLook() {
    if (display_.looks.empty()) display_.Keep();
    return display_.looks.back();
  }

  std::unique_ptr<FileSystem> fs_ = NewMemFileSystem();
  FixedClock clock_{DateTime{2026, 12, 20, 14, 5, 0, 0}};
  ScriptedKeyboard keys_{clock_};
  CountingBell bell_;
  RecordingDisplay display_;
};

}  // namespace lenslog
