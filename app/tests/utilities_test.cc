/*
 * Runs the utilities menu with scripted keys against equipment and owner files held in memory, and
 * checks its panel, its notices and what each utility does to the files. Run installs the keyboard
 * and calls OPT_MENU, which reads keys until one leaves it. The display is copied at two moments
 * on the way: UtilityKeys takes it when the menu waits for a key, and NoticeBell when a utility
 * sounds its tone. The tests then compare these copies, and look into the files through the record
 * engine and CheckIntegrity.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <deque>
#include <functional>
#include <string>
#include <vector>

#include "app/declarations.h"
#include "app/procedures.h"
#include "base/decimal.h"
#include "engine/format/datafile.h"
#include "engine/format/file_names.h"
#include "engine/ops/integrity.h"
#include "engine/ops/records.h"
#include "platform/files.h"
#include "platform/memory.h"
#include "screen/tests/screen_fixture.h"

namespace lenslog {

// GoogleTest finds this through the argument's namespace, so it stands outside the unnamed one. A
// failed comparison of problem lists then prints the file and the text of each problem.
void PrintTo(const IntegrityProblem& p, std::ostream* os) { *os << p.file << ": " << p.text; }

namespace {

using namespace keys;

// The display as text, a row a string, and its attributes.
struct Snapshot {
  std::vector<std::string> rows;
  std::vector<std::vector<uint8_t>> attrs;

  // Copies all 25 rows and 80 columns, so later drawing does not change a snapshot already taken.
  static Snapshot Take() {
    Snapshot s;
    for (int row = 1; row <= 25; ++row) {
      s.rows.push_back(RowBytes(Video(), row));
      std::vector<uint8_t> a;
      for (int col = 1; col <= 80; ++col) a.push_back(Video().at(row, col).attr);
      s.attrs.push_back(std::move(a));
    }
    return s;
  }
  // Rows and columns count from 1 as on the screen; the strings and vectors count from 0.
  std::string Text(int row, int col, size_t width) const { return rows[size_t(row - 1)].substr(size_t(col - 1), width); }
  uint8_t Attr(int row, int col) const { return attrs[size_t(row - 1)][size_t(col - 1)]; }
};

// The operator at the utilities menu: the script's keys, then Esc. The
// display is kept each time the utilities screen alone waits for a key;
// `after_panel` then runs with the number of that view (from 0).
class UtilityKeys final : public Keyboard {
 public:
  explicit UtilityKeys(std::initializer_list<KeyCode> keys) : script_(keys) {}
  UtilityKeys& Then(std::string_view text) {
    // Each character becomes one key. The cast through uint8_t keeps a character above 0x7F from
    // turning into a negative code.
    for (char c : text) script_.push_back(KeyCode(uint8_t(c)));
    return *this;
  }
  UtilityKeys& Then(KeyCode key) {
    script_.push_back(key);
    return *this;
  }

  std::vector<Snapshot> panels;  // the utilities screen at each wait
  // Runs inside Poll, before the waiting key is handed over, so whatever it changes is in place
  // when the menu acts on that key.
  std::function<void(size_t)> after_panel;

 protected:
  KeyCode Poll(int) override {
    // A wait may poll many times but is kept once: taken_ stays set until Pop takes a key. With a
    // form or notice open on top the count is not 1, so nothing is kept. Down and Enter thus give
    // three views: before Down, before Enter and before the closing Esc.
    if (!taken_ && OpenScreenCount() == 1) {
      panels.push_back(Snapshot::Take());
      taken_ = true;
      if (after_panel) after_panel(panels.size() - 1);
    }
    return script_.empty() ? kEsc : script_.front();
  }
  void Pop() override {
    // The Esc given after the script is not in the deque, so there may be nothing to remove.
    if (!script_.empty()) script_.pop_front();
    taken_ = false;
  }

 private:
  std::deque<KeyCode> script_;
  bool taken_ = false;
};

// Keeps the display when the notice's tone sounds.
class NoticeBell final : public Bell {
 public:
  void Beep() override {}
  // Keeps both the video memory and what was last presented. If a notice were drawn but not
  // presented before its tone, it would be in notices and missing from shown. The window's
  // position is read here too, while the notice is the open screen.
  void Tone(int hz, int ticks) override {
    tones.push_back({hz, ticks});
    notices.push_back(Snapshot::Take());
    shown.push_back(display.shown);
    top = ScreenRow();
    left = ScreenCol();
  }
  std::vector<CountingBell::ToneCall> tones;
  std::vector<Snapshot> notices;
  int top = 0, left = 0;

  // What the terminal shows: the video memory as of the last present.
  struct ShownDisplay final : public Display {
    void Present() override { shown = Snapshot::Take(); }
    void SetBlanked(bool) override {}
    bool Monochrome() const override { return false; }
    Snapshot shown = Snapshot::Take();
  } display;
  std::vector<Snapshot> shown;  // at each tone
};

// Fills a fixed-width field: spaces first, then the text without a terminating zero, cut off at N
// characters if it is longer.
template <size_t N>
void SetText(char (&field)[N], std::string_view text) {
  std::memset(field, ' ', N);
  std::memcpy(field, text.data(), std::min(N, text.size()));
}

class UtilitiesTest : public ScreenFixture {
 protected:
  void SetUp() override {
    ScreenFixture::SetUp();
    clock_.Set(DateTime{.year = 1991, .month = 1, .day = 5, .hour = 0, .minute = 30});
    // The file system and the directory are set before the files are created, so that both are
    // made in memory.
    SetFiles(fs_.get());
    SetDataDirectory("/data");
    SetAvailableMemory(3'500'000'000ull);
    SetBell(&bell_);
    SetDisplay(&bell_.display);
    ASSERT_EQ(Create(ITM_FILE), ErrorCode::kNone);
    ASSERT_EQ(Create(CON_FILE), ErrorCode::kNone);
    SetText(CON.NAME, "Ann Lee");
    SetText(CON.COMPANY, "Lens & Light Studio");
    // The owner becomes record 1 of its file, which the test of the name change reads back.
    ASSERT_EQ(Add(CON_FILE), ErrorCode::kNone);
  }
  void TearDown() override {
    // Both files are closed before their file system is taken out, and that happens before fs_ is
    // destroyed.
    ITM_FILE.Close();
    CON_FILE.Close();
    SetAvailableMemory(std::nullopt);
    SetDisplay(nullptr);
    SetDataDirectory("");
    SetFiles(nullptr);
    ScreenFixture::TearDown();
  }

  // Adds one record for each department, numbered from 1 in the order given. The buffer is cleared
  // each time so that nothing carries over from the record before. A failed ASSERT leaves only
  // this function, and the calling test goes on.
  void AddItems(std::initializer_list<const char*> depts) {
    for (const char* dept : depts) {
      Clear(ITM_FILE);
      SetText(ITM.DEPT, dept);
      SetText(ITM.MAKE, std::string("Make ") + dept);
      SetText(ITM.VENDER, std::string("Vendor ") + dept);
      ASSERT_EQ(Add(ITM_FILE), ErrorCode::kNone);
    }
  }
  // Returns because the script ends in Esc, and checks that the menu closed every screen it
  // opened.
  void Run(UtilityKeys& keys) {
    SetKeyboard(&keys);
    OPT_MENU();
    EXPECT_EQ(OpenScreenCount(), 0);
  }

  std::unique_ptr<FileSystem> fs_ = NewMemFileSystem();
  NoticeBell bell_;
};

TEST_F(UtilitiesTest, PanelShowsItsTextsAndTodaysFigures) {
  AddItems({"Studio", "Lab", "Office"});
  // The path is 42 characters long and its field 30 wide, columns 44 to 73, with the frame in
  // column 74. So "..." and the last 27 characters are expected. Each accented letter is two bytes
  // here but must take one cell.
  SetDataDirectory("/data/photography-department/\u00e9t\u00e9/inventory");
  // With no script the first key is Esc, so there is exactly one view.
  UtilityKeys keys({});
  Run(keys);
  ASSERT_EQ(keys.panels.size(), 1u);
  const Snapshot& s = keys.panels[0];
  struct Expect {
    int row, col;
    const char* text;
    uint8_t attr;
  } cases[] = {
      {4, 5, "Ann Lee                                 ", 0x07},
      {5, 5, "Lens & Light Studio                     ", 0x07},
      {3, 51, "The System Date:", 0x09},
      {4, 51, "January 5, 1991      ", 0x07},
      {5, 51, "The System Time:", 0x09},
      {6, 51, "12:30AM", 0x07},
      {7, 51, "Conventional Memory", 0x09},
      {8, 51, "    3,337 MiB", 0x07},  // 3,500,000,000 bytes in whole mebibytes
      {13, 46, "Number Of Records", 0x09},
      {13, 64, "        3", 0x07},
      {19, 44, "Current Path ", 0x09},
      // its end, in code page 437
      {20, 44, "...hy-department/\x82t\x82/inventory\xB3", 0x07},
      {10, 12, "Rebuild Indexes", 0x30},  // highlighted: the menu waits on it
      {15, 12, "Optimize Data File", 0x03},
      {20, 12, "Change Default Name", 0x03},
      {25, 3, "<ESC>", 0x0E},
      {25, 8, " Quit Utilities", 0x03},
      {25, 70, "<F1>", 0x0E},
      {25, 74, " Help", 0x03},
      {1, 1, "\xC9\xCD", 0x09},
      {24, 79, "\xCD\xBC", 0x09},
      {3, 3, "\xDA\xC4", 0x09},
      {6, 46, "\xD9", 0x09},
      {2, 49, "\xDA", 0x04},
      {9, 76, "\xD9", 0x04},
      {12, 43, "\xDA", 0x04},
      {14, 74, "\xD9", 0x04},
      {18, 42, "\xDA", 0x04},
      {21, 74, "\xD9", 0x04},
      {9, 10, "\xDA", 0x09},
      {21, 32, "\xD9", 0x09},
      {23, 2, "\xB0", 0x3F},
  };
  for (const Expect& c : cases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(s.Text(c.row, c.col, strlen(c.text)), c.text);
    // Only the first cell of each text has its attribute checked.
    EXPECT_EQ(s.Attr(c.row, c.col), c.attr);
  }
  EXPECT_EQ(s.Text(8, 51, 1), " ");  // a cell of the memory field, not its unit
  // The number fills columns 51 to 59 and a space follows, so column 61 is the first letter of the
  // unit, which has a different attribute.
  EXPECT_EQ(s.Attr(8, 61), 0x09);
}

TEST_F(UtilitiesTest, RebuildShowsItsNoticeBeepsAndLeavesTheKeysClean) {
  AddItems({"Studio", "Lab", "Office", "Dark Room"});
  // Record 2 is made current first, because the removals below pass the key values saved for it.
  ASSERT_EQ(Get(ITM_FILE, 2), ErrorCode::kNone);
  ASSERT_TRUE(ITM_FILE.key(BY_DEPT).Remove(2, ITM_FILE.saved_values[BY_DEPT]).ok());
  ASSERT_TRUE(ITM_FILE.key(BY_VENDER).Remove(2, ITM_FILE.saved_values[BY_VENDER]).ok());
  ITM_FILE.Close();
  // One problem for each entry removed. This shows that the damage is seen, so the empty list at
  // the end of the test means the rebuild repaired it.
  ASSERT_EQ(CheckIntegrity(ITM_FILE).size(), 2u);

  clock_.Set(DateTime{.year = 1991, .month = 1, .day = 5, .hour = 0, .minute = 30});
  UtilityKeys keys({kEnter});
  Run(keys);

  ASSERT_EQ(bell_.notices.size(), 1u);
  EXPECT_EQ(bell_.tones, (std::vector<CountingBell::ToneCall>{{100, 1}}));
  const Snapshot& n = bell_.notices[0];
  // Two corners and 31 line characters make the 33 columns compared here and in the next row.
  EXPECT_EQ(n.Text(bell_.top, bell_.left, 33), "\xDA" + std::string(31, '\xC4') + "\xBF");
  EXPECT_EQ(n.Text(bell_.top + 1, bell_.left, 33), "\xB3 Rebuilding Keys & Indexes ... \xB3");
  // and on the terminal before the work starts
  EXPECT_EQ(bell_.shown[0].Text(bell_.top + 1, bell_.left, 33), n.Text(bell_.top + 1, bell_.left, 33));
  EXPECT_EQ(n.Attr(bell_.top + 1, bell_.left), 0x0C);
  EXPECT_EQ(n.Attr(bell_.top + 1, bell_.left + 1), 0x9E);
  // One view before Enter and one before the closing Esc.
  EXPECT_EQ(keys.panels.size(), 2u);  // the menu came back

  ITM_FILE.Close();
  EXPECT_EQ(CheckIntegrity(ITM_FILE), std::vector<IntegrityProblem>{});
}

TEST_F(UtilitiesTest, OptimizeShowsTheCountThatRemainsAndFiguresAreTakenAnew) {
  AddItems({"Studio", "Lab", "Office", "Dark Room", "Store"});
  // Deleting records 1 and 4 of the five leaves three. The panel shows 3 even before the utility
  // runs, while the file's slots are expected to come down to 3 only through it.
  for (uint32_t n : {1u, 4u}) {
    ASSERT_EQ(Get(ITM_FILE, n), ErrorCode::kNone);
    ASSERT_EQ(Delete(ITM_FILE), ErrorCode::kNone);
  }
  UtilityKeys keys({kDown, kEnter});
  keys.after_panel = [this](size_t panel) {
    // View 1 is the wait after Down, with Enter still to be taken. The new date, time and memory
    // can therefore show in view 2, drawn once the utility is done.
    if (panel != 1) return;  // the clock and the memory move on before Enter
    clock_.Set(DateTime{.year = 1991, .month = 2, .day = 28, .hour = 12, .minute = 5});
    SetAvailableMemory(640ull << 20);
  };
  Run(keys);
  ASSERT_EQ(bell_.notices.size(), 1u);
  EXPECT_EQ(bell_.notices[0].Text(bell_.top + 1, bell_.left, 22), "\xB3 Optimizing Lenslog \xB3");
  EXPECT_EQ(bell_.shown[0].Text(bell_.top + 1, bell_.left, 22), "\xB3 Optimizing Lenslog \xB3");
  EXPECT_EQ(bell_.notices[0].Attr(bell_.top, bell_.left), 0x07);
  ASSERT_EQ(keys.panels.size(), 3u);
  EXPECT_EQ(keys.panels[0].Text(13, 64, 9), "        3");
  EXPECT_EQ(keys.panels[2].Text(13, 64, 9), "        3");
  EXPECT_EQ(ITM_FILE.header().slots, 3u);  // the two deleted records are gone
  EXPECT_EQ(ITM_FILE.header().deleted, 0u);
  EXPECT_EQ(keys.panels[2].Text(4, 51, 21), "February 28, 1991    ");
  EXPECT_EQ(keys.panels[2].Text(6, 51, 7), "12:05PM");
  EXPECT_EQ(keys.panels[2].Text(8, 51, 9), "      640");
  ITM_FILE.Close();
  EXPECT_EQ(CheckIntegrity(ITM_FILE), std::vector<IntegrityProblem>{});
}

TEST_F(UtilitiesTest, ChangeDefaultNameRunsTheOwnerFormAndThePanelShowsTheNewName) {
  UtilityKeys keys({kDown, kDown, kEnter});
  // These keys go to the owner's form, which opens as a second screen, so its waits add no views.
  // The four views are those before Down, Down, Enter and the closing Esc.
  keys.Then("Bo Chen").Then(kEnter).Then("Chen Imaging").Then(kCtrlEnd).Then(kEnter);
  Run(keys);
  ASSERT_EQ(keys.panels.size(), 4u);
  // The whole width of 40 is compared, so leftovers of the earlier name would show.
  EXPECT_EQ(keys.panels[3].Text(4, 5, 40), "Bo Chen" + std::string(33, ' '));
  EXPECT_EQ(keys.panels[3].Text(5, 5, 40), "Chen Imaging" + std::string(28, ' '));
  // Reads the record again, so the name checked is the stored one and not what the form left in
  // the buffer.
  ASSERT_EQ(Get(CON_FILE, 1), ErrorCode::kNone);
  EXPECT_EQ(std::string(CON.NAME, 7), "Bo Chen");
}

TEST_F(UtilitiesTest, EitherUtilityOnAnEmptyFileBeepsOnceAndReturns) {
  for (auto choose : {std::initializer_list<KeyCode>{kEnter}, {kDown, kEnter}}) {
    // The bell serves both rounds, so the first round's tone must not count in the second.
    bell_.tones.clear();
    UtilityKeys keys(choose);
    Run(keys);
    EXPECT_EQ(bell_.tones.size(), 1u);
    // The last view is the one drawn after the utility returned.
    EXPECT_EQ(keys.panels.back().Text(13, 64, 9), "        0");
  }
  ITM_FILE.Close();
  EXPECT_EQ(CheckIntegrity(ITM_FILE), std::vector<IntegrityProblem>{});
}

TEST_F(UtilitiesTest, CtrlEnterRunsTheItemUnderTheBar) {
  UtilityKeys keys({kDown, kCtrlEnter});
  Run(keys);
  ASSERT_EQ(bell_.notices.size(), 1u);
  // Starts one column in, past the frame, and compares the 20 characters of the notice's text.
  EXPECT_EQ(bell_.notices[0].Text(bell_.top + 1, bell_.left + 1, 20), " Optimizing Lenslog ");
}

TEST_F(UtilitiesTest, EscAndCtrlEscLeaveAndPutBackWhatLayBeneath) {
  for (KeyCode way : {kEsc, kCtrlEsc}) {
    Video().Fill(Cell{'.', 0x1E});
    // If the first key failed to leave the menu, the Enter behind it would start the first
    // utility, and its notice would be recorded.
    UtilityKeys keys({way, kEnter});
    Run(keys);
    EXPECT_TRUE(bell_.notices.empty());
    // Dots in all 80 columns mean that the menu left nothing of itself in this row.
    EXPECT_EQ(RowBytes(Video(), 10), std::string(80, '.'));
  }
}

}  // namespace
}  // namespace lenslog
