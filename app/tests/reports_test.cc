#include "app/reports.h"

#include <gtest/gtest.h>
#include <stdlib.h>

#include <algorithm>
#include <cstring>
#include <fcntl.h>
#include <unistd.h>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <sstream>
#include <vector>

#include "app/declarations.h"
#include "app/report_listing.h"
#include "base/cp437.h"
#include "base/decimal.h"
#include "engine/format/datafile.h"
#include "engine/format/file_names.h"
#include "engine/ops/records.h"
#include "platform/clock.h"
#include "platform/files.h"
#include "platform/halt.h"
#include "platform/keyboard.h"
#include "platform/open_files.h"
#include "platform/stream_writer.h"
#include "report/output.h"

namespace lenslog {
namespace {

namespace fs = std::filesystem;

struct Item {
  std::string dept, make, model, disc;
  int64_t cost_cents = 0;
  std::string sn{}, vender{}, contact{}, address1{}, address2{}, city{}, state{}, zip{}, phone{};
};

template <size_t N>
void Put(char (&field)[N], std::string_view text) {
  std::memset(field, ' ', N);
  std::memcpy(field, text.data(), std::min(N, text.size()));
}

ItmRecord RecordOf(const Item& item) {
  ItmRecord r;
  std::memset(&r, ' ', sizeof r);
  Put(r.DEPT, item.dept);
  Put(r.MAKE, item.make);
  Put(r.MODEL, item.model);
  Put(r.DISC, item.disc);
  EXPECT_TRUE(PackDecimal(Decimal::FromCents(item.cost_cents), r.COST).ok());
  Put(r.SN, item.sn);
  Put(r.VENDER, item.vender);
  Put(r.CONTACT, item.contact);
  Put(r.ADDRESS1, item.address1);
  Put(r.ADDRESS2, item.address2);
  Put(r.CITY, item.city);
  Put(r.STATE, item.state);
  Put(r.ZIP, item.zip);
  Put(r.PHONE, item.phone);
  return r;
}

// The operator's keys as the listing goes on: each key is waiting once
// REPORT_LINE has reached its line.
class KeysAtLine final : public Keyboard {
 public:
  explicit KeysAtLine(std::vector<std::pair<int, KeyCode>> script) : script_(script) {}
  size_t left() const { return script_.size(); }

 protected:
  KeyCode Poll(int) override {
    if (script_.empty() || REPORT_LINE < script_.front().first) return keys::kNone;
    return script_.front().second;
  }
  void Pop() override { script_.erase(script_.begin()); }

