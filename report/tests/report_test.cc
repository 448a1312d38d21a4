/*
 * Checks the report engine by the exact bytes it leaves in a file. The fixture puts an in-memory
 * file system behind the files layer, and small sections with known line counts make each page
 * break computable by hand; the helpers build the expected header, footer and detail bytes to
 * compare with the file read back. Other cases use real files or a file system with planned faults
 * to see that a refused output takes nothing and is not counted.
 */
#include "report/report.h"

#include <gtest/gtest.h>
#include <stdlib.h>
#include <unistd.h>

#include <array>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "base/errors.h"
#include "platform/fault_files.h"
#include "platform/files.h"
#include "platform/open_files.h"

namespace lenslog {
namespace {

// Globals, because the device and the field sources are plain function pointers that carry no
// context.
int16_t g_line = 0;
int16_t g_page = 0;
std::string g_device;
std::string_view Device() { return g_device; }
std::string FormatPage(int64_t v) {
  char buf[8];
  // Three columns to match the field's width: page 1 becomes two blanks and a 1.
  std::snprintf(buf, sizeof buf, "%3d", int(v));
  return buf;
}
int64_t Page() { return g_page; }

// A two-line page header carrying the page number, a one-line detail with a
// three-character field, a three-line block and the program's page footer.
constexpr std::array kHeaderFields = {
    SectionField{.offset = 1, .width = 3, .format = FormatPage, .number_source = Page}};
// The count is the number of LF bytes, here 2; the field covers the three blanks after the H.
const SectionDecl kHeader{"H   \n\r=\r\n\r", 2, kHeaderFields};
// Two LFs make two lines; the form feed is not counted.
const SectionDecl kFooter{"\r\n\n\r\f\r", 2, {}};
constexpr std::array kDetailFields = {SectionField{.offset = 1, .width = 3}};
const SectionDecl kDetail{"D   \r\n\r", 1, kDetailFields};
const SectionDecl kBlock{"\n\rB\n\rB\r\n\r", 3, {}};

std::string Header(int page) { return "H" + FormatPage(page) + "\n\r=\r\n\r"; }
// Mirrors the engine's page end: one CR, the padding LFs, then the footer text.
std::string Footer(int padding) { return "\r" + std::string(size_t(padding), '\n') + kFooter.text; }
std::string Detail(std::string_view v) { return "D" + std::string(v) + "\r\n\r"; }

std::string Slurp(const std::string& path) {
  auto file = Files().Open(path, OpenMode::kReadOnly);
  // A marker rather than an empty text, so that a missing file cannot pass for an empty one.
  if (!file.ok()) return "<missing>";
  std::string bytes(size_t(*(*file)->Size()), '\0');
  (void)(*file)->Read(0, bytes.data(), bytes.size());
  return bytes;
}

class ReportTest : public ::testing::Test {
 protected:
  void SetUp() override {
    SetFiles(fs_.get());
    g_device = "out.txt";
    g_line = g_page = 0;
  }
  void TearDown() override {
    // fs_ dies with the fixture, so the files layer must stop pointing at it first.
    SetFiles(nullptr);
    unsetenv("LENSLOG_LPT1");
  }

  ReportDecl Decl(uint8_t page_length) {
    return ReportDecl{&g_line, &g_page, Device, page_length, &kHeader, &kFooter};
  }
  // Numbering starts again at 101 on each call, so two calls in one test both print "101".
  void PrintDetails(Report& report, Section& detail, int n) {
    for (int i = 1; i <= n; ++i) {
      detail.SetText(0, std::to_string(100 + i));
      report.Print(detail);
    }
  }
  void Put(const std::string& path, std::string_view bytes) {
    auto file = Files().Create(path);
    ASSERT_TRUE(file.ok());
    ASSERT_TRUE((*file)->Write(0, bytes.data(), bytes.size()).ok());
  }

