/*
 * Compiles picture texts and compares what they format and read with exact expected strings,
 * blanks included. Most tests are tables: a row names a picture, an input and the expected result,
 * and a loop runs the rows and prints the failing one. Numbers come first, then dates, times,
 * patterns and strings, and last the compiled layout and the texts that must be refused. Round
 * trips tie the two directions together, so a change to formatting usually needs its match in
 * reading.
 */
#include "picture/picture.h"

#include <gtest/gtest.h>

#include <string>

#include "base/decimal.h"
#include "picture/calendar.h"

namespace lenslog {
namespace {

// A text that does not compile is recorded as a failure and replaced by an empty picture, so the
// remaining rows of the table still run.
Picture P(std::string_view text) {
  Result<Picture> p = CompilePicture(text);
  EXPECT_TRUE(p.ok()) << text;
  return p.ok() ? p.value() : Picture{};
}

std::string Blanks(int n) { return std::string(std::size_t(n), ' '); }

struct NumberCase {
  const char* picture;
  const char* value;  // exact decimal text
  std::string shown;
};

TEST(Picture, NumbersOfThisProgram) {
  // Rounding happens before the size check: 9999999.995 becomes 10000000.00, whose eight integer
  // digits exceed the seven of the picture, so the field fills with asterisks. Likewise 999.5
  // becomes 1000 and overflows three cells.
  const NumberCase cases[] = {
      {"@N$13.2", "1234.5", Blanks(4) + "$1,234.50"},
      {"@N$13.2", "0.5", Blanks(8) + "$0.50"},
      {"@N$13.2", "0", Blanks(8) + "$0.00"},
      {"@N$13.2", "0.005", Blanks(8) + "$0.01"},
      {"@N$13.2", "9999999.995", std::string(13, '*')},
      {"@N$13.2", "9999999.99", "$9,999,999.99"},
      {"@N$13.2", "-1234.5", Blanks(3) + "-$1,234.50"},  // no sign option: "-" before the text
      {"@N$13.2", "-1234567.89", "-1,234,567.89"},        // in place of the currency
      {"@N12.2", "-1234567.89", "************"},          // no room at all
      {"@N12.2", "-0.001", Blanks(8) + "0.00"},           // rounds to no sign
      {"@N$10.2", "1234.5", " $1,234.50"},
      {"@N12.2", "1234.5", Blanks(4) + "1,234.50"},
      {"@N12.2", "12345678.90", std::string(12, '*')},
      {"@N$12.2", "1234567.89", "$1234,567.89"},
      {"@N9", "524288", "  524,288"},
      {"@N9", "0", Blanks(8) + "0"},
      {"@N9", "1234567", "1,234,567"},
      {"@N3", "7", "  7"},
      {"@N3", "999.5", "***"},
      {"@N5.2", "0.994", " 0.99"},
      {"@N5.2", "0.995", " 1.00"},
  };
  for (const NumberCase& c : cases) {
    EXPECT_EQ(FormatDecimal(P(c.picture), c.value), c.shown) << c.picture << " " << c.value;
  }
}

TEST(Picture, SignsFillAnchorAndBlankWhenZero) {
  // A floating sign sits between currency and number, while an anchored one keeps its place and
  // leaves the gap to the fill: "$****12.50" against "   $-12.50". With B the zero test follows
  // the rounding, so 0.001 under two decimals comes out blank.
  const NumberCase cases[] = {
      {"@N-$10.2", "-12.5", "   $-12.50"},
      {"@N-$10.2", "12.5", Blanks(4) + "$12.50"},
      {"@N10.2-", "-12.5", "    12.50-"},
      {"@N10.2-", "12.5", "    12.50 "},
      {"@N(10.2", "-12.5", "   (12.50)"},
      {"@N*$<10.2", "12.5", "$****12.50"},
      {"@N<-$10.2", "-12.5", "$-   12.50"},
      {"@N_9", "1234567", "  1234567"},
      {"@N9B", "0", Blanks(9)},
      {"@N5.2B", "0.001", Blanks(5)},
      {"@N$4.2", "0.5", "****"},  // no units cell for the leading zero
      {"@N~DM ~9", "5", "     DM 5"},
  };
  for (const NumberCase& c : cases) {
    EXPECT_EQ(FormatDecimal(P(c.picture), c.value), c.shown) << c.picture << " " << c.value;
  }
}

TEST(Picture, DoublesAreTakenAsWritten) {
  EXPECT_EQ(Format(pictures::Cost(), 1.005), Blanks(8) + "$1.01");
  EXPECT_EQ(Format(pictures::Cost(), 1234.5), Blanks(4) + "$1,234.50");
  EXPECT_EQ(Format(pictures::Count(), 524288), "  524,288");
  // A value far beyond the field must end as asterisks, not as cut digits.
  EXPECT_EQ(Format(pictures::Page(), 1e300), "***");
}

TEST(Picture, NumbersReadBack) {
  // Reading goes cell by cell. Asterisks add no digits, so only the point is gathered and the
  // result is 0.00; an empty text counts as blanks, which are zeros in digit cells. A minus or an
  // opening parenthesis in a sign cell moves to the front, wherever it stood, and a closing
  // parenthesis is ignored.
  struct Case {
    const char* picture;
    std::string text;
    const char* value;
  } cases[] = {
      {"@N$13.2", Blanks(4) + "$1,234.50", "1234.50"},
      {"@N$13.2", Blanks(8) + "$0.50", "0.50"},
      {"@N12.2", std::string(12, '*'), "0.00"},
      {"@N9", "  524,288", "524288"},
      {"@N9", "", "0"},
      {"@N-$10.2", "   $-12.50", "-12.50"},
      {"@N10.2-", "    12.50-", "-12.50"},
      {"@N(10.2", "   (12.50)", "-12.50"},
      {"@N10.2", "     2 .50", "20.50"},  // a blank in a digit cell is a zero
      {"@N12.2", "-0.00", "0.00"},
  };
  // Results are compared as text, so the trailing zeros of the picture's decimals count too.
  for (const auto& c : cases) {
    EXPECT_EQ(ReadDecimal(P(c.picture), c.text), c.value) << c.picture << " '" << c.text << "'";
  }
  EXPECT_DOUBLE_EQ(Read(pictures::Cost(), Blanks(4) + "$1,234.50"), 1234.5);
}

TEST(Picture, EveryFormattedNumberReadsBackAsItsRoundedValue) {
  const Picture& cost = pictures::Cost();
  // The last value fills the field, so its minus replaces the currency sign and has to be read
  // from that cell.
  for (const char* value : {"0", "0.01", "0.5", "1", "999.99", "1000", "1234.56", "9999999.99", "-12.5",
                            "-0.5", "-1234567.89"}) {
    std::string shown = FormatDecimal(cost, value);
    // The shown texts are compared rather than the values, since "0.5" reads back as "0.50".
    EXPECT_EQ(FormatDecimal(cost, ReadDecimal(cost, shown)), shown) << value;
  }
}

// The amounts of the reports are formatted from their cents directly; they
// must show exactly what their decimal text shows.
TEST(Picture, CentsFormatAsTheirDecimalText) {
  // The list mixes wide and narrow numeric pictures with a pattern and a string, so both the
  // direct path and the one through decimal text are taken.
  for (const char* picture : {"@N$13.2", "@N12.2", "@N$12.2", "@N9", "@N-10.2", "@N10.2-", "@N$5.2", "@N(10.2",
                              "@P###.##P", "@S8"}) {
    const Picture p = P(picture);
    // INT64_MIN is included because its magnitude does not fit in an int64_t, so simply negating
    // it would overflow.
    for (int64_t cents : {int64_t(0), int64_t(1), int64_t(-1), int64_t(5), int64_t(99), int64_t(100), int64_t(-100),
                          int64_t(123456), int64_t(-123456), int64_t(99999999999), int64_t(-99999999999),
                          INT64_MAX, INT64_MIN}) {
      EXPECT_EQ(FormatCents(p, cents), FormatDecimal(p, Decimal::FromCents(cents).ToText())) << picture << " " << cents;
    }
  }
}

struct DateCase {
  const char* picture;
  int32_t day_number;
  std::string shown;
};

TEST(Picture, Dates) {
  // DayNumber takes the day first, so this is 5 January. Its day and month differ, which exposes a
  // form that swaps them.
  const int32_t jan5 = DayNumber(5, 1, 1991);
  const int32_t sep30 = DayNumber(30, 9, 1991);
  // Days 4 and 109211 are the ends of the range, in 1801 and 2099, and two-digit forms show them
  // as 01 and 99. Numbers just outside show separators without digits, or blanks with B when the
  // number is 0.
  const DateCase cases[] = {
      {"@D1", jan5, " 1/05/91"},
      {"@D1", DayNumber(1, 5, 1991), " 5/01/91"},
      {"@D1", 4, " 1/01/01"},
      {"@D1", 109211, "12/31/99"},
      {"@D1", 0, "  /  /  "},
      {"@D1", 109212, "  /  /  "},
      {"@D1B", 0, Blanks(8)},
      {"@D4", jan5, "January 5, 1991" + Blanks(6)},
      {"@D4", sep30, "September 30, 1991" + Blanks(3)},
      {"@D2", jan5, " 1/05/1991"},
      {"@D3", jan5, "JAN  5,1991"},
      {"@D5-", jan5, " 5-01-91"},
      {"@D6.", sep30, "30.09.1991"},
      {"@D7", jan5, " 5 JAN 91"},
      {"@D8", sep30, "30 SEP 1991"},
      {"@D9", jan5, "91/01/05"},
      {"@D10", jan5, "1991/01/05"},
      {"@D11", jan5, "910105"},
      {"@D12", jan5, "19910105"},
  };
  for (const DateCase& c : cases) {
    EXPECT_EQ(Format(P(c.picture), c.day_number), c.shown) << c.picture << " " << c.day_number;
  }
}

TEST(Picture, DatesReadBackInTheOrderOfTheirForm) {
  const int32_t jan5 = DayNumber(5, 1, 1991);
  // Two-digit years belong to the 1900s here: 2/29/00 is refused because 1900 was no leap year,
  // while 2/29/04 is accepted as 1904. Digits without separators, names in lower case and a
  // four-digit year in a two-digit form are read as well.
  struct Case {
    const char* picture;
    const char* text;
    int32_t day_number;
  } cases[] = {
      {"@D1", " 1/05/91", jan5},     {"@D1", "1/5/1991", jan5},  {"@D1", "010591", jan5},
      {"@D1", " 2/29/00", 0},        {"@D1", " 2/29/04", DayNumber(29, 2, 1904)},
      {"@D1", "  /  /  ", 0},        {"@D1", "13/01/91", 0},     {"@D5", " 5/01/91", jan5},
      {"@D4", "January 5, 1991", jan5}, {"@D4", "jan 5 1991", jan5}, {"@D3", "XYZ  5,1991", 0},
      {"@D7", " 5 JAN 91", jan5},    {"@D9", "91/01/05", jan5},  {"@D12", "19910105", jan5},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(Read(P(c.picture), c.text), c.day_number) << c.picture << " '" << c.text << "'";
  }
  for (int form = 1; form <= 12; ++form) {
    Picture p = P("@D" + std::to_string(form));
    // The years stay within the 1900s because two-digit forms drop the century and could not give
    // another one back.
    for (int32_t n : {DayNumber(1, 1, 1901), DayNumber(31, 12, 1999), DayNumber(29, 2, 1996)}) {
      EXPECT_EQ(Read(p, Format(p, n)), n) << "form " << form;
    }
  }
}

TEST(Picture, Times) {
  // Time value 1 is midnight, shown as 24:00 or as 12:00AM depending on the form. Seconds that a
  // form does not show are cut, not rounded: 9:59:59.99 stays 9:59AM.
  struct Case {
    const char* picture;
    int32_t value;
    std::string shown;
  } cases[] = {
      {"@T3", TimeValue(14, 5, 0, 0), " 2:05PM"},
      {"@T3", TimeValue(0, 30, 0, 0), "12:30AM"},
      {"@T3", 1, "12:00AM"},
      {"@T3", TimeValue(12, 0, 0, 0), "12:00PM"},
      {"@T3", TimeValue(9, 59, 59, 99), " 9:59AM"},
      {"@T3", 0, "  :   M"},
      {"@T3B", 0, Blanks(7)},
      {"@T1", TimeValue(9, 5, 0, 0), " 9:05"},
      {"@T1", 1, "24:00"},
      {"@T1", TimeValue(0, 5, 0, 0), " 0:05"},
      {"@T2", TimeValue(9, 5, 0, 0), "09:05"},
      {"@T4", TimeValue(9, 5, 7, 0), " 9:05:07"},
      {"@T4", 1, "24:00:00"},
      {"@T4", kLastTimeValue + 1, "  :  :  "},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(Format(P(c.picture), c.value), c.shown) << c.picture << " " << c.value;
  }
  EXPECT_EQ(Read(pictures::Time(), " 2:05PM"), TimeValue(14, 5, 0, 0));
  EXPECT_EQ(Read(pictures::Time(), "12:30AM"), TimeValue(0, 30, 0, 0));
  // Hour 24 is read as hour 0, which gives midnight's value 1 rather than the 0 that stands for no
  // time.
  EXPECT_EQ(Read(P("@T4"), "24:00:00"), 1);
  EXPECT_EQ(Read(P("@T4"), " 9:05:07"), TimeValue(9, 5, 7, 0));
  // Hour 25 is out of range, and the text in the next check has no digits; both read as 0.
  EXPECT_EQ(Read(P("@T1"), "25:00"), 0);
  EXPECT_EQ(Read(P("@T1"), "  :  "), 0);
}

TEST(Picture, DigitPatternsAndStrings) {
  Picture phone = P("@P(###)###-####P");
  EXPECT_EQ(Format(phone, 5551234567.0), "(555)123-4567");
  // Seven digits in ten cells are padded on the left with zeros, which the # cells show.
  EXPECT_EQ(Format(phone, 1234567), "(000)123-4567");
  // Eleven digits do not fit in ten cells.
  EXPECT_EQ(Format(phone, 55512345678.0), std::string(13, '*'));
  // The six cells hold 005007. Blanking of leading zeros starts again after the hyphen, so 005 and
  // 007 become "  5" and "  7".
  EXPECT_EQ(Format(P("@P<<#-<<#P"), 5007), "  5-  7");
  EXPECT_EQ(Format(P("@P<<<P"), 0), "   ");
  // Parentheses and hyphen are literal cells and are skipped, so the hyphen is not taken for a
  // minus.
  EXPECT_EQ(ReadDecimal(phone, "(555)123-4567"), "5551234567");

  EXPECT_EQ(FormatText(pictures::Path(), "/home/lens"), "/home/lens" + Blanks(20));
  // The field is 30 characters wide, so ten of the forty are cut.
  EXPECT_EQ(FormatText(pictures::Path(), std::string(40, 'x')), std::string(30, 'x'));
  // A picture that is no string treats the text as a decimal number.
  EXPECT_EQ(FormatText(pictures::Cost(), "1234.5"), Blanks(4) + "$1,234.50");
}

TEST(Picture, CompiledLayoutOfTheCostPicture) {
  const Picture& p = pictures::Cost();
  EXPECT_EQ(p.width, 13);
  EXPECT_EQ(p.integer_digits, 7);
  EXPECT_EQ(p.decimals, 2);
  EXPECT_EQ(p.units_pos, 10);
  EXPECT_EQ(p.point_pos, 11);
  EXPECT_EQ(p.first_digit_pos, 2);
  // Seven integer digits and two decimals; grouping and point cells are not counted.
  EXPECT_EQ(p.digit_cells, 9);
  EXPECT_EQ(p.options, kOptFloat | kOptCurrency | 1);
  std::string roles;
  // The role value indexes the letter string, so the whole layout is compared at once and a role
  // not expected here shows as a question mark.
  for (int pos = 1; pos <= p.width; ++pos) roles += "?,L?E?.D?$?A"[p.cell(pos).role()];
  EXPECT_EQ(roles, "$D,DDD,DDD.DD");
}

TEST(Picture, TextsThatAreNoPicture) {
  // The rows cover missing or zero sizes, a width of 256, unclosed parts, trailing characters,
  // patterns without digit cells, and form numbers just outside 1 to 12 for dates and above 4 for
  // times.
  for (const char* text : {"", "@", "@X9", "@N", "@N0", "@N256", "@N$1", "@N$3.2", "@N-(9",
                           "@N~~9", "@N~12345678~12", "@N9.2x", "@D0", "@D13", "@D1x", "@T5",
                           "@T", "@P--P", "@PP", "@S0", "@S", "N9"}) {
    Result<Picture> p = CompilePicture(text);
    EXPECT_EQ(p.status().code(), ErrorCode::kInvalidFormat) << text;
  }
}

}  // namespace
}  // namespace lenslog