 private:
  std::vector<std::pair<int, KeyCode>> script_;
};

// The inventory the golden listings are printed from: a department whose
// footer does not fit on the first page, a make with several models, a
// vendor with three records (one with an empty first address line, one
// with an empty state), a cost of 1234.50, one of 0 and a negative one, and
// a record without department, make or vendor.
std::vector<Item> Inventory() {
  std::vector<Item> items;
  for (int i = 1; i <= 30; ++i) {
    std::string n = std::to_string(100 + i);
    items.push_back({"Camera", "Nikon", "F" + n, "35mm body " + n, 45000 + i * 1001, "NK" + n,
                     i % 2 ? "B&H Photo" : "Adorama", "Sam Ruiz", "420 Ninth Ave", "Floor 2",
                     "New York", "NY", "10001", "212-444-6615"});
  }
  for (int i = 1; i <= 18; ++i) {
    std::string n = std::to_string(200 + i);
    items.push_back({"Camera", "canon", "EOS " + n, "Digital body", 99999 * i, "CN" + n,
                     "Adorama", "Lee Park", "42 W 18th St", "", "New York", "NY", "10011",
                     "212-741-0052"});
  }
  items.push_back({"Lighting", "Profoto", "B10", "Flash head", 123450, "PF1", "KEH Camera",
                   "Jo Hart", "", "Suite 9", "Smyrna", "GA", "30080", "800-342-5534"});
  items.push_back({"Lighting", "Profoto", "A1X", "On-camera flash", 0, "PF2", "KEH Camera",
                   "Jo Hart", "4900 Highlands Pkwy", "", "Smyrna", "", "30082", "800-342-5534"});
  items.push_back({"Lighting", "Godox", "AD600", "Strobe, credit note", -5000, "GX1", "KEH Camera",
                   "Al Dunn", "4900 Highlands Pkwy", "Dock 3", "Smyrna", "GA", "30082",
                   "770-333-1200"});
  items.push_back({"", "", "Loose", "Unfiled item", 700, "", "", "", "", "", "", "", "", ""});
  return items;
}

std::string Slurp(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream got;
  got << in.rdbuf();
  return got.str();
}

std::string MemFile(const std::string& name) {
  auto file = Files().Open(name, OpenMode::kReadOnly);
  if (!file.ok()) return "<missing " + name + ">";
  std::string bytes(size_t(*(*file)->Size()), '\0');
  (void)(*file)->Read(0, bytes.data(), bytes.size());
  return bytes;
}

struct HaltedForTest {
  ErrorCode code;
};
void ThrowHalt(ErrorCode code) { throw HaltedForTest{code}; }

// The listings are printed from an equipment file made through the record
// engine in memory, and walked by it.
class ReportsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    SetFiles(fs_.get());
    SetClock(&clock_);
    SetDataDirectory("/data");
    SetHaltExitForTesting(ThrowHalt);
    Put(CON.NAME, "Ann Lee");
    Put(CON.COMPANY, "  Lens & Light Studio");
    dir_ = fs::temp_directory_path() / ("lenslog_reports_" + std::to_string(::getpid()));
    fs::create_directories(dir_);
    Use(Inventory());
  }
  void TearDown() override {
    ITM_FILE.Close();
    SetKeyboard(nullptr);
    SetHaltExitForTesting(nullptr);
    SetDataDirectory("");
    SetClock(nullptr);
    SetFiles(nullptr);
    unsetenv("LENSLOG_LPT1");
    unsetenv("LENSLOG_LPT2");
    fs::remove_all(dir_);
  }

  // A new equipment file holding the items as records 1, 2, ...
  void Use(const std::vector<Item>& items) {
    ITM_FILE.Close();
    for (const char* ext : {"DAT", "K01", "K02", "K03", "MEM"}) {
      (void)Files().Delete(std::string("/data/LENSLG.") + ext);
    }
    ASSERT_EQ(Create(ITM_FILE), ErrorCode::kNone);
    for (const Item& item : items) {
      ITM = RecordOf(item);
      std::memset(ITM_NOTES, ' ', sizeof ITM_NOTES);
      ASSERT_EQ(Add(ITM_FILE), ErrorCode::kNone);
    }
    Clear(ITM_FILE, 0);
    ASSERT_EQ(Get(ITM_FILE, 0), ErrorCode::kRecordNotFound);  // no record is current
  }

  // What a printer port receives, through a device file.
  std::string Printed(const char* variable, void (*procedure)()) {
    fs::path device = dir_ / variable;
    std::ofstream(device).flush();
    setenv(variable, ("raw:" + device.string()).c_str(), 1);
    procedure();
    return Slurp(device);
  }

  void ExpectGolden(const std::string& name, const std::string& bytes) {
    fs::path golden = fs::path(LENSLOG_GOLDEN_DIR) / name;
    if (getenv("LENSLOG_UPDATE_GOLDEN") != nullptr) {
      std::ofstream(golden, std::ios::binary) << bytes;
    }
    EXPECT_EQ(bytes, Slurp(golden)) << "listing differs from " << golden;
  }

  std::unique_ptr<FileSystem> fs_ = NewMemFileSystem();
  FixedClock clock_{DateTime{.year = 1991, .month = 1, .day = 5}};
  fs::path dir_;
};

struct Copy {
  const char* golden;
  void (*procedure)();
  const char* text_file;  // nullptr: a printer
  const char* variable;
};

