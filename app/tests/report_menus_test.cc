/*
 * Drives the three report menus with scripted keys and checks what they draw and what they write.
 * The fixture installs an in-memory file system with an empty equipment file and an owner's name,
 * so each listing is short and can be compared with a golden file. A test installs a keyboard and
 * calls the menu, which returns once a key leaves it. By then its windows are closed, so the
 * keyboards copy the display inside Poll, and the tests examine those copies and the printed file
 * afterwards.
 */
#include "app/report_menus.h"

#include <gtest/gtest.h>

#include <cstring>
#include <deque>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "app/declarations.h"
#include "app/procedures.h"
#include "engine/format/datafile.h"
#include "engine/format/file_names.h"
#include "engine/ops/open.h"
#include "platform/files.h"
#include "screen/tests/screen_fixture.h"

namespace lenslog {
namespace {

using namespace keys;

// The operator at a destination menu: keys for the menu, nothing while a
// notice is up (so the report runs to its end), and Esc once the script is
// done. Every poll with the notice up remembers the screen.
class MenuKeys final : public Keyboard {
 public:
  explicit MenuKeys(std::initializer_list<KeyCode> keys) : script_(keys) {}

  std::vector<std::string> notice_rows;  // the display's rows while printing
  std::vector<uint8_t> notice_attrs;     // the attributes of the notice's row 3
  int notice_top = 0, notice_left = 0;
  bool menu_after_notice = false;  // the menu waited for a key after a report

 protected:
  KeyCode Poll(int) override {
    // Two open screens mean the notice lies over the menu. Each such poll replaces the copy before
    // it, so the notice is kept as it stood at the last poll. The script is not touched, so its
    // next key still waits for the menu.
    if (OpenScreenCount() == 2) {
      notice_top = ScreenRow();
      notice_left = ScreenCol();
      notice_rows.clear();
      for (int row = 1; row <= 25; ++row) notice_rows.push_back(RowBytes(Video(), row));
      notice_attrs.clear();
      // Window rows count from 1 at notice_top, so row 3 of the notice is screen row notice_top +
      // 2.
      for (int col = 1; col <= 80; ++col) notice_attrs.push_back(Video().at(notice_top + 2, col).attr);
      return kNone;
    }
    // A copy of the notice exists but two screens are no longer open, so the notice has closed and
    // a key is wanted again.
    if (!notice_rows.empty()) menu_after_notice = true;
    // The front key is only looked at here and leaves the script in Pop, so repeated polls see the
    // same key.
    return script_.empty() ? kEsc : script_.front();
  }
  void Pop() override {
    // The closing Esc was never in the script, so taking it must not pop an empty deque.
    if (!script_.empty()) script_.pop_front();
  }

 private:
  std::deque<KeyCode> script_;
};

std::string Slurp(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream got;
  got << in.rdbuf();
  return got.str();
}

// Reads a whole file through Files(). A file that cannot be opened gives "<missing>", which a
// comparison can tell from the empty string of an empty file.
std::string MemFile(const std::string& name) {
  auto file = Files().Open(name, OpenMode::kReadOnly);
  if (!file.ok()) return "<missing>";
  std::string bytes(size_t(*(*file)->Size()), '\0');
  (void)(*file)->Read(0, bytes.data(), bytes.size());
  return bytes;
}

class ReportMenusTest : public ScreenFixture {
 protected:
  void SetUp() override {
    ScreenFixture::SetUp();
    clock_.Set(DateTime{.year = 1991, .month = 1, .day = 5});
    SetFiles(fs_.get());
    SetDataDirectory("/data");
    ASSERT_EQ(Create(ITM_FILE), ErrorCode::kNone);  // an empty equipment file
    // The fields are padded with spaces, so the lengths below leave out the terminating zero: 7
    // characters for the name, 19 for the company.
    std::memset(&CON, ' ', sizeof CON);
    std::memcpy(CON.NAME, "Ann Lee", 7);
    std::memcpy(CON.COMPANY, "Lens & Light Studio", 19);
  }
  void TearDown() override {
    // The file is closed while its file system is still installed, and the file system is taken
    // out before fs_ is destroyed with the fixture.
    ITM_FILE.Close();
    SetDataDirectory("");
    SetFiles(nullptr);
    ScreenFixture::TearDown();
  }
  void Drive(MenuKeys& keys, void (*menu)()) {
    SetKeyboard(&keys);
    menu();
  }

