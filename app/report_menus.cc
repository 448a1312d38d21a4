#include "app/report_menus.h"

#include <algorithm>
#include <deque>
#include <memory>
#include <string>
#include <vector>

#include "app/procedures.h"
#include "app/reports.h"
#include "platform/keys.h"
#include "runtime/windows.h"
#include "screen/entry.h"
#include "screen/screen.h"

namespace lenslog {
namespace {

using namespace decl;

constexpr uint8_t kBase = 0x07;
constexpr uint8_t kFrame = 0x0F;    // bright white on black
constexpr uint8_t kShading = 0x3F;  // bright white on cyan
constexpr uint8_t kSelected = 0x70;
constexpr char kShade = '\xB0';
constexpr int kMenuRows = 17;
constexpr size_t kChoiceLength = 32;

// A screen table built once at first use: the texts live beside the
// elements that point into them.
struct BuiltScreen {
  std::deque<std::string> texts;
  std::vector<Element> elements;
  ScreenDecl decl;

  void Put(uint8_t row, uint8_t col, uint8_t colour, std::string text) {
    texts.push_back(std::move(text));
    elements.push_back(decl::Text(row, col, colour, texts.back()));
  }
};

std::string Run(size_t n, char c) { return std::string(n, c); }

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
void DrawMenuFrame(BuiltScreen& s, const MenuLayout& m) {
  const size_t inner = m.cols - 2u;
  const size_t panel = m.rule_col - 2u;
  const size_t right = m.cols - m.rule_col - 1u;
  s.Put(1, 1, kFrame, "\xC9" + Run(panel, '\xCD') + "\xCB" + Run(right, '\xCD') + "\xBB");
  for (uint8_t row = 2; row <= kMenuRows - 1; ++row) {
    s.Put(row, 1, kFrame, "\xBA");
    s.Put(row, m.cols, kFrame, "\xBA");
  }
  for (uint8_t row = 2; row <= 6; ++row) {
    s.Put(row, m.rule_col, kFrame, "\xBA");
    s.Put(row, uint8_t(m.rule_col + 1), kShading, Run(right, kShade));
  }
  s.Put(7, 1, kFrame, "\xCC" + Run(panel, '\xCD') + "\xBC");
  s.Put(7, uint8_t(m.rule_col + 1), kShading, Run(right, kShade));
  for (uint8_t row = 8; row <= kMenuRows - 1; ++row) {
    if (row < 9 || row > 14) {
      s.Put(row, 2, kShading, Run(inner, kShade));
    } else {
      s.Put(row, 2, kShading, Run(5, kShade));
      s.Put(row, 46, kShading, Run(m.cols - 46u, kShade));
    }
  }
  s.Put(kMenuRows, 1, kFrame, "\xC8" + Run(inner, '\xCD') + "\xBC");
}

void DrawInnerBox(BuiltScreen& s, const MenuLayout& m) {
  s.Put(9, 7, kBase, "\xDA" + Run(37, '\xC4') + "\xBF");
  for (uint8_t row = 10; row <= 13; ++row) {
    s.Put(row, 7, kBase, "\xB3" + Run(37, ' ') + "\xB3");
  }
  s.Put(14, 7, kBase, "\xC0" + Run(37, '\xC4') + "\xD9");
  s.Put(10, m.title_col, kBase, std::string(m.title));
  s.Put(12, 8, kBase, "Please Check Printer & Align Paper...");
  s.Put(13, 8, kBase, "Highlight Selection & Press Enter...");
}

std::unique_ptr<BuiltScreen> BuildMenu(const MenuLayout& m) {
  auto s = std::make_unique<BuiltScreen>();
  DrawMenuFrame(*s, m);
  DrawInnerBox(*s, m);
  s->Put(3, 29, kBase, "...... LPT1");
  s->Put(4, 29, kBase, "...... LPT2");
  s->Put(5, 29, kBase, "...... " + std::string(m.text_file));
  // Two fields that only catch Esc, then the menu.
  s->elements.push_back(Pseudo(13, 44));
  s->elements.push_back(Pseudo(13, 44));
  s->elements.push_back(Menu(3, 4, Slot(0), 4));
  const char* items[] = {"Send Report To Printer 1", "Send Report To Printer 2",
                         "Send Report to Text File", "Return To Main Menu"};
  for (uint8_t i = 0; i < 4; ++i) {
    s->elements.push_back(MenuItem(uint8_t(3 + i), 4, kBase, kSelected, items[i]));
  }
  s->decl = ScreenDecl{.colour = kBase,
                       .rows = kMenuRows,
                       .cols = m.cols,
                       .help = Txt("REPORTS"),
                       .elements = s->elements};
  return s;
}

// The three notice procedures of a menu, for printer 1, printer 2 and the
// text file.
using Procedure = void (*)();
struct Destinations {
  Procedure notice[3];
};

enum Field { kEscCatcher = 1, kEscCatcher2 = 2, kMenuField = 3 };

void RunDestinationMenu(const ScreenDecl& screen, const Destinations& to) {
  std::string choice(kChoiceLength, ' ');
  Operand data[] = {Var::Text(choice)};
  Screen open = Screen::Open(screen, data);
  HideCursor();
  bool run_through = false;
  for (;;) {
    BreakCheck();
    // After Ctrl-Enter the variable keeps the item under the bar, where the
    // run-through starts: Ctrl-Enter acts as Enter.
    if (!run_through) std::fill(choice.begin(), choice.end(), ' ');
    run_through = false;
    Alert();
    Alert(keys::kCtrlEsc);
    Alert(keys::kCtrlEnter);
    const int field = Accept();
    if (LastKey() == keys::kCtrlEsc) return;
    if (LastKey() == keys::kCtrlEnter) {
      UpdateFields();
      Select(0);
      SelectRunThrough();
      run_through = true;
      continue;
    }
    if (field == kEscCatcher) {
      if (LastKey() == keys::kEsc) return;
    } else if (field == kEscCatcher2) {
      Select(LastKey() == keys::kEsc ? kEscCatcher : kMenuField);
    } else if (field == kMenuField) {
      const int item = Choice();
      if (item == 4) return;
      if (item >= 1 && item <= 3) to.notice[item - 1]();
      Select(kMenuField);
    }
  }
}

const ScreenDecl& DeptMenu() {
  static const auto s = BuildMenu({49, 45, 16, "PRINT REPORTS BY DEPT", "DEPT.TXT"});
  return s->decl;
}
const ScreenDecl& MakeMenu() {
  static const auto s = BuildMenu({49, 45, 16, "PRINT REPORTS BY MAKE", "MAKE.TXT"});
  return s->decl;
}
const ScreenDecl& VendorMenu() {
  static const auto s = BuildMenu({50, 46, 15, "PRINT REPORTS BY VENDOR", "VENDOR.TXT"});
  return s->decl;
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

constexpr uint8_t kBlinkingBlue = 0x89;
constexpr uint8_t kBlinkingYellow = 0x8E;

std::unique_ptr<BuiltScreen> BuildNotice(const NoticeLayout& n) {
  auto s = std::make_unique<BuiltScreen>();
  const size_t inner = n.cols - 2u;
  s->Put(1, 1, n.frame, "\xDA" + Run(inner, '\xC4') + "\xBF");
  for (uint8_t row = 2; row <= 4; ++row) {
    s->Put(row, 1, n.frame, "\xB3");
    s->Put(row, n.cols, n.frame, "\xB3");
  }
  s->Put(5, 1, n.frame, "\xC0" + Run(inner, '\xC4') + "\xD9");
  if (n.blank_before) s->Put(3, uint8_t(n.text_col - 1), kBlinkingYellow, " ");
  s->Put(3, n.text_col, kBlinkingBlue, n.trailing_blank ? "Printing Report " : "Printing Report");
  if (n.blank_after) s->Put(3, 24, kBlinkingYellow, " ");
  s->decl = ScreenDecl{.colour = n.colour, .rows = 5, .cols = n.cols, .elements = s->elements};
  return s;
}

const ScreenDecl& DeptNotice() {
  static const auto s = BuildNotice({29, 0x09, 0x0C, 8, false, false, false});
  return s->decl;
}
const ScreenDecl& MakeNotice1() {
  static const auto s = BuildNotice({30, 0x07, 0x04, 9, true, true, false});
  return s->decl;
}
const ScreenDecl& MakeNotice() {
  static const auto s = BuildNotice({30, 0x07, 0x0C, 9, true, true, false});
  return s->decl;
}
const ScreenDecl& VendorNotice() {
  static const auto s = BuildNotice({30, 0x07, 0x0C, 8, true, true, true});
  return s->decl;
}

// Shows the notice while the report runs; the report polls the keyboard
// itself (Ctrl-Esc stops it).
void PrintWithNotice(const ScreenDecl& notice, Procedure report) {
  Screen open = Screen::Open(notice);
  HideCursor();
  report();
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
