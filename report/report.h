// The report engine: a report is a declared structure of sections and paging
// rules; the program fills fields and calls Open, Print and Close, and the
// engine does the rest (the output, page breaks with bottom padding, page
// and line numbers, the commit after every section).
//
// Page geometry: a page is the header's lines, exactly page_length body
// lines (printed sections plus LF padding) and the footer's lines. A section
// is never split: it goes on the current page only if it fits in full. A
// section longer than a page prints whole; the next one starts a new page
// without a footer.
//
// Device names: "lpt1" and "lpt2" are the printer ports, anything else a file
// in the current directory unless it carries a path. A leading "+" appends
// to the existing file (creating it when missing) instead of emptying it; a
// leading "*" leaves out the page footer on Close; trailing blanks are
// ignored. An output that cannot be opened takes nothing: the last error is
// set, every print sets it again, and output_broken() is true, so that the
// report is never sent anywhere else.
//
// Every operation first clears the last error. A failed write sets it to the
// DOS error; the section is then not counted and later prints go on.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "report/output.h"
#include "report/section.h"

namespace lenslog {

using DeviceText = std::string_view (*)();

struct ReportDecl {
  // The program's line-number variable (the line on the current page where
  // the next output starts) and page-number variable; either may be null.
  int16_t* line_number = nullptr;
  int16_t* page_number = nullptr;
  DeviceText device = nullptr;  // read on open; null: the standard printer stream
  uint8_t page_length = 0;      // body lines per page; 0: no paging
  const SectionDecl* header = nullptr;
  const SectionDecl* footer = nullptr;
};

class Report {
 public:
  // REQUIRES: decl and its sections outlive the report.
  explicit Report(const ReportDecl& decl);
  ~Report();  // releases an open output without its footer
  Report(const Report&) = delete;
  Report& operator=(const Report&) = delete;

  // Opens the output and prints the first page header; nothing when open.
  void Open();
  // Prints a section of this report, opening it first when closed. The
  // header section starts a new page, the footer section ends one (padded),
  // any other is a body section.
  void Print(Section& section);
  // Prints the page footer (unless the device begins with "*") and releases
  // the output; nothing when closed.
  void Close();

  bool is_open() const { return output_ != nullptr; }
  // Whether the open output takes nothing more (ReportOutput::Broken).
  bool output_broken() const { return output_ != nullptr && output_->Broken(); }
  // REQUIRES: the report declares the section.
  Section& header() { return *header_; }
  Section& footer() { return *footer_; }

 private:
  void StartOperation();
  void EnsureOpen();
  bool PageHeader();  // false when a write failed
  bool PageFooter();
  void BodySection(Section& section);
  // Writes and commits; a failure becomes the last error.
  bool Emit(std::string_view bytes);
  void AddLines(int lines);

  const ReportDecl& decl_;
  std::optional<Section> header_;
  std::optional<Section> footer_;
  std::unique_ptr<ReportOutput> output_;  // null: closed
  bool no_footer_on_close_ = false;
  uint16_t body_lines_ = 0;  // lines printed since the last page header
  bool in_header_ = false;   // the guards against a header or footer
  bool in_footer_ = false;   // requested while one is being printed
};

}  // namespace lenslog
