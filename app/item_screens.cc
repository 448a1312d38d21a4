/*
 * Fills the picture slots with pointers to shared pictures, and turns the packed cost into cents
 * and back through Decimal.
 */
#include "app/item_screens.h"

#include "base/decimal.h"
#include "picture/picture.h"

namespace lenslog {
namespace {

const Picture& StringPicture(uint16_t slot) {
  // Static, since the slots keep pointers to these; their order must follow ItemSlot from kPicS2
  // on.
  static const Picture kPictures[] = {
      CompilePicture("@S2").value(),  CompilePicture("@S10").value(),
      CompilePicture("@S15").value(), CompilePicture("@S20").value(),
      CompilePicture("@S25").value(), CompilePicture("@S30").value(),
  };
  // For kPicS15 the difference is 2, the place of "@S15".
  return kPictures[slot - kPicS2];
}

}  // namespace

void PutItemPictures(std::span<Operand> data) {
  for (uint16_t slot = kPicS2; slot <= kPicS30; ++slot) data[slot] = &StringPicture(slot);
  data[kPicCost] = &pictures::Cost();
  data[kPicPresentValue] = &pictures::PresentValue();
  data[kPicDate] = &pictures::Date1();
}

int64_t CostCents(const ItmRecord& r) {
  // Two decimal places, as in kCostField, so that both CostCents overloads read the same amount.
  return UnpackDecimal(std::span<const uint8_t>(r.COST), 2).ToCents();
}

void SetCostCents(ItmRecord& r, int64_t cents) {
  // Nine integer digits fit the field; the form's picture holds seven.
  (void)PackDecimal(Decimal::FromCents(cents), std::span<uint8_t>(r.COST));
}

std::string CentsText(int64_t cents) {
  return Decimal::FromCents(cents).ToText();
}

}  // namespace lenslog
