/*
 * Drives a report from its declaration: opening picks the output and prints the first header, body
 * sections are checked against the lines left on the page, and closing ends the last page. All
 * printing ends in Emit, whose failure makes the caller stop before it counts that section.
 * PageHeader and PageFooter share the body-line count and two guard flags with the rest.
 */
#include "report/report.h"

#include "base/errors.h"

namespace lenslog {
namespace {

struct DeviceName {
  std::string name;
  bool append = false;
  bool no_footer = false;
};

std::string_view TrimRight(std::string_view text) {
  while (!text.empty() && text.back() == ' ') text.remove_suffix(1);
  return text;
}

std::string_view TrimLeft(std::string_view text) {
  while (!text.empty() && text.front() == ' ') text.remove_prefix(1);
  return text;
}

// "+name" appends; "*name" prints no footer on close. The flag character
// is not part of the name.
DeviceName ParseDevice(std::string_view text) {
  DeviceName device;
  // Blanks at the end go first, so that a text of blanks only is empty before its first character
  // is looked at.
  text = TrimRight(text);
  if (!text.empty() && (text.front() == '+' || text.front() == '*')) {
    device.append = text.front() == '+';
    device.no_footer = text.front() == '*';
    text = TrimLeft(text.substr(1));
  }
  device.name = std::string(text);
  return device;
}

}  // namespace

// Invariants: output_ is null exactly while the report is closed;
// body_lines_ counts the body lines printed since the last page header,
// padding and footer included once a footer has been printed.

Report::Report(const ReportDecl& decl) : decl_(decl) {
  if (decl.header != nullptr) header_.emplace(*decl.header);
  if (decl.footer != nullptr) footer_.emplace(*decl.footer);
}

Report::~Report() {
  if (output_ != nullptr) output_->Close();
}

void Report::StartOperation() {
  ClearError();
  // The guards stay set until the next operation, so one call prints at most one header and one
  // footer.
  in_header_ = false;
  in_footer_ = false;
}

void Report::Open() {
  StartOperation();
  EnsureOpen();
}

void Report::Print(Section& section) {
  StartOperation();
  // Compared by address: another Section built from the same header declaration prints as a body
  // section.
  if (header_ && &section == &*header_) {
    PageHeader();
  } else if (footer_ && &section == &*footer_) {
    PageFooter();
  } else {
    BodySection(section);
  }
}

void Report::Close() {
  StartOperation();
  if (output_ == nullptr) return;
  if (!no_footer_on_close_) PageFooter();
  Status closed = output_->Close();
  output_.reset();
  // Only a failed close replaces the error, so a failure of the footer just printed outlives a
  // successful close.
  if (!closed.ok()) SetError(closed);
}

void Report::EnsureOpen() {
  if (output_ != nullptr) return;
  body_lines_ = 0;
  no_footer_on_close_ = false;
  if (decl_.device == nullptr) {
    output_ = StandardPrinterStream();
  } else {
    DeviceName device = ParseDevice(decl_.device());
    no_footer_on_close_ = device.no_footer;
    OpenedOutput opened = OpenReportOutput(device.name, device.append);
    output_ = std::move(opened.output);
    if (!opened.failure.ok()) SetError(opened.failure);
  }
  if (decl_.line_number != nullptr) *decl_.line_number = 1;
  if (decl_.page_number != nullptr) *decl_.page_number = 0;
  // output_ is set by now, so the EnsureOpen inside PageHeader returns at once. When PageHeader
  // itself caused the opening, its guard stops this call and one header is printed.
  PageHeader();
}

bool Report::PageHeader() {
  if (in_header_) return true;
  in_header_ = true;
  EnsureOpen();
  if (decl_.page_number != nullptr) ++*decl_.page_number;
  if (decl_.line_number != nullptr) *decl_.line_number = 1;
  if (header_) {
    header_->FillSources();
    if (!Emit(header_->text())) return false;
    AddLines(header_->line_count());
  }
  body_lines_ = 0;
  return true;
}

bool Report::PageFooter() {
  if (in_footer_) return true;
  in_footer_ = true;
  EnsureOpen();
  if (!footer_) return true;
  const int length = decl_.page_length;
  const int padding = length != 0 && body_lines_ <= length ? length - body_lines_ : 0;
  // Counted before the sources are read, so a footer field that shows the line number gets the
  // footer's own first line.
  AddLines(padding);
  footer_->FillSources();
  // The padding and the footer go out together, as one section.
  std::string page_end = "\r" + std::string(size_t(padding), '\n');
  page_end += footer_->text();
  if (!Emit(page_end)) return false;
  AddLines(footer_->line_count());
  // With a footer of at least one line this passes page_length, so the next body section gets a
  // header but no second footer: length 4 with 3 lines, 1 of padding and 2 of footer gives 6.
  body_lines_ = uint16_t(body_lines_ + footer_->line_count() + padding);
  return true;
}

void Report::BodySection(Section& section) {
  EnsureOpen();
  const int length = decl_.page_length;
  if (length != 0 && length < body_lines_ + section.line_count()) {
    if (length >= body_lines_ && !PageFooter()) return;
    if (!PageHeader()) return;
  }
  section.FillSources();
  if (!Emit(section.text())) return;
  AddLines(section.line_count());
  body_lines_ = uint16_t(body_lines_ + section.line_count());
}

bool Report::Emit(std::string_view bytes) {
  Status s = output_->Write(bytes);
  if (s.ok()) s = output_->Commit();
  if (s.ok()) return true;
  SetError(s);
  return false;
}

void Report::AddLines(int lines) {
  if (decl_.line_number != nullptr) *decl_.line_number = int16_t(*decl_.line_number + lines);
}

}  // namespace lenslog
