// What the equipment screens (the form and the three browse lists) share:
// the pictures their fields refer to, held in the first slots of every such
// screen's data area, and the frame characters they are drawn with.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>

#include "app/declarations.h"
#include "engine/format/scanned_record.h"
#include "screen/operand.h"

namespace lenslog {

// Slots of the data area of an equipment screen. The procedure's own
// variables follow kFirstOwnSlot.
enum ItemSlot : uint16_t {
  kPicS2,
  kPicS10,
  kPicS15,
  kPicS20,
  kPicS25,
  kPicS30,
  kPicCost,          // "$9,999,999.99" in 13
  kPicPresentValue,  // "$99,999.99" in 10
  kPicDate,          // mm/dd/yy
  kFirstOwnSlot,
};

// Puts the pictures into their slots. REQUIRES: data.size() >= kFirstOwnSlot.
void PutItemPictures(std::span<Operand> data);

// A text field of the equipment record buffer, by place.
struct ItmField {
  uint16_t offset = 0;
  uint16_t length = 0;

  std::span<char> in(ItmRecord& r) const { return {reinterpret_cast<char*>(&r) + offset, length}; }
  std::string_view in(const ItmRecord& r) const {
    return {reinterpret_cast<const char*>(&r) + offset, length};
  }
};

#define LENSLOG_ITM_FIELD(name)                                                                  \
  ::lenslog::ItmField {                                                                          \
    uint16_t(offsetof(::lenslog::ItmRecord, name)), uint16_t(sizeof(::lenslog::ItmRecord::name)) \
  }

// ITM:COST of a record as a count of cents, and back (the form's range).
int64_t CostCents(const ItmRecord& r);
// ITM:COST as a field of the record data.
inline constexpr DecimalField kCostField = {offsetof(ItmRecord, COST), sizeof ItmRecord::COST, 2};
// A record of the equipment file met by a walk over it.
inline int64_t CostCents(const ScannedRecord& r) { return r.Unpack(kCostField).ToCents(); }
void SetCostCents(ItmRecord& r, int64_t cents);
// An amount as the exact decimal text pictures format ("1234.50").
std::string CentsText(int64_t cents);

}  // namespace lenslog
