// What the three report procedures share: the sources of their fields (the
// record buffers and report globals), the pictures their amounts, dates and
// page numbers print through, and the pieces of layout they have in common.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "app/declarations.h"
#include "report/section.h"

namespace lenslog {

template <size_t N>
std::string_view Text(const char (&field)[N]) {
  return std::string_view(field, N);
}

// Whether two field texts belong to different groups of a listing: they
// differ as the values of the listing's key do, each character upper-cased
// and then through the collating table, so that "Studio" and "STUDIO",
// which the key and the lists keep together, make one group.
bool GroupDiffers(std::string_view a, std::string_view b);

int64_t ItmCostCents();
int64_t ReportPageNumber();
int64_t ReportToday();  // today's day number, read as each page header prints
// REPORT_DEVICE as the report engine reads it.
std::string_view ReportDeviceText();

// The pictures: cost (13: floating "$", seven integer digits, grouped),
// department total (12: grouped, no currency), make grand total (12:
// floating "$", one "," before the last three integer digits), page (3),
// and the long date (21). Amounts are counts of cents; a negative one shows
// its "-" within the picture's width.
std::string FormatCost(int64_t cents);
std::string FormatTotal(int64_t cents);
std::string FormatMakeTotal(int64_t cents);
std::string FormatPage(int64_t page);
std::string FormatLongDate(int64_t day_number);

// The owner's name and company of a title block: two 60-character lines
// with the text centred in columns 21 to 60 (fields 0 and 1). The second
// line ends with `company_end`.
inline constexpr std::array<SectionField, 2> kTitleFields = {
    SectionField{.offset = 20, .width = 40},
    SectionField{.offset = 62 + 20, .width = 40},
};
std::string TitleOwnerLines(std::string_view company_end);

// The first line of a page header: the date (field 0, from ReportToday)
// in columns 1 to 21, "Page #" and the page number three columns later,
// ending the line at `width`; then two blank lines.
std::string HeaderDateLine(size_t width);
std::string DoubleRule(size_t width);  // width characters 0xCD

// Ends of lines as the sections hold them.
inline constexpr std::string_view kNextLine = "\n\r";
inline constexpr std::string_view kLastLine = "\r\n\r";

// The page footer: a blank line and a form feed.
const SectionDecl& StandardPageFooter();

}  // namespace lenslog
