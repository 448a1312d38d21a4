/*
 * Checks the packed decimal fields and the conversions of Decimal to and from cents, text and
 * double. A field has its sign in the top bit of the first byte, one digit in that byte's low half
 * and two digits in each later byte. The tests go from exact byte images through refused input to
 * damaged fields, which are compared with a digit-by-digit reference.
 */
#include "base/decimal.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <random>
#include <vector>

namespace lenslog {
namespace {

using Bytes = std::vector<uint8_t>;

// Six bytes hold 1 + 5 * 2 = 11 digits, so the largest amount is 99999999999 cents.
Bytes Pack(int64_t cents) {
  Bytes b(6);
  EXPECT_TRUE(PackDecimal(Decimal::FromCents(cents), b).ok());
  return b;
}

TEST(Decimal, PacksDigitsMostSignificantFirstWithTheSignInTheFirstByte) {
  struct Case {
    int64_t cents;
    Bytes bytes;
  } cases[] = {
      {0, {0, 0, 0, 0, 0, 0}},
      {1, {0, 0, 0, 0, 0, 0x01}},
      {123456, {0, 0, 0, 0x12, 0x34, 0x56}},
      {-250, {0x80, 0, 0, 0, 0x02, 0x50}},
      {99999999999, {0x09, 0x99, 0x99, 0x99, 0x99, 0x99}},
      {-99999999999, {0x89, 0x99, 0x99, 0x99, 0x99, 0x99}},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(Pack(c.cents), c.bytes) << c.cents;
    EXPECT_EQ(UnpackDecimal(c.bytes, 2).ToCents(), c.cents);
  }
}

TEST(Decimal, RefusesAValueTooWideForTheFieldAndKeepsTheField) {
  Bytes b = Pack(42);
  // The value has 12 digits, one too many. The field holds 42 beforehand so that a partial write
  // would show.
  EXPECT_EQ(PackDecimal(Decimal::FromCents(100000000000), b).code(), ErrorCode::kInvalidData);
  EXPECT_EQ(b, Pack(42));
}

TEST(Decimal, TextRoundTripsExactly) {
  struct Case {
    const char* in;
    int64_t cents;
    const char* out;
  } cases[] = {
      {"0", 0, "0.00"},         {"", 0, "0.00"},
      {" 12.5 ", 1250, "12.50"}, {"-0.05", -5, "-0.05"},
      {"+7", 700, "7.00"},       {"999999999.99", 99999999999, "999999999.99"},
      {"1.230", 123, "1.23"},    {".5", 50, "0.50"},
  };
  for (const auto& c : cases) {
    auto d = Decimal::FromText(c.in, 2);
    ASSERT_TRUE(d.ok()) << c.in;
    EXPECT_EQ(d->ToCents(), c.cents) << c.in;
    EXPECT_EQ(d->ToText(), c.out) << c.in;
  }
  // "1.234" is refused though "1.230" passes, because its third decimal is not zero. The last two
  // overflow: 18 nines scaled by 100 need 20 digits, more than an int64_t holds.
  for (const char* bad : {"1.234", "12a", "1.2.3", "--1", "1234567890123456789", "999999999999999999"}) {
    EXPECT_EQ(Decimal::FromText(bad, 2).status().code(), ErrorCode::kInvalidData) << bad;
  }
}

TEST(Decimal, DoubleConversionRoundsToTheNearestCent) {
  EXPECT_EQ(Decimal::FromDouble(19.999, 2).ToCents(), 2000);
  // -0.125 is exact in binary, so this is a true tie at -12.5 cents and shows that halves round
  // away from zero.
  EXPECT_EQ(Decimal::FromDouble(-0.125, 2).ToCents(), -13);
  EXPECT_DOUBLE_EQ(Decimal::FromCents(-12345).ToDouble(), -123.45);
}

TEST(Decimal, ClearGivesLowestZeroAndHighest) {
  Bytes b(6);
  ClearDecimal(b, -1);
  EXPECT_EQ(UnpackDecimal(b, 2).ToCents(), -99999999999);
  ClearDecimal(b, 0);
  EXPECT_EQ(b, Bytes(6, 0));
  ClearDecimal(b, 1);
  EXPECT_EQ(b, (Bytes{0x09, 0x99, 0x99, 0x99, 0x99, 0x99}));
}

TEST(Decimal, DamagedHalfBytesStillUnpackWithoutOverflow) {
  // Each digit place holds 15 instead of at most 9, so the magnitude is 15/9 of the largest proper
  // value for this width.
  Bytes worst(kMaxDecimalBytes, 0xFF);
  EXPECT_LT(UnpackDecimal(worst, 2).units(), 0);  // sign bit set, finite value
}

// Every half byte weighs its place, whatever its value, in fields of every
// width: the value read a digit at a time is the reference.
TEST(Decimal, UnpackWeighsEveryHalfByteOfEveryWidth) {
  std::mt19937 random(20261220);
  for (size_t width = 1; width <= kMaxDecimalBytes; ++width) {
    for (int round = 0; round < 2000; ++round) {
      Bytes field(width);
      for (uint8_t& b : field) b = uint8_t(random());
      // The first round of each width uses the largest magnitude the bytes can express; the others
      // are random from a fixed seed, so a failure repeats.
      if (round == 0) std::fill(field.begin(), field.end(), uint8_t(0xFF));
      int64_t units = field[0] & 0x0F;
      // For {0x8F, 0xFF} this gives 15, then (15 * 10 + 15) * 10 + 15 = 1665, negated by the sign
      // bit. Bits 4 to 6 of the first byte have no effect.
      for (size_t i = 1; i < width; ++i) units = (units * 10 + (field[i] >> 4)) * 10 + (field[i] & 0x0F);
      if ((field[0] & 0x80) != 0) units = -units;
      ASSERT_EQ(UnpackDecimal(field, 2).units(), units) << "width " << width << " round " << round;
    }
  }
}

}  // namespace
}  // namespace lenslog
