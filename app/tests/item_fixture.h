// What the tests of the equipment form and the browse lists share: the
// screen fixture's clock, scripted keyboard, bell and headless display, an
// equipment file in memory, and snapshots of the display taken while the
// procedure waits for its keys.
#pragma once

#include <gtest/gtest.h>

#include <cstring>
#include <map>
#include <string>
#include <string_view>

#include "app/declarations.h"
#include "base/decimal.h"
#include "engine/format/datafile.h"
#include "engine/format/file_names.h"
#include "engine/ops/records.h"
#include "platform/files.h"
#include "screen/tests/screen_fixture.h"

namespace lenslog {

struct Item {
  std::string dept;
  std::string make = "";
  std::string disc = "";
  int64_t cost_cents = 0;
  std::string vender = "";
  std::string model = "";
  std::string notes = "";
};

class ItemFixture : public ScreenFixture {
 protected:
  void SetUp() override {
    ScreenFixture::SetUp();
    files_ = NewMemFileSystem();
    SetFiles(files_.get());
    SetDataDirectory("/data");
    ASSERT_EQ(Create(ITM_FILE), ErrorCode::kNone);
    Clear(ITM_FILE);
    ACTION = 0;
    std::memset(MESSAGE, ' ', sizeof MESSAGE);
    keys_.SetIdleHook([this] { snapshots_[queued_ - int(keys_.Remaining())] = Video(); });
  }
  void TearDown() override {
    keys_.SetIdleHook({});
    ITM_FILE.Close();
    SetDataDirectory("");
    SetFiles(nullptr);
    ScreenFixture::TearDown();
  }

  template <size_t N>
  static void Put(char (&field)[N], std::string_view text) {
    std::memset(field, ' ', N);
    std::memcpy(field, text.data(), std::min(N, text.size()));
  }
  static std::string Trim(std::string_view s) {
    const size_t end = s.find_last_not_of(' ');
    return std::string(end == std::string_view::npos ? "" : s.substr(0, end + 1));
  }
  template <size_t N>
  static std::string Field(const char (&field)[N]) {
    return Trim(std::string_view(field, N));
  }

  // Adds the item as the next record; returns its record number.
  uint32_t AddItem(const Item& item) {
    Clear(ITM_FILE);
    Put(ITM.DEPT, item.dept);
    Put(ITM.MAKE, item.make);
    Put(ITM.MODEL, item.model);
    Put(ITM.DISC, item.disc);
    Put(ITM.VENDER, item.vender);
    Put(ITM_NOTES, item.notes);
    EXPECT_TRUE(PackDecimal(Decimal::FromCents(item.cost_cents), ITM.COST).ok());
    EXPECT_EQ(Add(ITM_FILE), ErrorCode::kNone);
    const uint32_t n = Pointer(ITM_FILE);
    Clear(ITM_FILE);
    return n;
  }
  // The record's fields after reading it.
  ItmRecord Record(uint32_t n) {
    EXPECT_EQ(Get(ITM_FILE, n), ErrorCode::kNone);
    return ITM;
  }
  static int64_t Cents(const ItmRecord& r) {
    return UnpackDecimal(std::span<const uint8_t>(r.COST), 2).ToCents();
  }

  // Keys that the procedure reads: each comes `after_ms` after the one
  // before, so that the display can be seen while it waits.
  void Keys(std::initializer_list<KeyCode> keys, uint64_t after_ms = 1000) {
    for (KeyCode k : keys) Key(k, after_ms);
  }
  void Key(KeyCode k, uint64_t after_ms = 1000) {
    keys_.Key(k, after_ms);
    ++queued_;
  }
  void Type(std::string_view text, uint64_t after_ms = 10) {
    for (char c : text) Key(KeyCode(uint8_t(c)), after_ms);
  }
  // How many keys are queued so far: the display is seen, at Seen(n), as it
  // stood when those keys had been read and the next one was awaited.
  int Queued() const { return queued_; }
  std::string Seen(int n, int row, int col, int width) {
    auto it = snapshots_.find(n);
    if (it == snapshots_.end()) return "<never waited after key " + std::to_string(n) + ">";
    return RowBytes(it->second, row).substr(size_t(col - 1), size_t(width));
  }
  uint8_t SeenAttr(int n, int row, int col) {
    auto it = snapshots_.find(n);
    return it == snapshots_.end() ? 0xFF : it->second.at(row, col).attr;
  }

  std::unique_ptr<FileSystem> files_;
  int queued_ = 0;
  std::map<int, VideoMemory> snapshots_;
};

}  // namespace lenslog
