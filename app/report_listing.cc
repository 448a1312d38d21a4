#include "app/report_listing.h"

#include <algorithm>
#include <optional>
#include <string>

#include "app/report_fields.h"
#include "engine/records.h"
#include "engine/sequence.h"
#include "picture/calendar.h"
#include "platform/keyboard.h"
#include "platform/printer.h"
#include "screen/centre.h"
#include "screen/windows.h"

namespace lenslog {
namespace {

constexpr uint8_t kTitlePageLength = 59;

// Takes every key waiting; true when one of them is Ctrl-Esc.
bool CtrlEscPressed() {
  bool pressed = false;
  while (!pressed && Keys().KeyWaiting() != keys::kNone) {
    pressed = Keys().ReadKey() == keys::kCtrlEsc;
  }
  return pressed;
}

}  // namespace

// REQUIRES: text does not lie in REPORT_DEVICE.
void SetReportDevice(std::string_view text) {
  std::string_view cut = text.substr(0, sizeof REPORT_DEVICE);
  std::fill(std::begin(REPORT_DEVICE), std::end(REPORT_DEVICE), ' ');
  std::copy(cut.begin(), cut.end(), REPORT_DEVICE);
}

Listing::Listing(std::string_view device, size_t key, const SectionDecl& title,
                 const ReportDecl& main_report)
    : device_(device),
      key_(key),
      title_decl_(title),
      title_report_decl_{.device = ReportDeviceText, .page_length = kTitlePageLength},
      title_report_(title_report_decl_),
      main_(main_report) {}

void Listing::Run() {
  SetReportDevice(device_);
  saved_pointer_ = Pointer(ITM_FILE);
  saved_record_ = ITM;
  std::copy(std::begin(ITM_NOTES), std::end(ITM_NOTES), saved_notes_);
  Clear(ITM_FILE, -1);
  // A printer gets the title and the pages as one job.
  std::optional<PrintJobHold> job;
  if (device_ == "lpt1") job.emplace(PrinterPort::kLpt1);
  if (device_ == "lpt2") job.emplace(PrinterPort::kLpt2);

  PrintTitle();
  SetKey(ITM_FILE, key_);
  Read();
  if (done_) Clear(ITM_FILE, 0);  // an empty file: blank group lines
  StampDate();
  if (REPORT_DEVICE[0] != '+') {
    SetReportDevice("+" + std::string(Text(REPORT_DEVICE)));
    plus_added_ = true;
  }
  main_.Open();
  Walk();         // stops early on Ctrl-Esc,
  main_.Close();  // and the page in progress is padded and ejected all the same
  Finish();
}

void Listing::PrintTitle() {
  Section title(title_decl_);
  title.SetText(0, Centre(Text(CON.NAME), 40));
  title.SetText(1, Centre(Text(CON.COMPANY), 40));
  title_report_.Print(title);
  title_report_.Close();
}

// Prints every group and detail and the end; false on Ctrl-Esc.
bool Listing::Walk() {
  if (!GroupHeaders(0)) return false;
  while (!done_) {
    BreakCheck();
    last_detail_ = Pointer(ITM_FILE);
    if (!Detail()) return false;
    Read();
    StampDate();
    if (done_) break;
    if (int level = BreakLevel(); level != 0) {
      if (!GroupFooters(level) || !GroupHeaders(level)) return false;
    }
  }
  return GroupFooters(0) && End();
}

bool Listing::GroupFooters(int level) {
  if (last_detail_ != 0) Get(ITM_FILE, last_detail_);
  if (!EndGroups(level)) return false;
  if (level != 0) {
    Skip(ITM_FILE, -1);
    Next(ITM_FILE);
  }
  return true;
}

void Listing::Read() {
  if (Eof(ITM_FILE)) {
    done_ = true;
    return;
  }
  Next(ITM_FILE);
  AfterRead();
}

void Listing::StampDate() { main_.header().SetNumber(0, TodayDayNumber()); }

bool Listing::Print(Section& section) {
  main_.Print(section);
  return !CtrlEscPressed();
}

void Listing::Finish() {
  if (plus_added_) SetReportDevice(std::string(Text(REPORT_DEVICE).substr(1)));
  if (saved_pointer_ != 0) {
    Get(ITM_FILE, saved_pointer_);
  } else {
    ITM = saved_record_;
    std::copy(std::begin(saved_notes_), std::end(saved_notes_), ITM_NOTES);
  }
}

}  // namespace lenslog