  std::unique_ptr<FileSystem> fs_ = NewMemFileSystem();
};

// The fifth detail does not fit (4 < 4 + 1), so page 1 ends with no padding; page 2 holds one line
// and is padded with 3 when the report closes.
TEST_F(ReportTest, PagesHoldExactlyThePageLengthAndTheLastIsPadded) {
  ReportDecl decl = Decl(4);
  Report report(decl);
  Section detail(kDetail);
  report.Open();
  EXPECT_EQ(g_page, 1);
  EXPECT_EQ(g_line, 3);  // header lines + 1
  PrintDetails(report, detail, 5);
  EXPECT_EQ(g_page, 2);
  EXPECT_EQ(g_line, 4);  // 2 header lines, then the fifth detail
  report.Close();
  EXPECT_EQ(Slurp("out.txt"), Header(1) + Detail("101") + Detail("102") + Detail("103") +
                                  Detail("104") + Footer(0) + Header(2) + Detail("105") +
                                  Footer(3));
  EXPECT_EQ(g_line, 9);  // 3 + 1 + 3 padding + 2 footer lines: kept after Close
  EXPECT_EQ(LastError(), ErrorCode::kNone);
}

// With two of four lines used, the three-line block would reach 5. Page 1 is therefore padded by
// 2, and the block's own page by 1 on Close.
TEST_F(ReportTest, SectionThatDoesNotFitGoesWholeOntoTheNextPage) {
  ReportDecl decl = Decl(4);
  Report report(decl);
  Section detail(kDetail);
  Section block(kBlock);
  PrintDetails(report, detail, 2);  // the first print opens the report
  report.Print(block);
  report.Close();
  EXPECT_EQ(Slurp("out.txt"), Header(1) + Detail("101") + Detail("102") + Footer(2) +
                                  Header(2) + std::string(kBlock.text) + Footer(1));
}

// The block takes page 2 to 3 lines where 2 are allowed. The next detail finds the count already
// past the length, so it gets a header with no footer before it.
TEST_F(ReportTest, SectionLongerThanThePagePrintsWholeAndTheNextStartsAPageWithoutFooter) {
  ReportDecl decl = Decl(2);
  Report report(decl);
  Section detail(kDetail);
  Section block(kBlock);
  report.Open();
  PrintDetails(report, detail, 1);
  report.Print(block);
  PrintDetails(report, detail, 1);
  report.Close();
  EXPECT_EQ(Slurp("out.txt"), Header(1) + Detail("101") + Footer(1) + Header(2) +
                                  std::string(kBlock.text) + Header(3) + Detail("101") +
                                  Footer(1));
}

// A length of 0 switches off both the fit check and the padding, so the single footer comes from
// Close.
TEST_F(ReportTest, WithoutPageLengthThereIsNoBreakAndNoPadding) {
  ReportDecl decl = Decl(0);
  Report report(decl);
  Section detail(kDetail);
  PrintDetails(report, detail, 7);
  report.Close();
  std::string expected = Header(1);
  for (int i = 1; i <= 7; ++i) expected += Detail(std::to_string(100 + i));
  EXPECT_EQ(Slurp("out.txt"), expected + Footer(0));
}

TEST_F(ReportTest, PrintingTheHeaderOrFooterSectionStartsOrEndsAPage) {
  ReportDecl decl = Decl(3);
  Report report(decl);
  Section detail(kDetail);
  // The report is still closed here: the print sets the header guard before it opens the output,
  // which keeps the opening from printing a header of its own.
  report.Print(report.header());  // opens with one header, not two
  PrintDetails(report, detail, 1);
  // One line is used, so the footer is padded by 2; the header printed next resets the count, and
  // Close pads the empty second page by the full 3.
  report.Print(report.footer());
  report.Print(report.header());
  report.Close();
  EXPECT_EQ(Slurp("out.txt"), Header(1) + Detail("101") + Footer(2) + Header(2) + Footer(3));
}

TEST_F(ReportTest, StringFieldsAreCutOrPaddedToTheirWidth) {
  Section detail(kDetail);
  detail.SetText(0, "ABCDE");
  EXPECT_EQ(detail.text(), "DABC\r\n\r");
  detail.SetText(0, "Z");
  EXPECT_EQ(detail.text(), "DZ  \r\n\r");
}

TEST_F(ReportTest, DevicePrefixes) {
  ReportDecl decl = Decl(0);
  Section detail(kDetail);
  struct Case {
    const char* device;
    const char* existing;  // nullptr: no file before
    std::string expected;
  };
  const Case cases[] = {
      {"out.txt  ", "old", Header(1) + Detail("101") + Footer(0)},   // emptied
      {"+out.txt", nullptr, Header(1) + Detail("101") + Footer(0)},  // created
      {"+  out.txt ", "old", "old" + Header(1) + Detail("101") + Footer(0)},
      {"*out.txt", nullptr, Header(1) + Detail("101")},  // no footer on close
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.device);
    (void)Files().Delete("out.txt");
    if (c.existing != nullptr) Put("out.txt", c.existing);
    // Set before the first print, since the device text is read when the report opens.
    g_device = c.device;
    Report report(decl);
    PrintDetails(report, detail, 1);
    report.Close();
    EXPECT_EQ(Slurp("out.txt"), c.expected);
  }
}

TEST_F(ReportTest, OutputIsListedAsReportWhileOpenAndRefusedTwice) {
  Put("out.txt", "");
  ReportDecl decl = Decl(0);
  Report first(decl);
  Section detail(kDetail);
  PrintDetails(first, detail, 1);
  const std::string path = ReportOutputPath("out.txt");
  ASSERT_TRUE(IsFileListed(path));
  EXPECT_EQ(OpenFilesList().back().kind, FileKind::kReport);

  // The process id in the name keeps test runs that go on side by side from sharing a printer
  // file.
  auto printer = std::filesystem::temp_directory_path() /
                 ("lenslog_stream_" + std::to_string(::getpid()) + ".prn");
  std::ofstream(printer).flush();  // the standard printer stream, as an empty device file
  setenv("LENSLOG_LPT1", ("raw:" + printer.string()).c_str(), 1);
  Report second(decl);
  second.Open();
  // The first report still holds the file. The error also outlasts the header that Open tries to
  // print after the refusal.
  EXPECT_EQ(LastError(), ErrorCode::kFileAlreadyOpen);
  second.Close();
  first.Close();
  EXPECT_FALSE(IsFileListed(path));
  // The second report went nowhere, the printer neither; the first's file
  // was not emptied under it.
  EXPECT_EQ(Slurp("out.txt"), Header(1) + Detail("101") + Footer(0));
  EXPECT_EQ(std::filesystem::file_size(printer), 0u);
  std::filesystem::remove(printer);
}

// An output that cannot be created takes nothing, says why on every print
// and is broken, and nothing goes to the printer instead.
TEST_F(ReportTest, OutputThatCannotBeCreatedTakesNothingWithTheDosError) {
  SetFiles(nullptr);  // the machine's files, which have directories
  auto printer = std::filesystem::temp_directory_path() /
                 ("lenslog_unopened_" + std::to_string(::getpid()) + ".prn");
  std::ofstream(printer).flush();
  setenv("LENSLOG_LPT1", ("raw:" + printer.string()).c_str(), 1);
  g_device = "/no/such/dir/out.txt";
  ReportDecl decl = Decl(0);
  Report report(decl);
  report.Open();
  EXPECT_EQ(LastError(), ErrorCode::kFileNotFound);  // ENOENT: "FILE NOT FOUND"
  // Open and broken at once: the refused output still stands as an object, which is what keeps
  // prints from opening another.
  EXPECT_TRUE(report.is_open());
  EXPECT_TRUE(report.output_broken());
  // Saved after the failed header, to show that a refused section does not move the line number.
  const int16_t line = g_line;
  Section detail(kDetail);
  report.Print(detail);
  EXPECT_EQ(LastError(), ErrorCode::kFileNotFound);
  EXPECT_EQ(g_line, line);
  report.Close();
  EXPECT_EQ(std::filesystem::file_size(printer), 0u);
  std::filesystem::remove(printer);
}

TEST_F(ReportTest, FailedWriteSetsTheErrorAndIsNotCounted) {
  // On Linux, writes to this device fail with ENOSPC, the errno of a full disk.
  setenv("LENSLOG_LPT1", "/dev/full", 1);
  g_device = "LPT1";
  ReportDecl decl = Decl(10);
  Report report(decl);
  Section detail(kDetail);
  report.Open();
  EXPECT_EQ(LastError(), ErrorCode::kDiskFull);  // the header failed
  int16_t line = g_line;
  report.Print(detail);
  // Just some error is asked for here, not a particular code.
  EXPECT_NE(LastError(), ErrorCode::kNone);  // the job stopped at the first failure
  EXPECT_EQ(g_line, line);
  report.Close();
}

// A full disk refuses one section of a text file: the output is broken from
// then on, so that no later section lands where the refused one belonged.
TEST_F(ReportTest, ATextFileWhoseWriteFailsTakesNoLaterSection) {
  // Wraps the fixture's file system, so what gets through the faults can be read back from fs_
  // afterwards.
  FaultFileSystem faults(*fs_);
  SetFiles(&faults);
  ReportDecl decl = Decl(0);
  Report report(decl);
  Section detail(kDetail);
  report.Open();
  // Planned after Open, when the header is already written: detail 101 is the first write and
  // passes, 102 is the second and fails. As the fault is not sticky, 103 and 104 are kept out by
  // the broken output and not by the file system.
  faults.FailAt(FaultOp::kWrite, 2, ENOSPC, /*sticky=*/false);
  PrintDetails(report, detail, 4);
  EXPECT_EQ(LastError(), ErrorCode::kDiskFull);
  EXPECT_TRUE(report.output_broken());
  report.Close();
  // Reading back goes through the files layer too, and faults is destroyed at the end of this
  // test, before TearDown runs.
  SetFiles(fs_.get());
  EXPECT_EQ(Slurp("out.txt"), Header(1) + Detail("101"));
}

}  // namespace
}  // namespace lenslog
