// Engine tests on a freshly created equipment file, with a helper to fill
// the record buffer.
#pragma once

#include <array>
#include <cstring>
#include <ostream>
#include <string>
#include <vector>

#include "app/declarations.h"
#include "base/decimal.h"
#include "engine/format/datafile.h"
#include "engine/ops/records.h"
#include "engine/ops/sequence.h"
#include "engine/tests/engine_fixture.h"

namespace lenslog {

// One test record. The defaults let a test give the leading fields and leave the rest blank, and
// the cost is held in whole cents so that no rounding enters.
struct Item {
  Item(std::string d = "", std::string m = "", std::string mo = "", std::string v = "",
       int64_t c = 0, std::string n = "")
      : dept(std::move(d)), make(std::move(m)), model(std::move(mo)), vender(std::move(v)),
        cents(c), notes(std::move(n)) {}
  std::string dept, make, model, vender;
  int64_t cents;
  std::string notes;
};

// Writes text as the records hold it: padded with blanks, cut at N characters, with no terminating
// zero. In a field of 5, "AB" becomes AB and three blanks.
template <size_t N>
void SetText(char (&field)[N], const std::string& text) {
  std::memset(field, ' ', N);
  std::memcpy(field, text.data(), std::min(N, text.size()));
}

// Undoes SetText's padding. Blanks that ended the original text are lost too, and an all blank
// field gives an empty string.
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

// What a walk leaves of a file: its buffers, current record, sequence and
// last error.
struct WalkState {
  std::vector<uint8_t> record, memo;
  std::array<uint8_t, kRecordPrefixSize> prefix{};
  uint32_t current = 0;
  bool current_valid = false;
  LastOp last_op = LastOp::kNone;
  uint32_t position = 0;
  std::vector<bool> flags;
  ErrorCode error = ErrorCode::kNone;
  std::vector<std::vector<uint8_t>> saved_values;

  // Copies the state out, part of it from process-wide buffers and the last error, so take it
  // before another engine call changes them.
  static WalkState Of(DataFile& f) {
    WalkState w;
    const auto* record = reinterpret_cast<const uint8_t*>(&ITM);
    w.record.assign(record, record + sizeof(ItmRecord));
    w.memo.assign(ITM_NOTES, ITM_NOTES + kItmNotesLength);
    w.prefix = f.prefix;
    w.current = f.current();
    w.current_valid = f.current_valid();
    w.last_op = f.last_op();
    const SequenceState& s = f.sequence;
    w.position = s.position;
    w.flags = {s.order == SequenceState::Order::kFile, s.at_start, s.at_end, s.from_edge,
               s.here_forward, s.here_backward, s.key_changed};
    w.error = LastError();
    // The count comes from the equipment declaration, so f must be a file of that declaration.
    for (size_t k = 0; k < kEquipmentDecl.keys.size(); ++k) w.saved_values.push_back(f.saved_values[k]);
    return w;
  }
  // Compares member by member, so a field added above joins the comparison by itself.
  bool operator==(const WalkState&) const = default;
};

// Gives googletest a short text for failures. Two states that print alike may still differ in
// their buffers or flags.
inline void PrintTo(const WalkState& w, std::ostream* os) {
  *os << "current " << w.current << (w.current_valid ? " valid" : "") << ", position " << w.position << ", error "
      << w.error;
}

class EquipmentTest : public EngineTest {
 protected:
  // The base goes first, as it gives files_ the file system that Create writes to.
  void SetUp() override {
    EngineTest::SetUp();
    ASSERT_EQ(Create(itm_), ErrorCode::kNone);
  }
  // The file is closed while the files and clock are still installed, since the base takes them
  // away.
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
    // 12345 cents are packed as 123.45. A cost that cannot be packed ends Fill here, before the
    // notes are written.
    ASSERT_TRUE(PackDecimal(Decimal::FromCents(item.cents), ITM.COST).ok());
    std::memset(ITM_NOTES, ' ', kItmNotesLength);
    std::memcpy(ITM_NOTES, item.notes.data(), std::min(kItmNotesLength, item.notes.size()));
  }
  // Returns the new record's number. A failed Add is reported but does not stop the test, so the
  // number is good only after a successful one.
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

  // Built before SetUp runs, when files_ has no file system behind it yet, so the file must stay
  // unused until Create.
  DataFile itm_{kEquipmentDecl, files_, clock_};
};

}  // namespace lenslog