const Copy kCopies[] = {
    {"dept.txt", REPORT_DT, "DEPT.TXT", nullptr},
    {"dept.txt", REPORT_D, nullptr, "LENSLOG_LPT1"},
    {"dept.txt", REPORT_D2, nullptr, "LENSLOG_LPT2"},
    {"make.txt", REPORT_MT, "make.txt", nullptr},
    {"make.txt", REPORT_M, nullptr, "LENSLOG_LPT1"},
    {"make2.txt", REPORT_M2, nullptr, "LENSLOG_LPT2"},
    {"vendor.txt", REPORT_VT, "vendor.txt", nullptr},
    {"vendor.txt", REPORT_V, nullptr, "LENSLOG_LPT1"},
    {"vendor.txt", REPORT_V2, nullptr, "LENSLOG_LPT2"},
};

TEST_F(ReportsTest, EveryCopyPrintsItsGoldenListing) {
  for (const Copy& copy : kCopies) {
    SCOPED_TRACE(std::string(copy.golden) + (copy.variable ? copy.variable : copy.text_file));
    std::string bytes;
    if (copy.text_file != nullptr) {
      copy.procedure();
      bytes = MemFile(copy.text_file);
    } else {
      bytes = Printed(copy.variable, copy.procedure);
    }
    ExpectGolden(copy.golden, bytes);
  }
}