  std::unique_ptr<FileSystem> fs_ = NewMemFileSystem();
};

// One menu and what it should show. title_col and cols count from 1 at the window's left edge; the
// bottom right corner is expected in column cols, so that is also the window's width.
struct MenuCase {
  void (*menu)();
  const char* title;
  int title_col;
  const char* label;
  int cols;
  const char* file;
  const char* golden;
  const char* notice;  // row 3 of the notice window, from its column 1
};

// The notices are compared byte for byte, and their padding differs: 6 spaces on either side for
// departments, 7 and 6 for makes, 6 and 7 for vendors.
const MenuCase kMenus[] = {
    {DEPT_RPT, "PRINT REPORTS BY DEPT", 16, "...... DEPT.TXT", 49, "DEPT.TXT", "dept_empty.txt",
     "\xB3      Printing Report      \xB3"},
    {RPT_MAKE, "PRINT REPORTS BY MAKE", 16, "...... MAKE.TXT", 49, "make.txt", "make_empty.txt",
     "\xB3       Printing Report      \xB3"},
    {RPT_VENDER, "PRINT REPORTS BY VENDOR", 15, "...... VENDOR.TXT", 50, "vendor.txt",
     "vendor_empty.txt", "\xB3      Printing Report       \xB3"},
};

TEST_F(ReportMenusTest, TextFileItemPrintsUnderTheNoticeAndTheMenuComesBack) {
  for (const MenuCase& c : kMenus) {
    SCOPED_TRACE(c.title);
    (void)Files().Delete(c.file);
    // The bar starts on the first item, so two steps down reach the third, the text file.
    MenuKeys keys({kDown, kDown, kEnter});  // then Esc
    Drive(keys, c.menu);
    EXPECT_EQ(MemFile(c.file),
              Slurp(std::filesystem::path(LENSLOG_GOLDEN_DIR) / c.golden));
    ASSERT_FALSE(keys.notice_rows.empty());
    // The vector counts from 0 and the screen from 1: with the notice's top at 10, its row 3 is
    // screen row 12, index 11.
    const std::string& row3 = keys.notice_rows[size_t(keys.notice_top + 1)];
    EXPECT_EQ(row3.substr(size_t(keys.notice_left - 1), strlen(c.notice)), c.notice);
    // Skips the frame and the padding, so the attribute is checked on the first letter: offset 7
    // for departments, 8 for makes.
    const size_t words = std::string(c.notice).find('P');
    EXPECT_EQ(keys.notice_attrs[size_t(keys.notice_left - 1) + words], 0x89);
    EXPECT_TRUE(keys.menu_after_notice);
    EXPECT_EQ(OpenScreenCount(), 0);
  }
}

TEST_F(ReportMenusTest, CtrlEnterRunsTheHighlightedItem) {
  MenuKeys keys({kDown, kDown, kCtrlEnter});  // then Esc
  Drive(keys, DEPT_RPT);
  EXPECT_FALSE(keys.notice_rows.empty());
  EXPECT_EQ(MemFile("DEPT.TXT"),
            Slurp(std::filesystem::path(LENSLOG_GOLDEN_DIR) / "dept_empty.txt"));
}

TEST_F(ReportMenusTest, MenuShowsItsItemsLabelsAndTitle) {
  for (const MenuCase& c : kMenus) {
    SCOPED_TRACE(c.title);
    std::vector<std::string> rows;
    // Look at the screen when the menu first waits for a key.
    struct Peek final : public Keyboard {
      std::vector<std::string>* rows;
      int top = 0, left = 0;
      KeyCode Poll(int) override {
        // Only the first poll copies the screen. Each poll answers Esc, so the menu closes at once
        // and Pop has nothing to remove.
        if (rows->empty()) {
          top = ScreenRow();
          left = ScreenCol();
          for (int row = 1; row <= 25; ++row) rows->push_back(RowBytes(Video(), row));
        }
        return kEsc;
      }
      void Pop() override {}
    } peek;
    peek.rows = &rows;
    SetKeyboard(&peek);
    c.menu();
    ASSERT_EQ(rows.size(), 25u);
    // Takes a position counted from 1 inside the window. With top at 5, row 3 is screen row 7,
    // which is index 6; hence the 2 taken off.
    auto at = [&](int row, int col, size_t width) {
      return rows[size_t(peek.top + row - 2)].substr(size_t(peek.left + col - 2), width);
    };
    EXPECT_EQ(at(3, 4, 24), "Send Report To Printer 1");
    EXPECT_EQ(at(4, 4, 24), "Send Report To Printer 2");
    EXPECT_EQ(at(5, 4, 24), "Send Report to Text File");
    EXPECT_EQ(at(6, 4, 19), "Return To Main Menu");
    EXPECT_EQ(at(3, 29, 11), "...... LPT1");
    EXPECT_EQ(at(4, 29, 11), "...... LPT2");
    EXPECT_EQ(at(5, 29, strlen(c.label)), c.label);
    EXPECT_EQ(at(10, size_t(c.title_col), strlen(c.title)), c.title);
    EXPECT_EQ(at(12, 8, 37), "Please Check Printer & Align Paper...");
    EXPECT_EQ(at(13, 8, 36), "Highlight Selection & Press Enter...");
    EXPECT_EQ(at(1, 1, 1), "\xC9");
    EXPECT_EQ(at(17, size_t(c.cols), 1), "\xBC");
    EXPECT_EQ(at(7, 1, 1), "\xCC");
    EXPECT_EQ(at(7, size_t(c.cols - 4), 1), "\xBC");  // the panel's rule ends here
    EXPECT_EQ(at(9, 7, 1), "\xDA");
    EXPECT_EQ(at(14, 45, 1), "\xD9");
  }
}

TEST_F(ReportMenusTest, EscCtrlEscAndReturnLeaveWithoutPrinting) {
  // Three steps down reach the fourth item, Return To Main Menu.
  const std::initializer_list<KeyCode> ways[] = {
      {kEsc}, {kCtrlEsc}, {kDown, kDown, kDown, kEnter}};
  for (auto way : ways) {
    MenuKeys keys(way);
    // Laid down afresh for each way out, before the menu opens over it.
    Video().Fill(Cell{'.', 0x1E});
    Drive(keys, DEPT_RPT);
    EXPECT_TRUE(keys.notice_rows.empty());
    EXPECT_FALSE(Files().Exists("DEPT.TXT"));
    EXPECT_EQ(OpenScreenCount(), 0);
    EXPECT_EQ(RowBytes(Video(), 10), std::string(80, '.'));  // what lay beneath is back
  }
}

}  // namespace
}  // namespace lenslog
