// The plan every report procedure follows. A listing prints a title report
// (the owner's title block, creating or emptying the output) and then the
// main report appended to it ("+" in front of REPORT_DEVICE while it runs),
// walking the equipment file in the order of one key with group breaks; the
// keyboard is polled after every section of the main report, and Ctrl-Esc
// ends the listing at once, its last page padded and ejected. The record
// current before the listing is read back at its end. No listing prints
// the notes, so the walk reads none (NotesUnread): the memo buffer keeps
// what it held until that record is read back.
//
// A group footer shows the group that has ended: before the footers the
// last printed detail is read again, and after them the record that caused
// the break. An empty file prints its group lines blank with zero totals.
//
// A printer is opened before anything is printed and a text file checked
// for writing; one that cannot be reached is said so once, and when the
// operator gives it up (Fail or Ignore) the listing ends without sending
// the rest. While a printer keeps the listing waiting, Ctrl-Esc still ends
// it and Ctrl-Break still shows the stop prompt. A stream that can take no
// more (a full disk or a closed pipe under lenslog-db) ends the listing too.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "app/declarations.h"
#include "platform/printer.h"
#include "report/report.h"
#include "report/section.h"

namespace lenslog {

// How the last listing ended.
enum class ListingEnd {
  kComplete,
  kStopped,  // Ctrl-Esc
  kNotSent,  // the printer or the file was given up, or the output stream
             // broke: the rest was not sent
};
ListingEnd LastListingEnd();

class Listing {
 public:
  virtual ~Listing() = default;
  // Runs the listing to its end or until Ctrl-Esc.
  void Run();

 protected:
  // REQUIRES: the declarations outlive the listing. job_title names the job for the
  // print commands that take one ("Lenslog department report").
  Listing(std::string_view device, std::string_view job_title, size_t key, const SectionDecl& title,
          const ReportDecl& main_report);

  // Prints a section of the main report and polls the keyboard; false once
  // Ctrl-Esc has been pressed, the printer was given up or the output broke.
  bool Print(Section& section);

  // Called after each record read (not at the end).
  virtual void AfterRead() {}
  // The break level between the saved group values and the record in the
  // buffer: 0 when it belongs to the same groups.
  virtual int BreakLevel() = 0;
  // Print the headers of the groups from `level` on (0: all) and save the
  // group values; false on Ctrl-Esc.
  virtual bool GroupHeaders(int level) = 0;
  // Print the footers of the ended groups (0: all), the buffer holding the
  // last record of the group.
  virtual bool EndGroups(int level) = 0;
  // Print the detail of the record in the buffer and count it in.
  virtual bool Detail() = 0;
  // Print what follows the last group.
  virtual bool End() = 0;

 private:
  bool OutputReady();
  bool Stopped();
  void PrintAll();  // the title and the main report
  void Read();
  bool Walk();
  bool GroupFooters(int level);
  void PrintTitle();
  void Finish();

  std::string_view device_;
  std::string_view job_title_;
  size_t key_;
  const SectionDecl& title_decl_;
  ReportDecl title_report_decl_;
  Report title_report_;
  Report main_;
  bool done_ = false;
  bool plus_added_ = false;
  uint32_t saved_pointer_ = 0;
  ItmRecord saved_record_{};  // read back by value when no record was current
  char saved_notes_[kItmNotesLength] = {};
  uint32_t last_detail_ = 0;
  std::optional<PrintJob> job_;  // a printer's job, for the whole listing
  bool ctrl_esc_ = false;
  bool output_broken_ = false;
};

// REPORT_DEVICE := text, padded with blanks.
void SetReportDevice(std::string_view text);

}  // namespace lenslog
