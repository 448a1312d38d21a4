// The department report: every record in department order, grouped by
// department and, within one, by make, with each department's total cost
// and a grand total.
#include <array>

#include "app/report_fields.h"
#include "app/report_listing.h"
#include "app/reports.h"
#include "report/layout.h"

namespace lenslog {
namespace {

std::string_view ItmDept() { return Text(ITM.DEPT); }
std::string_view ItmMake() { return Text(ITM.MAKE); }
std::string_view ItmModel() { return Text(ITM.MODEL); }
std::string_view ItmDisc() { return Text(ITM.DISC); }

constexpr std::array kHeaderFields = {
    SectionField{.offset = 0, .width = 21, .format = FormatLongDate, .number_source = ReportToday},
    SectionField{.offset = 76, .width = 3, .format = FormatPage, .number_source = ReportPageNumber},
};
constexpr std::array kDeptLineFields = {
    SectionField{.offset = 0, .width = 10, .text_source = ItmDept},
};
constexpr std::array kMakeLineFields = {
    SectionField{.offset = 11, .width = 15, .text_source = ItmMake},
};
// Offsets count from 0, the columns of At() from 1: the cost at offset 64 stands under "Cost:" at
// column 65, and 64 + 13 = 77 fills the line exactly.
constexpr std::array kDetailFields = {
    SectionField{.offset = 19, .width = 15, .text_source = ItmModel},
    SectionField{.offset = 36, .width = 25, .text_source = ItmDisc},
    SectionField{.offset = 64, .width = 13, .format = FormatCost},  // the cost, set by Detail
};
// Line 3 of the department footer starts at byte 81, of the grand total
// block at byte 82.
constexpr std::array kDeptFooterFields = {
    SectionField{.offset = 81 + 11, .width = 10},  // the group's first spelling
    SectionField{.offset = 81 + 65, .width = 12, .format = FormatTotal},
};
// 82 is the 3 bytes of "\n\n\r", the 77 of the rule and the 2 of kNextLine, so changing any of
// them moves this field. Adding 65 puts the amount in columns 66 to 77, under the rule.
constexpr std::array kGrandTotalFields = {
    SectionField{.offset = 82 + 65, .width = 12, .format = FormatTotal},
};

// The number after each text equals its line feeds: the department footer has one in front, one
// after the rule and one at the end, hence 3. Keep the two in step.
struct DeptSections {
  SectionDecl title{TitleOwnerLines(kNextLine) +
                        (LineImage(58).At(23, "Photography Equipment Listed By Dept") +
                         "\r\n\n\n\r"),
                    5, kTitleFields};
  SectionDecl header{HeaderDateLine(79) +
                         (LineImage(69)
                              .At(1, "Dept:")
                              .At(13, "Make:")
                              .At(20, "Model:")
                              .At(37, "Description:")
                              .At(65, "Cost:") +
                          kNextLine) +
                         DoubleRule(79) + std::string(kLastLine),
                     5, kHeaderFields};
  SectionDecl dept_line{LineImage(10) + kLastLine, 1, kDeptLineFields};
  SectionDecl make_line{LineImage(26) + kLastLine, 1, kMakeLineFields};
  SectionDecl detail{LineImage(77) + kLastLine, 1, kDetailFields};
  // Takes up no line, so a change of make shows only as a new make line.
  SectionDecl make_footer{"\r", 0, {}};
  SectionDecl dept_footer{"\n\r" + (LineImage(77).Fill(66, 77, '\xC4') + kNextLine) +
                              (LineImage(77).At(1, "Total Cost") + kLastLine),
                          3, kDeptFooterFields};
  SectionDecl grand_total{"\n\n\r" + (LineImage(77).Fill(66, 77, '\xCD') + kNextLine) +
                              (LineImage(77).At(1, "Grand Total All Equipment:") + kLastLine),
                          4, kGrandTotalFields};
  // Points at this object's own `header`; a copy of the struct would still point into the
  // original, which is why Sections() hands out a reference to a single static.
  ReportDecl main_report{&REPORT_LINE, &REPORT_PAGE, ReportDeviceText, 52,
                         &header,      &StandardPageFooter()};
};

const DeptSections& Sections() {
  static const DeptSections sections;
  return sections;
}

// The overrides share the saved names and the totals: GroupHeaders stores the names and zeroes the
// department total, Detail adds to both totals, BreakLevel compares against the names and
// EndGroups prints from them. A group must therefore be ended before the next one's headers
// overwrite its values.
class DeptListing final : public Listing {
 public:
  explicit DeptListing(std::string_view device)
      : Listing(device, "Lenslog department report", BY_DEPT, Sections().title, Sections().main_report) {}

 private:
  enum Level { kDeptBreak = 1, kMakeBreak = 2 };

  int BreakLevel() override {
    // The outer group is tested first: going from STUDIO/TRIPOD to LAB/TRIPOD is a department
    // break although the make is the same.
    if (GroupDiffers(Text(ITM.DEPT), Text(saved_dept_))) return kDeptBreak;
    if (GroupDiffers(Text(ITM.MAKE), Text(saved_make_))) return kMakeBreak;
    return 0;
  }

  bool GroupHeaders(int level) override {
    // Any level other than a make break opens a department, then falls through to the make line,
    // so a new department always starts with its make.
    if (level != kMakeBreak) {
      dept_total_ = 0;
      if (!Print(dept_line_)) return false;
      std::copy(std::begin(ITM.DEPT), std::end(ITM.DEPT), saved_dept_);
    }
    if (!Print(make_line_)) return false;
    std::copy(std::begin(ITM.MAKE), std::end(ITM.MAKE), saved_make_);
    return true;
  }

  bool EndGroups(int level) override {
    if (!Print(make_footer_)) return false;
    // A make break leaves the department open, so its footer and total wait.
    if (level == kMakeBreak) return true;
    dept_footer_.SetText(0, Text(saved_dept_));
    dept_footer_.SetNumber(1, dept_total_);
    return Print(dept_footer_);
  }

  bool Detail() override {
    const int64_t cost = ItmCostCents();
    detail_.SetNumber(2, cost);
    if (!Print(detail_)) return false;
    // Added after the line has printed, so a record whose print fails is in neither total.
    dept_total_ += cost;
    grand_total_ += cost;
    return true;
  }

  bool End() override {
    grand_total_block_.SetNumber(0, grand_total_);
    return Print(grand_total_block_);
  }

  // Must stay ahead of the sections: members are initialised in declaration order, and those below
  // read `s_`.
  const DeptSections& s_ = Sections();
  Section dept_line_{s_.dept_line};
  Section make_line_{s_.make_line};
  Section detail_{s_.detail};
  Section make_footer_{s_.make_footer};
  Section dept_footer_{s_.dept_footer};
  Section grand_total_block_{s_.grand_total};
  // As long as the record fields and without a terminator; Text() takes the whole array.
  char saved_dept_[sizeof ITM.DEPT] = {};
  char saved_make_[sizeof ITM.MAKE] = {};
  // Running totals in cents, formatted into their fields only for printing.
  int64_t dept_total_ = 0;
  int64_t grand_total_ = 0;
};

}  // namespace

// Each call builds a new listing, so its totals start at zero.
void REPORT_D() { DeptListing("lpt1").Run(); }
void REPORT_D2() { DeptListing("lpt2").Run(); }
void REPORT_DT() { DeptListing("DEPT.TXT").Run(); }

}  // namespace lenslog
