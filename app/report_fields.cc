/*
 * Supplies the values, number formats and fixed texts that report sections are assembled from. A
 * section field pairs a source such as ReportToday with a formatter such as FormatLongDate, while
 * the layout functions build the text those fields are placed in by byte offset.
 */
#include "app/report_fields.h"

#include <algorithm>
#include <span>

#include "base/collate.h"
#include "base/decimal.h"
#include "picture/calendar.h"
#include "picture/picture.h"
#include "report/layout.h"

namespace lenslog {

bool GroupDiffers(std::string_view a, std::string_view b) {
  if (a == b) return false;
  const uint8_t* key = KeyTextTable(true);
  // The four-iterator form also compares lengths, so texts of unequal length are different groups.
  return !std::equal(a.begin(), a.end(), b.begin(), b.end(),
                     [key](char x, char y) { return key[uint8_t(x)] == key[uint8_t(y)]; });
}

// Whole cents keep the sums of a report exact.
int64_t ItmCostCents() { return UnpackDecimal(std::span<const uint8_t>(ITM.COST), 2).ToCents(); }
int64_t ReportPageNumber() { return REPORT_PAGE; }
int64_t ReportToday() { return TodayDayNumber(); }
std::string_view ReportDeviceText() { return Text(REPORT_DEVICE); }

std::string FormatCost(int64_t cents) { return FormatCents(pictures::Cost(), cents); }
std::string FormatTotal(int64_t cents) { return FormatCents(pictures::DepartmentTotal(), cents); }
std::string FormatMakeTotal(int64_t cents) { return FormatCents(pictures::MakeGrandTotal(), cents); }
std::string FormatPage(int64_t page) { return Format(pictures::Page(), double(page)); }
std::string FormatLongDate(int64_t day_number) {
  return Format(pictures::Date4(), double(day_number));
}

std::string TitleOwnerLines(std::string_view company_end) {
  return LineImage(60) + kNextLine + (LineImage(60) + company_end);
}

std::string HeaderDateLine(size_t width) {
  // At width 79 the label fills columns 70 to 75, leaving the last three for the number.
  return LineImage(width).At(width - 9, "Page #") + "\n\n\n\r";
}

std::string DoubleRule(size_t width) { return LineImage(width).Fill(1, width, '\xCD').text(); }

const SectionDecl& StandardPageFooter() {
  static const SectionDecl footer{"\r\n\n\r\f\r", 2, {}};
  return footer;
}

}  // namespace lenslog