// The CUPS command, faked on PATH: it records its arguments and what it
// reads.
TEST_F(ReportsTest, FirstPrinterDefaultsToLpWithUtf8OrRawBytes) {
  fs::path lp = dir_ / "lp";
  std::ofstream(lp) << "#!/bin/sh\necho \"$@\" > \"$0.args\"\ncat > \"$0.out\"\n";
  fs::permissions(lp, fs::perms::owner_all);
  std::string path = getenv("PATH") != nullptr ? getenv("PATH") : "";
  setenv("PATH", (dir_.string() + ":" + path).c_str(), 1);
  const std::string golden = Slurp(fs::path(LENSLOG_GOLDEN_DIR) / "dept.txt");
  std::string utf8;
  for (char c : golden) {
    if (uint8_t(c) < 0x80) {
      utf8 += c;
    } else {
      AppendUtf8(Cp437ToUnicode(uint8_t(c)), utf8);
    }
  }
  struct Case {
    const char* setting;  // nullptr: unset
    const std::string& expected;
    const char* args;
  };
  const Case cases[] = {
      {nullptr, utf8, "-t Lenslog department report -s\n"},
      {"raw:", golden, "-t Lenslog department report -s\n"},
      {"lp -d Q", utf8, "-t Lenslog department report -d Q\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.setting != nullptr ? c.setting : "(unset)");
    if (c.setting != nullptr) setenv("LENSLOG_LPT1", c.setting, 1);
    REPORT_D();
    EXPECT_EQ(Slurp(dir_ / "lp.args"), c.args);
    EXPECT_EQ(Slurp(dir_ / "lp.out"), c.expected);
  }
  unsetenv("LENSLOG_LPT1");
  setenv("PATH", path.c_str(), 1);
}

TEST_F(ReportsTest, EmptyFilePrintsBlankGroupLinesAndZeroTotals) {
  Use({});
  REPORT_DT();
  ExpectGolden("dept_empty.txt", MemFile("DEPT.TXT"));
  REPORT_MT();
  ExpectGolden("make_empty.txt", MemFile("make.txt"));
  REPORT_VT();
  ExpectGolden("vendor_empty.txt", MemFile("vendor.txt"));
}

// The detail lines of a listing: the lines that carry the cost in columns
// 65 to 77, and the department footers' totals in columns 66 to 77.
std::vector<std::string> LinesStartingWith(const std::string& bytes, std::string_view start) {
  std::vector<std::string> lines;
  std::string line;
  std::istringstream in(bytes);
  while (std::getline(in, line, '\n')) {
    if (!line.empty() && line[0] == '\r') line.erase(0, 1);
    if (line.rfind(start, 0) == 0) lines.push_back(line);
  }
  return lines;
}

TEST_F(ReportsTest, CostsAndTotalsAreExactToTheCentAndNeverRestart) {
  Use({
      {"Art", "Leica", "M6", "", 123450},
      {"Art", "Leica", "M7", "", 0},
      {"Big", "Sinar", "P2", "", 600000000},
      {"Big", "Sinar", "P3", "", 500000000},  // 11,000,000.00: past the picture
      {"Cut", "Arri", "L7", "", -200000000},  // the sign takes the "$"; the total has no room
      {"Dim", "Arri", "L8", "", -5000},
  });
  REPORT_DT();
  std::string bytes = MemFile("DEPT.TXT");
  auto totals = LinesStartingWith(bytes, "Total Cost");
  ASSERT_EQ(totals.size(), 4u);
  EXPECT_EQ(totals[0].substr(65, 12), "    1,234.50");
  EXPECT_EQ(totals[1].substr(11, 10), "Big       ");
  EXPECT_EQ(totals[1].substr(65, 12), "************");
  EXPECT_EQ(totals[2].substr(65, 12), "************");
  EXPECT_EQ(totals[3].substr(65, 12), "      -50.00");
  auto grand = LinesStartingWith(bytes, "Grand Total");
  ASSERT_EQ(grand.size(), 1u);
  // 1,234.50 + 11,000,000.00 - 2,000,050.00: the sum went on past the asterisks.
  EXPECT_EQ(grand[0].substr(65, 12), "9,001,184.50");
  auto details = LinesStartingWith(bytes, std::string(19, ' '));
  std::erase_if(details, [](const std::string& line) { return line.find('.') == line.npos; });
  ASSERT_EQ(details.size(), 6u);
  EXPECT_EQ(details[0].substr(64, 13), "    $1,234.50");
  EXPECT_EQ(details[1].substr(64, 13), "        $0.00");
  EXPECT_EQ(details[4].substr(64, 13), "-2,000,000.00");
  EXPECT_EQ(details[5].substr(64, 13), "      -$50.00");

  REPORT_MT();
  grand = LinesStartingWith(MemFile("make.txt"), "Grand Total");
  ASSERT_EQ(grand.size(), 1u);
  EXPECT_EQ(grand[0].substr(62, 12), "$9001,184.50");
}

// The lists keep "Studio" and "STUDIO" together, and so do the groups: one
// department line and one total, under the first record's spelling.
TEST_F(ReportsTest, GroupsBreakAsTheKeyOrdersThem) {
  Use({
      {"Studio", "Canon", "A1", "", 103638},
      {"STUDIO", "canon", "A2", "", 50000},
      {"studio", "Nikon", "N1", "", 305357},
  });
  REPORT_DT();
  std::string bytes = MemFile("DEPT.TXT");
  auto totals = LinesStartingWith(bytes, "Total Cost");
  ASSERT_EQ(totals.size(), 1u);
  EXPECT_EQ(totals[0].substr(11, 10), "Studio    ");
  EXPECT_EQ(totals[0].substr(65, 12), "    4,589.95");
  EXPECT_EQ(LinesStartingWith(bytes, std::string(11, ' ') + "Canon").size(), 1u);
  EXPECT_EQ(LinesStartingWith(bytes, std::string(11, ' ') + "canon").size(), 0u);
  REPORT_MT();
  EXPECT_EQ(LinesStartingWith(MemFile("make.txt"), "Canon").size(), 1u);
  EXPECT_EQ(LinesStartingWith(MemFile("make.txt"), "canon").size(), 0u);
}

TEST_F(ReportsTest, GrandTotalOfTenMillionPrintsAsterisks) {
  Use({{"Art", "Leica", "M6", "", 999999999}, {"Art", "Leica", "M7", "", 1}});
  REPORT_DT();
  auto grand = LinesStartingWith(MemFile("DEPT.TXT"), "Grand Total");
  ASSERT_EQ(grand.size(), 1u);
  EXPECT_EQ(grand[0].substr(65, 12), "************");
  REPORT_MT();
  grand = LinesStartingWith(MemFile("make.txt"), "Grand Total");
  ASSERT_EQ(grand.size(), 1u);
  EXPECT_EQ(grand[0].substr(62, 12), "************");
}

TEST_F(ReportsTest, CtrlEscStopsAfterTheCurrentSectionAndEjectsThePage) {
  // Title, header, department line, make line and two details.
  const size_t printed = 187 + 236 + 13 + 29 + 2 * 80;
  // Other keys come after the department line (line 7) and are discarded;
  // Ctrl-Esc comes after the second detail (line 10).
  KeysAtLine keyboard({{7, 'x'}, {7, keys::kEnter}, {10, keys::kCtrlEsc}});
  SetKeyboard(&keyboard);
  REPORT_DT();
  EXPECT_EQ(keyboard.left(), 0u);
  std::string full = Slurp(fs::path(LENSLOG_GOLDEN_DIR) / "dept.txt");
  std::string bytes = MemFile("DEPT.TXT");
  ASSERT_GT(bytes.size(), printed);
  EXPECT_EQ(bytes.substr(0, printed), full.substr(0, printed));
  // The page is padded to its 52 body lines and ejected.
  EXPECT_EQ(bytes.substr(printed), "\r" + std::string(52 - 4, '\n') + "\r\n\n\r\f\r");
  EXPECT_EQ(std::string_view(REPORT_DEVICE, 9), "DEPT.TXT ");
}

TEST_F(ReportsTest, TheRecordCurrentBeforeIsReadBackAndTheDeviceLeftWithoutPlus) {
  ASSERT_EQ(Get(ITM_FILE, 50), ErrorCode::kNone);  // the Godox strobe
  ItmRecord before = ITM;
  for (void (*procedure)() : {REPORT_DT, REPORT_MT, REPORT_VT}) {
    procedure();
    EXPECT_EQ(std::memcmp(&ITM, &before, sizeof ITM), 0);
    EXPECT_EQ(Pointer(ITM_FILE), 50u);
    EXPECT_NE(REPORT_DEVICE[0], '+');
  }
  EXPECT_EQ(std::string_view(REPORT_DEVICE, sizeof REPORT_DEVICE),
            "vendor.txt" + std::string(20, ' '));
}

TEST_F(ReportsTest, WithoutACurrentRecordTheBufferIsPutBackAsItWas) {
  ITM = RecordOf({"Typed", "In", "By", "Hand", 4200});
  ItmRecord before = ITM;
  REPORT_DT();
  EXPECT_EQ(std::memcmp(&ITM, &before, sizeof ITM), 0);
}

TEST_F(ReportsTest, TextFileStartsAfresh) {
  {
    auto file = Files().Create("DEPT.TXT");
    ASSERT_TRUE(file.ok());
    std::string old(20000, 'z');
    ASSERT_TRUE((*file)->Write(0, old.data(), old.size()).ok());
  }
  REPORT_DT();
  EXPECT_EQ(MemFile("DEPT.TXT"), Slurp(fs::path(LENSLOG_GOLDEN_DIR) / "dept.txt"));
}

// A stream that can take no more (lenslog-db writing to a full disk) ends
// the listing: the walk goes no further than the section that found it.
TEST_F(ReportsTest, AStreamThatBreaksEndsTheListing) {
  REPORT_DT();
  ASSERT_EQ(LastListingEnd(), ListingEnd::kComplete);
  const int16_t pages = REPORT_PAGE;
  ASSERT_GT(pages, 1);
  int full = ::open("/dev/full", O_WRONLY);
  ASSERT_GE(full, 0);
  {
    StreamWriter out(full);
    ReportStream stream("DEPT.TXT", out, false);
    REPORT_DT();
    EXPECT_EQ(out.Finish(), ENOSPC);
  }
  ::close(full);
  EXPECT_EQ(LastListingEnd(), ListingEnd::kNotSent);
  EXPECT_EQ(REPORT_PAGE, 1);
}

// A text file that passed its check but cannot be opened for the report
// (listed as open already) gets nothing, and neither does a printer.
TEST_F(ReportsTest, ATextFileThatCannotBeOpenedSendsTheListingNowhere) {
  auto listed = AddOpenFile(OpenFileEntry{.path = ReportOutputPath("DEPT.TXT"), .kind = FileKind::kReport});
  ASSERT_TRUE(listed.ok());
  EXPECT_EQ(Printed("LENSLOG_LPT1", REPORT_DT), "");
  RemoveOpenFile(*listed);
  EXPECT_EQ(LastListingEnd(), ListingEnd::kNotSent);
  EXPECT_EQ(MemFile("DEPT.TXT"), "");
}

}  // namespace
}  // namespace lenslog
