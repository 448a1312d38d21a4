#include "app/report_listing.h"

#include <algorithm>
#include <optional>
#include <string>

#include "app/report_fields.h"
#include "engine/ops/memory_aids.h"
#include "engine/ops/records.h"
#include "engine/ops/sequence.h"
#include "platform/keyboard.h"
#include "screen/centre.h"
#include "screen/windows.h"

namespace lenslog {
namespace {

constexpr uint8_t kTitlePageLength = 59;

ListingEnd last_end = ListingEnd::kComplete;

// Takes every key waiting; true when one of them is Ctrl-Esc.
bool CtrlEscPressed() {
  bool pressed = false;
  while (!pressed && Keys().KeyWaiting() != keys::kNone) {
    pressed = Keys().ReadKey() == keys::kCtrlEsc;
  }
  return pressed;
}

std::optional<PrinterPort> PortOfDevice(std::string_view device) {
  if (device == "lpt1") return PrinterPort::kLpt1;
  if (device == "lpt2") return PrinterPort::kLpt2;
  return std::nullopt;
}

// The keyboard stays live while a printer keeps the listing waiting.
class PrinterWaitKeys {
 public:
  PrinterWaitKeys() {
    SetPrinterWaitHook([] {
      BreakCheck();
      return CtrlEscPressed();
    });
  }
  ~PrinterWaitKeys() { SetPrinterWaitHook({}); }
  PrinterWaitKeys(const PrinterWaitKeys&) = delete;
  PrinterWaitKeys& operator=(const PrinterWaitKeys&) = delete;
};

// A text file that cannot be written is said so, with Retry and Fail;
// false when the operator gives it up.
bool ReportFileWritable(const std::string& name) {
  for (;;) {
    Status s = ProbeReportFile(name);
    if (s.ok()) return true;
    CriticalError e = ReportFileError(name, s.os_errno());
    if (CriticalErrorPrompt(e) != DeviceAnswer::kRetry) return false;
  }
}

}  // namespace

ListingEnd LastListingEnd() { return last_end; }

// REQUIRES: text does not lie in REPORT_DEVICE.
void SetReportDevice(std::string_view text) {
  std::string_view cut = text.substr(0, sizeof REPORT_DEVICE);
  std::fill(std::begin(REPORT_DEVICE), std::end(REPORT_DEVICE), ' ');
  std::copy(cut.begin(), cut.end(), REPORT_DEVICE);
}

Listing::Listing(std::string_view device, std::string_view job_title, size_t key,
                 const SectionDecl& title, const ReportDecl& main_report)
    : device_(device),
      job_title_(job_title),
      key_(key),
      title_decl_(title),
      title_report_decl_{.device = ReportDeviceText, .page_length = kTitlePageLength},
      title_report_(title_report_decl_),
      main_(main_report) {}

void Listing::Run() {
  last_end = ListingEnd::kComplete;
  PrinterWaitKeys keys_live;
  if (!OutputReady()) {
    last_end = ListingEnd::kNotSent;
    return;
  }
  SetReportDevice(device_);
  saved_pointer_ = Pointer(ITM_FILE);
  saved_record_ = ITM;
  std::copy(std::begin(ITM_NOTES), std::end(ITM_NOTES), saved_notes_);
  PrintAll();
  Finish();
  if (ctrl_esc_ || (job_ && job_->stop() == JobStop::kWaitGivenUp)) last_end = ListingEnd::kStopped;
  if (output_broken_ || (job_ && job_->stop() == JobStop::kFailed)) last_end = ListingEnd::kNotSent;
  job_.reset();
}

void Listing::PrintAll() {
  Clear(ITM_FILE, -1);
  MappedReads mapped(ITM_FILE);  // the walk in key order reads all over the file
  NotesUnread notes(ITM_FILE);   // no listing prints the notes
  PrintTitle();
  SetKey(ITM_FILE, key_);
  Read();
  if (done_) Clear(ITM_FILE, 0);  // an empty file: blank group lines
  if (REPORT_DEVICE[0] != '+') {
    SetReportDevice("+" + std::string(Text(REPORT_DEVICE)));
    plus_added_ = true;
  }
  main_.Open();
  Walk();         // stops early on Ctrl-Esc,
  main_.Close();  // and the page in progress is padded and ejected all the same
  if (job_) job_->End();
}

// A printer gets the title and the pages as one job, opened before either.
bool Listing::OutputReady() {
  if (auto port = PortOfDevice(device_)) {
    job_.emplace(*port, job_title_);
    return job_->Start();
  }
  return ReportFileWritable(std::string(device_));
}

bool Listing::Stopped() {
  if (CtrlEscPressed()) ctrl_esc_ = true;
  if (main_.output_broken()) output_broken_ = true;
  return ctrl_esc_ || output_broken_ || (job_ && job_->stop() != JobStop::kNone);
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

bool Listing::Print(Section& section) {
  main_.Print(section);
  return !Stopped();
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
