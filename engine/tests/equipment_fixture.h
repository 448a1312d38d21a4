// Engine tests on a freshly created equipment file, with a helper to fill
// the record buffer.
#pragma once

#include <cstring>
#include <string>

#include "app/declarations.h"
#include "base/decimal.h"
#include "engine/format/datafile.h"
#include "engine/ops/records.h"
#include "engine/tests/engine_fixture.h"

namespace lenslog {

struct Item {
  Item(std::string d = "", std::string m = "", std::string mo = "", std::string v = "",
       int64_t c = 0, std::string n = "")
      : dept(std::move(d)), make(std::move(m)), model(std::move(mo)), vender(std::move(v)),
        cents(c), notes(std::move(n)) {}
  std::string dept, make, model, vender;
  int64_t cents;
  std::string notes;
};

template <size_t N>
void SetText(char (&field)[N], const std::string& text) {
  std::memset(field, ' ', N);
  std::memcpy(field, text.data(), std::min(N, text.size()));
}

template <size_t N>
std::string Trimmed(const char (&field)[N]) {
  std::string s(field, N);
  while (!s.empty() && s.back() == ' ') s.pop_back();
  return s;
}

inline std::string NotesText() {
  std::string s(ITM_NOTES, kItmNotesLength);
  while (!s.empty() && s.back() == ' ') s.pop_back();
  return s;
}

class EquipmentTest : public EngineTest {
 protected:
  void SetUp() override {
    EngineTest::SetUp();
    ASSERT_EQ(Create(itm_), ErrorCode::kNone);
  }
  void TearDown() override {
    itm_.Close();
    EngineTest::TearDown();
  }

  // Fills the record buffer (the other fields blank) and the notes.
  void Fill(const Item& item) {
    Clear(itm_);
    SetText(ITM.DEPT, item.dept);
    SetText(ITM.MAKE, item.make);
    SetText(ITM.MODEL, item.model);
    SetText(ITM.VENDER, item.vender);
    ASSERT_TRUE(PackDecimal(Decimal::FromCents(item.cents), ITM.COST).ok());
    std::memset(ITM_NOTES, ' ', kItmNotesLength);
    std::memcpy(ITM_NOTES, item.notes.data(), std::min(kItmNotesLength, item.notes.size()));
  }
  uint32_t AddItem(const Item& item) {
    Fill(item);
    EXPECT_EQ(Add(itm_), ErrorCode::kNone);
    return Pointer(itm_);
  }

  // The three key files' bytes, one after the other.
  // REQUIRES: the file is closed.
  std::vector<uint8_t> KeyFileBytes() {
    std::vector<uint8_t> all;
    for (const char* k : {"/data/LENSLG.K01", "/data/LENSLG.K02", "/data/LENSLG.K03"}) {
      auto bytes = ReadAll(k);
      all.insert(all.end(), bytes.begin(), bytes.end());
    }
    return all;
  }

  DataFile itm_{kEquipmentDecl, files_, clock_};
};

}  // namespace lenslog
