#include "app/report_menus.h"

#include <string>

#include "app/menu_loop.h"
#include "app/palette.h"
#include "app/procedures.h"
#include "app/report_listing.h"
#include "app/reports.h"
#include "platform/keyboard.h"
#include "screen/centre.h"
#include "app/screen_builder.h"
#include "screen/screen.h"

namespace lenslog {
namespace {

using enum ElementKind;
using namespace palette;

constexpr uint8_t kFrame = kBrightWhite;    // bright white on black
constexpr uint8_t kShading = kBrightWhiteOnCyan;  // bright white on cyan
constexpr uint8_t kSelected = kBlackOnWhite;
constexpr int kMenuRows = 17;
constexpr size_t kChoiceLength = 32;
constexpr char kShadeChar = '\xB0';

std::string Run(char ch, int count) { return ScreenBuilder::Run(ch, count); }

// What sets the three menus apart.
struct MenuLayout {
  uint8_t cols;       // 49, or 50 for the vendor menu's longer label
  uint8_t rule_col;   // the double line that closes the menu panel
  uint8_t title_col;
  std::string_view title;
  std::string_view text_file;  // the label of the third item
};

// The frame, the closed menu panel with its shading on the right, and the
// shaded lower panel around the inner box.
void DrawMenuFrame(ScreenBuilder& b, const MenuLayout& m) {
  const int inner = m.cols - 2;
  const int panel = m.rule_col - 2;
  const int right = m.cols - m.rule_col - 1;
  b.Text(1, 1, kFrame, "\xC9" + Run('\xCD', panel) + "\xCB" + Run('\xCD', right) + "\xBB");
  for (uint8_t row = 2; row <= kMenuRows - 1; ++row) {
    b.Text(row, 1, kFrame, "\xBA");
    b.Text(row, m.cols, kFrame, "\xBA");
  }
  for (uint8_t row = 2; row <= 6; ++row) {
    b.Text(row, m.rule_col, kFrame, "\xBA");
    b.Text(row, uint8_t(m.rule_col + 1), kShading, Run(kShadeChar, right));
  }
  b.Text(7, 1, kFrame, "\xCC" + Run('\xCD', panel) + "\xBC");
  b.Text(7, uint8_t(m.rule_col + 1), kShading, Run(kShadeChar, right));
  for (uint8_t row = 8; row <= kMenuRows - 1; ++row) {
    if (row < 9 || row > 14) {
      b.Text(row, 2, kShading, Run(kShadeChar, inner));
    } else {
      b.Text(row, 2, kShading, Run(kShadeChar, 5));
      b.Text(row, 46, kShading, Run(kShadeChar, m.cols - 46));
    }
  }
  b.Text(kMenuRows, 1, kFrame, "\xC8" + Run('\xCD', inner) + "\xBC");
}

void DrawInnerBox(ScreenBuilder& b, const MenuLayout& m) {
  b.SingleBox(9, 7, 6, 39, kWhite, kWhite);
  b.Text(10, m.title_col, kWhite, std::string(m.title));
  b.Text(12, 8, kWhite, "Please Check Printer & Align Paper...");
  b.Text(13, 8, kWhite, "Highlight Selection & Press Enter...");
}

BuiltScreen BuildMenu(const MenuLayout& m) {
  ScreenBuilder b;
  DrawMenuFrame(b, m);
  DrawInnerBox(b, m);
  b.Text(3, 29, kWhite, "...... LPT1");
  b.Text(4, 29, kWhite, "...... LPT2");
  b.Text(5, 29, kWhite, "...... " + std::string(m.text_file));
  // Two fields that only catch Esc, then the menu.
  b.Add({.kind = kEntry, .row = 13, .col = 44});
  b.Add({.kind = kEntry, .row = 13, .col = 44});
  b.Add({.kind = kMenu, .row = 3, .col = 4, .variable = Slot(0), .item_count = 4});
  const char* items[] = {"Send Report To Printer 1", "Send Report To Printer 2",
                         "Send Report to Text File", "Return To Main Menu"};
  for (uint8_t i = 0; i < 4; ++i) {
    b.Add({.kind = kMenuItem, .options = kStoredText, .colour = kWhite, .row = uint8_t(3 + i),
           .col = 4, .selected_colour = kSelected, .text = items[i]});
  }
  return b.Finish(
      ScreenDecl{.colour = kWhite, .rows = kMenuRows, .cols = m.cols, .help = Txt("REPORTS")});
}

// The three notice procedures of a menu, for printer 1, printer 2 and the
// text file.
using Procedure = void (*)();
struct Destinations {
  Procedure notice[3];
};

void RunDestinationMenu(const ScreenDecl& screen, const Destinations& to) {
  std::string choice(kChoiceLength, ' ');
  Operand data[] = {Var::Text(choice)};
  Screen open = Screen::Open(screen, data);
  HideCursor();
  RunMenuLoop(choice, {}, [&](int item) {
    if (item >= 1 && item <= 3) to.notice[item - 1]();
    return item != 4;
  });
}

const ScreenDecl& DeptMenu() {
  static const BuiltScreen s = BuildMenu({49, 45, 16, "PRINT REPORTS BY DEPT", "DEPT.TXT"});
  return s.decl;
}
const ScreenDecl& MakeMenu() {
  static const BuiltScreen s = BuildMenu({49, 45, 16, "PRINT REPORTS BY MAKE", "MAKE.TXT"});
  return s.decl;
}
const ScreenDecl& VendorMenu() {
  static const BuiltScreen s = BuildMenu({50, 46, 15, "PRINT REPORTS BY VENDOR", "VENDOR.TXT"});
  return s.decl;
}

// The "Printing Report" notice: a single-line frame, the words blinking.
struct NoticeLayout {
  uint8_t cols;
  uint8_t colour;
  uint8_t frame;
  uint8_t text_col;     // where "Printing Report" starts
  bool blank_before;    // a blinking yellow blank just before the words
  bool trailing_blank;  // the words followed by a blank in their colour
  bool blank_after;     // a blinking yellow blank at column 24
};


BuiltScreen BuildNotice(const NoticeLayout& n) {
  ScreenBuilder b;
  b.SingleBox(1, 1, 5, n.cols, n.frame, n.colour);
  if (n.blank_before) b.Text(3, uint8_t(n.text_col - 1), kBlinkingYellow, " ");
  b.Text(3, n.text_col, kBlinkingBrightBlue,
         n.trailing_blank ? "Printing Report " : "Printing Report");
  if (n.blank_after) b.Text(3, 24, kBlinkingYellow, " ");
  return b.Finish(ScreenDecl{.colour = n.colour, .rows = 5, .cols = n.cols});
}

const ScreenDecl& DeptNotice() {
  static const BuiltScreen s = BuildNotice({29, kBrightBlue, kBrightRed, 8, false, false, false});
  return s.decl;
}
const ScreenDecl& MakeNotice1() {
  static const BuiltScreen s = BuildNotice({30, kWhite, kRed, 9, true, true, false});
  return s.decl;
}
const ScreenDecl& MakeNotice() {
  static const BuiltScreen s = BuildNotice({30, kWhite, kBrightRed, 9, true, true, false});
  return s.decl;
}
const ScreenDecl& VendorNotice() {
  static const BuiltScreen s = BuildNotice({30, kWhite, kBrightRed, 8, true, true, true});
  return s.decl;
}

// Shows the notice while the report runs; the report polls the keyboard
// itself (Ctrl-Esc stops it). A report whose printer or file was given up
// says so on the notice until a key is pressed.
void PrintWithNotice(const ScreenDecl& notice, Procedure report) {
  Screen open = Screen::Open(notice);
  HideCursor();
  report();
  if (LastListingEnd() != ListingEnd::kNotSent) return;
  const int inner = ScreenCols() - 2;
  Blank(ScreenRow() + 1, ScreenCol() + 1, 3, inner);
  Show(ScreenRow() + 1, ScreenCol() + 1, Centre("Report Not Printed", inner));
  Show(ScreenRow() + 3, ScreenCol() + 1, Centre("Press any key", inner));
  Keys().ReadKey();
}

}  // namespace

void DEPT_RPT() { RunDestinationMenu(DeptMenu(), {{DMM, DMM2, DMM_TEXT}}); }
void RPT_MAKE() { RunDestinationMenu(MakeMenu(), {{RMM, RMM2, RMM_TEXT}}); }
void RPT_VENDER() { RunDestinationMenu(VendorMenu(), {{VMM, VMM2, VMM_TEXT}}); }

void DMM() { PrintWithNotice(DeptNotice(), REPORT_D); }
void DMM2() { PrintWithNotice(DeptNotice(), REPORT_D2); }
void DMM_TEXT() { PrintWithNotice(DeptNotice(), REPORT_DT); }
void RMM() { PrintWithNotice(MakeNotice1(), REPORT_M); }
void RMM2() { PrintWithNotice(MakeNotice(), REPORT_M2); }
void RMM_TEXT() { PrintWithNotice(MakeNotice(), REPORT_MT); }
void VMM() { PrintWithNotice(VendorNotice(), REPORT_V); }
void VMM2() { PrintWithNotice(VendorNotice(), REPORT_V2); }
void VMM_TEXT() { PrintWithNotice(VendorNotice(), REPORT_VT); }

}  // namespace lenslog
