// The make report: every record in make order (then model), grouped by
// make, with its serial number, and a grand total of all costs.
#include <array>

#include "app/report_fields.h"
#include "app/report_listing.h"
#include "app/reports.h"
#include "report/layout.h"

namespace lenslog {
namespace {

// The field tables below call these while a section is being printed, so ITM has to hold the
// wanted record at that moment, not when the section is built.
std::string_view ItmMake() { return Text(ITM.MAKE); }
std::string_view ItmModel() { return Text(ITM.MODEL); }
std::string_view ItmDisc() { return Text(ITM.DISC); }
std::string_view ItmSn() { return Text(ITM.SN); }

// The page number ends at byte 75 + 3 = 78, the width passed to HeaderDateLine for this report;
// the two have to change together.
constexpr std::array kHeaderFields = {
    SectionField{.offset = 0, .width = 21, .format = FormatLongDate, .number_source = ReportToday},
    SectionField{.offset = 75, .width = 3, .format = FormatPage, .number_source = ReportPageNumber},
};
constexpr std::array kMakeLineFields = {
    SectionField{.offset = 0, .width = 15, .text_source = ItmMake},
};
// The detail's second line starts at byte 77.
constexpr std::array kDetailFields = {
    SectionField{.offset = 13, .width = 15, .text_source = ItmModel},
    SectionField{.offset = 30, .width = 25, .text_source = ItmDisc},
    SectionField{.offset = 62, .width = 13, .format = FormatCost, .number_source = ItmCostCents},
    SectionField{.offset = 77 + 30, .width = 30, .text_source = ItmSn},
};
// The total's line starts at byte 78 of the first grand total block, 77 of
// the second's.
constexpr std::array kGrandTotalFields = {
    SectionField{.offset = 78 + 62, .width = 12, .format = FormatMakeTotal},
};
// The line starts after the rule's 74 bytes and the three of "\n\n\r", so at 77. In the first
// block two bytes come before the rule and two after it: 2 + 74 + 2 = 78. Changing what precedes
// the total line shifts its offset.
constexpr std::array kGrandTotalFields2 = {
    SectionField{.offset = 77 + 62, .width = 12, .format = FormatMakeTotal},
};

std::string GrandTotalRule() { return LineImage(74).Fill(65, 74, '\xCD').text(); }
std::string GrandTotalLine() {
  return LineImage(74).At(1, "Grand Total All Equipment Listed") + kLastLine;
}

// The number after an image is the count of lines it advances: grand_total has one line feed
// before the rule, one after it and one at the end, so 3. The two reports keep the addresses of
// header and page_footer_2, so a copy of this struct would still point into the original.
struct MakeSections {
  SectionDecl title{TitleOwnerLines(kNextLine) +
                        (LineImage(58).At(23, "Photography Equipment Listed By Make") +
                         "\r\n\n\n\r"),
                    5, kTitleFields};
  SectionDecl header{HeaderDateLine(78) +
                         (LineImage(66)
                              .At(1, "Make:")
                              .At(15, "Model:")
                              .At(31, "Description:")
                              .At(62, "Cost:") +
                          kNextLine) +
                         DoubleRule(79) + std::string(kLastLine),
                     5, kHeaderFields};
  SectionDecl make_line{LineImage(15) + kLastLine, 1, kMakeLineFields};
  SectionDecl detail{(LineImage(75) + kNextLine) +
                         (LineImage(60).At(14, "Serial Number:") + kLastLine),
                     2, kDetailFields};
  SectionDecl make_footer{"\r", 0, {}};
  // The first and second printers' copies differ in these two sections.
  SectionDecl grand_total{"\n\r" + GrandTotalRule() + std::string(kNextLine) + GrandTotalLine(),
                          3, kGrandTotalFields};
  SectionDecl grand_total_2{GrandTotalRule() + "\n\n\r" + GrandTotalLine(), 3,
                            kGrandTotalFields2};
  SectionDecl page_footer_2{"\r\n\r\n\r\f\r", 2, {}};
  ReportDecl main_report{&REPORT_LINE, &REPORT_PAGE, ReportDeviceText, 52,
                         &header,      &StandardPageFooter()};
  ReportDecl main_report_2{&REPORT_LINE, &REPORT_PAGE, ReportDeviceText, 52,
                           &header,      &page_footer_2};
};

// Built on the first call and kept until the program ends, which meets the rule of Listing that
// its declarations outlive it.
const MakeSections& Sections() {
  static const MakeSections sections;
  return sections;
}

struct MakeCopy {
  std::string_view device;
  const SectionDecl& grand_total;
  const ReportDecl& main_report;
};

class MakeListing final : public Listing {
 public:
  explicit MakeListing(const MakeCopy& copy)
      : Listing(copy.device, "Lenslog make report", BY_MAKE, Sections().title, copy.main_report),
        grand_total_block_(copy.grand_total) {}

 private:
  // There is one group level, so a change of make is level 1. With makes A, A, B the second record
  // gives 0 and the third 1, which makes Walk print the footer and then a new make line.
  int BreakLevel() override { return GroupDiffers(Text(ITM.MAKE), Text(saved_make_)) ? 1 : 0; }

  bool GroupHeaders(int) override {
    if (!Print(make_line_)) return false;
    // The make is copied because the next read overwrites ITM, and BreakLevel needs the old value
    // to compare with.
    std::copy(std::begin(ITM.MAKE), std::end(ITM.MAKE), saved_make_);
    return true;
  }

  bool EndGroups(int) override { return Print(make_footer_); }

  bool Detail() override {
    if (!Print(detail_)) return false;
    // Counted only after Print succeeds; when it fails, Walk returns without calling End, so a
    // partial total is not printed.
    grand_total_ += ItmCostCents();
    return true;
  }

  bool End() override {
    // The total field has no source function, so its value is put in here, just before printing.
    // An empty file counts no detail and prints zero.
    grand_total_block_.SetNumber(0, grand_total_);
    return Print(grand_total_block_);
  }

  // Has to stay ahead of the sections, since members are initialized in declaration order and
  // these read their declarations through it.
  const MakeSections& s_ = Sections();
  Section make_line_{s_.make_line};
  Section detail_{s_.detail};
  Section make_footer_{s_.make_footer};
  Section grand_total_block_;
  char saved_make_[sizeof ITM.MAKE] = {};
  int64_t grand_total_ = 0;  // in cents, formatted only for printing
};

}  // namespace

// The device name picks the route: "lpt1" and "lpt2" open a print job, while "make.txt" matches no
// port and is checked as a file. The text file shares the first printer's layout.
void REPORT_M() {
  MakeListing({"lpt1", Sections().grand_total, Sections().main_report}).Run();
}
void REPORT_M2() {
  MakeListing({"lpt2", Sections().grand_total_2, Sections().main_report_2}).Run();
}
void REPORT_MT() {
  MakeListing({"make.txt", Sections().grand_total, Sections().main_report}).Run();
}

}  // namespace lenslog
