// Arbitrary sequences of record and sequence statements on a valid equipment
// file: every statement must succeed or fail with its code, never crash or
// halt, and the records that ADD and DELETE leave must be those a walk in
// file order and RECORDS find, and the walk to the end (NextToEnd) from
// wherever the statements left the walk must see and leave what the loop of
// NEXT does. Each input byte is one statement; its high bits pick the values
// written, so that duplicates and blank keys abound.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <set>
#include <string>
#include <vector>

#include "app/declarations.h"
#include "base/decimal.h"
#include "base/errors.h"
#include "engine/format/file_names.h"
#include "engine/ops/file_scan.h"
#include "engine/ops/memory_aids.h"
#include "engine/ops/records.h"
#include "engine/ops/sequence.h"
#include "platform/files.h"
#include "platform/halt.h"

namespace lenslog {
namespace {

void QuietWindow(const std::vector<std::string>&) {}

const char* const kTexts[] = {"", "Lab", "lab", "Studio"};

void SetText(char* field, size_t width, const char* text) {
  std::memset(field, ' ', width);
  std::memcpy(field, text, std::strlen(text));
}

void FillRecord(uint8_t v) {
  Clear(ITM_FILE);
  SetText(ITM.DEPT, sizeof ITM.DEPT, kTexts[v & 3]);
  SetText(ITM.MAKE, sizeof ITM.MAKE, kTexts[(v >> 2) & 3]);
  SetText(ITM.VENDER, sizeof ITM.VENDER, kTexts[(v >> 4) & 3]);
  (void)PackDecimal(Decimal::FromCents(v), ITM.COST);
  std::memset(ITM_NOTES, 'a' + v % 26, size_t(v) * 7 % 256);
}

// What a walk to the end saw and left.
struct Walked {
  std::vector<uint32_t> numbers;
  std::vector<std::vector<uint8_t>> data;
  std::vector<int64_t> costs;
  ErrorCode returned = ErrorCode::kNone, error = ErrorCode::kNone;
  std::vector<uint8_t> record, notes;
  uint32_t pointer = 0, position = 0;
  bool eof = false, bof = false;
  bool operator==(const Walked&) const = default;
};

Walked WalkToEnd(bool scan) {
  Walked w;
  auto visit = [&w](const ScannedRecord& r) {
    w.numbers.push_back(r.number());
    w.data.emplace_back(sizeof(ItmRecord));
    r.Read(0, w.data.back());
    w.costs.push_back(r.UnpackDecimal(offsetof(ItmRecord, COST), sizeof ITM.COST, 2).units());
  };
  if (scan) {
    w.returned = NextToEnd(ITM_FILE, visit);
  } else {
    while ((w.returned = Next(ITM_FILE)) == ErrorCode::kNone) {
      visit(ScannedRecord(Pointer(ITM_FILE), reinterpret_cast<const uint8_t*>(&ITM), sizeof(ItmRecord),
                          false, 0));
    }
  }
  w.error = LastError();
  const auto* record = reinterpret_cast<const uint8_t*>(&ITM);
  w.record.assign(record, record + sizeof(ItmRecord));
  w.notes.assign(ITM_NOTES, ITM_NOTES + kItmNotesLength);
  w.pointer = Pointer(ITM_FILE);
  w.position = ITM_FILE.sequence.position;
  w.eof = Eof(ITM_FILE);
  w.bof = Bof(ITM_FILE);
  return w;
}

// Both walks start from the same state: the walk, the current record and
// the buffers as the statements left them.
void CheckWalkToEnd() {
  const SequenceState walk = ITM_FILE.sequence;
  const uint32_t current = ITM_FILE.current();
  const bool current_valid = ITM_FILE.current_valid();
  const ItmRecord record = ITM;
  std::vector<char> notes(ITM_NOTES, ITM_NOTES + kItmNotesLength);
  const Walked by_next = WalkToEnd(false);
  ITM_FILE.sequence = walk;
  ITM_FILE.MoveCurrentTo(current);
  if (current_valid) {
    ITM_FILE.StandOn(current);
  } else {
    ITM_FILE.LoseCurrent();
  }
  ITM = record;
  std::copy(notes.begin(), notes.end(), ITM_NOTES);
  if (!(WalkToEnd(true) == by_next)) std::abort();
}

void Apply(uint8_t op, uint8_t value, std::set<uint32_t>& live) {
  const size_t key = value % 3;
  switch (op % 16) {
    case 0:
    case 1:
      FillRecord(value);
      if (Add(ITM_FILE) == ErrorCode::kNone) live.insert(Pointer(ITM_FILE));
      break;
    case 2:
      FillRecord(value);
      (void)Put(ITM_FILE);
      break;
    case 3: {
      const uint32_t n = Pointer(ITM_FILE);
      if (Delete(ITM_FILE) == ErrorCode::kNone) live.erase(n);
      break;
    }
    case 4: (void)Get(ITM_FILE, value % 40); break;
    case 5: FillRecord(value); (void)GetByKey(ITM_FILE, key); break;
    case 6: (void)GetByPosition(ITM_FILE, key, value % 20); break;
    case 7: (void)Set(ITM_FILE); break;
    case 8: (void)SetKey(ITM_FILE, key); break;
    case 9: FillRecord(value); (void)SetKeyValue(ITM_FILE, key); break;
    case 10: (void)SetKeyPosition(ITM_FILE, key, value % 20); break;
    case 11: (void)Next(ITM_FILE); break;
    case 12: (void)Previous(ITM_FILE); break;
    case 13: Skip(ITM_FILE, int32_t(value % 7) - 3); break;
    case 14: Buffer(ITM_FILE, value % 2 == 0 ? 0.25 : 3); break;
    default:
      if (value % 2 == 0) {
        CacheKey(ITM_FILE, key, 2);
      } else {
        CheckWalkToEnd();
      }
      break;
  }
}

void Check(const std::set<uint32_t>& live) {
  CheckWalkToEnd();
  if (Records(ITM_FILE) != live.size()) std::abort();
  std::set<uint32_t> walked;
  (void)Set(ITM_FILE);
  while (Next(ITM_FILE) == ErrorCode::kNone) walked.insert(Pointer(ITM_FILE));
  if (walked != live) std::abort();
}

}  // namespace
}  // namespace lenslog

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  lenslog::SetDataDirectory("/data");
  lenslog::RememberStartupDirectory("/data");
  lenslog::SetHaltWindow(&lenslog::QuietWindow);
  return 0;  // a halt is a finding: it ends the run with exit code 255
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace lenslog;
  auto fs = NewMemFileSystem();
  SetFiles(fs.get());
  if (Create(ITM_FILE) != ErrorCode::kNone) std::abort();
  std::set<uint32_t> live;
  for (size_t i = 0; i + 1 < size && i < 512; i += 2) Apply(data[i], data[i + 1], live);
  Check(live);
  ITM_FILE.Close();
  SetFiles(nullptr);
  return 0;
}
