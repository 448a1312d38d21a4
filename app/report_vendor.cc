// The vendor report: in vendor order, each vendor once, followed by the
// contact, address, city line and telephone of every record bought from it.
#include <array>

#include "app/report_fields.h"
#include "app/report_listing.h"
#include "app/reports.h"
#include "report/layout.h"

namespace lenslog {
namespace {

std::string_view ItmVender() { return Text(ITM.VENDER); }
std::string_view ItmContact() { return Text(ITM.CONTACT); }
std::string_view ItmPhone() { return Text(ITM.PHONE); }

// Text of blanks alone gives an empty view: find_last_not_of returns npos, and adding 1 wraps it
// to 0. The result refers to the caller's characters and copies nothing.
std::string_view TrimRight(std::string_view text) {
  return text.substr(0, text.find_last_not_of(' ') + 1);
}

// The page number ends at byte 74 + 3 = 77, matching the width given to HeaderDateLine below.
constexpr std::array kHeaderFields = {
    SectionField{.offset = 0, .width = 21, .format = FormatLongDate, .number_source = ReportToday},
    SectionField{.offset = 74, .width = 3, .format = FormatPage, .number_source = ReportPageNumber},
};
constexpr std::array kVendorLineFields = {
    SectionField{.offset = 0, .width = 30, .text_source = ItmVender},
};
// The detail's lines start at bytes 0, 32, 84 and 146; the address line
// (field 1) and the city line (field 2) are set by the procedure.
constexpr std::array kDetailFields = {
    SectionField{.offset = 0, .width = 30, .text_source = ItmContact},
    SectionField{.offset = 32, .width = 50},
    SectionField{.offset = 84, .width = 60},
    SectionField{.offset = 146, .width = 20, .text_source = ItmPhone},
};

struct VendorSections {
  SectionDecl title{TitleOwnerLines("\n\n\r") +
                        (LineImage(55).At(27, "Photography Equipment Vendors") + "\r\n\n\n\r"),
                    6, kTitleFields};
  SectionDecl header{HeaderDateLine(77) + DoubleRule(79) + std::string(kLastLine), 4,
                     kHeaderFields};
  SectionDecl vendor_line{LineImage(30) + kLastLine, 1, kVendorLineFields};
  // Each of the first three lines is its width plus two bytes of line end: 30 + 2 = 32, 32 + 52 =
  // 84, 84 + 62 = 146. These are the offsets in kDetailFields, so a changed width moves every
  // later field. Three line ends and three closing line feeds make the 6 lines.
  SectionDecl detail{(LineImage(30) + kNextLine) + (LineImage(50) + kNextLine) +
                         (LineImage(60) + kNextLine) + (LineImage(20) + "\r\n\n\n\r"),
                     6, kDetailFields};
  SectionDecl vendor_footer{"\r", 0, {}};
  SectionDecl end_block{"\r", 0, {}};
  ReportDecl main_report{&REPORT_LINE, &REPORT_PAGE, ReportDeviceText, 53,
                         &header,      &StandardPageFooter()};
};

// Listing and the sections keep references into this object, so it is built once and stays in
// place.
const VendorSections& Sections() {
  static const VendorSections sections;
  return sections;
}

class VendorListing final : public Listing {
 public:
  explicit VendorListing(std::string_view device)
      : Listing(device, "Lenslog vendor report", BY_VENDER, Sections().title, Sections().main_report) {}

 private:
  // The address and city lines, with no blank after either comma.
  void AfterRead() override {
    // These two fields have no source function and keep this text until the next Read. At a break,
    // GroupFooters goes back to the last detail and forward again without calling AfterRead, so
    // the text already belongs to the record whose detail comes next.
    detail_.SetText(1, std::string(TrimRight(Text(ITM.ADDRESS1))) + "," +
                           std::string(Text(ITM.ADDRESS2)));
    // City "Boston", state "MA" and zip "02110" give "Boston,MA  02110". Without the trimming, the
    // blanks that pad the fields would stand before the comma and the zip.
    detail_.SetText(2, std::string(TrimRight(Text(ITM.CITY))) + "," +
                           std::string(TrimRight(Text(ITM.STATE))) + "  " +
                           std::string(Text(ITM.ZIP)));
  }

  int BreakLevel() override { return GroupDiffers(Text(ITM.VENDER), Text(saved_vender_)) ? 1 : 0; }

  bool GroupHeaders(int) override {
    if (!Print(vendor_line_)) return false;
    // Saved for BreakLevel, as the next read replaces the record in ITM. On an empty file the
    // cleared record is printed and saved instead.
    std::copy(std::begin(ITM.VENDER), std::end(ITM.VENDER), saved_vender_);
    return true;
  }

  bool EndGroups(int) override { return Print(vendor_footer_); }
  bool Detail() override { return Print(detail_); }
  // Runs after the last vendor footer, and on an empty file too; it sends a carriage return and
  // advances no line.
  bool End() override { return Print(end_block_); }

  const VendorSections& s_ = Sections();
  Section vendor_line_{s_.vendor_line};
  Section detail_{s_.detail};
  Section vendor_footer_{s_.vendor_footer};
  Section end_block_{s_.end_block};
  char saved_vender_[sizeof ITM.VENDER] = {};
};

}  // namespace

// The listing is a temporary that lives until Run returns, so each call starts with fresh group
// values and flags.
void REPORT_V() { VendorListing("lpt1").Run(); }
void REPORT_V2() { VendorListing("lpt2").Run(); }
void REPORT_VT() { VendorListing("vendor.txt").Run(); }

}  // namespace lenslog
