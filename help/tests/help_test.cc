#include "help/help.h"

#include "base/endian.h"
#include "help/help_refs.h"
#include "picture/picture.h"
#include "platform/bell.h"
#include "platform/display.h"
#include "platform/clock.h"
#include "platform/scripted_keyboard.h"
#include "platform/video.h"
#include "platform/video_text.h"
#include "screen/tests/screen_fixture.h"
#include "screen/window_frame.h"

#include <gtest/gtest.h>

namespace lenslog {
namespace {

using enum ElementKind;

constexpr uint8_t kWindowColour = 0x1F;
constexpr uint8_t kBeneathColour = 0x07;

// A window of `height` x `width` whose first row reads `title`.
HelpWindow Window(std::string_view title, uint8_t height = 5, uint8_t width = 20) {
  HelpWindow w;
  w.height = height;
  w.width = width;
  w.cells.assign(size_t(height) * width, Cell{' ', kWindowColour});
  w.flags.assign(w.cells.size(), 0);
  for (size_t i = 0; i < title.size() && i < width; ++i) w.cells[i].ch = uint8_t(title[i]);
  return w;
}

// Adds a reference with its text at row, col of the window.
void AddRef(HelpWindow& w, uint8_t row, uint8_t col, std::string_view text, std::string_view target) {
  for (size_t i = 0; i < text.size(); ++i) w.cells[size_t((row - 1) * w.width + col - 1) + i].ch = uint8_t(text[i]);
  w.refs.push_back(HelpRef{row, col, uint8_t(text.size()), 0x4E, kRefUseHighlight, ' ', TopicName(target)});
}

std::string Text(const VideoMemory& v, int row, int col, int n) {
  std::string s;
  for (int c = col; c < col + n; ++c) s.push_back(char(v.at(row, c).ch));
  return s;
}

// Every cell with its colour, and the cursor.
std::string Dump(const VideoMemory& v) {
  const Cursor& c = v.cursor();
  return ScreenDump(v, true) + "cursor " + std::to_string(c.row) + "," + std::to_string(c.col) +
         (c.visible ? " shown" : " hidden");
}

class HelpTest : public ::testing::Test {
 public:
  void SetUp() override {
    SetClock(&clock_);
    SetKeyboard(&kb_);
    SetBell(&bell_);
    SetFiles(fs_.get());
    for (int r = 1; r <= kRows; ++r) {
      for (int c = 1; c <= kCols; ++c) Video().at(r, c) = Cell{uint8_t('a' + (r + c) % 26), kBeneathColour};
    }
    Video().cursor() = Cursor{3, 4, true, CursorShape::kUnderline};
    before_ = Video();
    kb_.SetIdleHook([this] {
      const size_t read = queued_ - kb_.Remaining();
      if (seen_.size() <= read) seen_.push_back(Video());
    });
    help_.SetFile("LENSLG");
  }
  void TearDown() override {
    kb_.SetIdleHook({});
    SetKeyboard(nullptr);
    SetBell(nullptr);
    SetFiles(nullptr);
    SetClock(nullptr);
  }

  // Each key comes a moment after the one before, so the display can be
  // seen while it is awaited: seen_[i] is the display before key i.
  void Keys(std::initializer_list<KeyCode> keys) {
    for (KeyCode k : keys) kb_.Key(k, 100), ++queued_;
  }

  void WriteHelp(const std::string& path, std::vector<NamedHelpWindow> windows,
                 uint16_t signature = kHelpByteCoded) {
    ASSERT_TRUE(WriteHelpFile(*fs_, path, signature, windows).ok());
  }

  // The chain A -> B -> C -> D; A also refers to C and to RETURN.
  void WriteChain() {
    HelpWindow a = Window("WINDOW A");
    AddRef(a, 3, 2, "Bee", "B");
    AddRef(a, 3, 10, "Cat", "C");
    AddRef(a, 5, 2, "Quit", "RETURN");
    HelpWindow b = Window("WINDOW B");
    AddRef(b, 3, 2, "Cat", "C");
    AddRef(b, 3, 10, "Ant", "A");
    HelpWindow c = Window("WINDOW C");
    c.short_ref = true;
    c.refs.push_back(HelpRef{0, 0, 0, 0, 0, ' ', TopicName("D")});
    WriteHelp("LENSLG.HLP", {{"A       ", a}, {"B       ", b}, {"C       ", c}, {"D       ", Window("WINDOW D")}});
  }

  // The window title seen before key i, with the field at row 1, column 1.
  std::string TitleSeen(size_t i) { return Text(seen_.at(i), 2, 2, 8); }

  FixedClock clock_;
  ScriptedKeyboard kb_{clock_};
  CountingBell bell_;
  std::unique_ptr<FileSystem> fs_ = NewMemFileSystem();
  HelpSystem help_{HelpPlaces{"/usr/bin:/opt/lenslog", "/prog", "/share/lenslog"}};
  VideoMemory before_;
  std::vector<VideoMemory> seen_;
  size_t queued_ = 0;
};

TEST(HelpPlacement, BesideTheFieldOrCentred) {
  const struct {
    int row, col, width, height, cols;
    HelpPlace expected;
  } cases[] = {
      {5, 10, 10, 6, 20, {6, 20}},    // right of the field, below its row
      {5, 70, 5, 6, 20, {6, 50}},     // near the right edge: left of the field
      {5, 15, 60, 6, 31, {6, 26}},    // near both edges: centred at 41 - 31 / 2
      {22, 10, 1, 6, 20, {16, 11}},   // near the bottom: above the row
      {10, 10, 1, 21, 20, {3, 11}},   // near both: centred at 13 - 21 / 2
      {25, 80, 1, 25, 80, {1, 1}},    // as big as the display
  };
  for (const auto& c : cases) {
    HelpWindow w = Window("", uint8_t(c.height), uint8_t(c.cols));
    EXPECT_EQ(PlaceHelpWindow(w, c.row, c.col, c.width), c.expected) << c.row << "," << c.col;
  }
  HelpWindow fixed = Window("", 5, 10);
  fixed.fixed = true;
  fixed.top = 24;
  fixed.left = 75;
  EXPECT_EQ(PlaceHelpWindow(fixed, 1, 1, 1), (HelpPlace{21, 71}));  // kept on the display
  fixed.top = 2;
  fixed.left = 3;
  EXPECT_EQ(PlaceHelpWindow(fixed, 20, 70, 5), (HelpPlace{2, 3}));
}

TEST(HelpNeighbours, ArrowsFindTheNearestInTheirDirection) {
  //   row 2:  [0] cols 2-5          [1] cols 12-15
  //   row 4:     [2] cols 5-8
  //   row 6:                          [3] cols 14-17
  HelpWindow w = Window("", 6, 20);
  AddRef(w, 2, 2, "zero", "X");
  AddRef(w, 2, 12, "one", "X");
  AddRef(w, 4, 5, "two", "X");
  AddRef(w, 6, 14, "three", "X");
  w.refs[3].width = 4;
  VideoMemory video;
  for (int r = 1; r <= w.height; ++r) {
    for (int c = 1; c <= w.width; ++c) video.at(r, c) = w.cells[size_t((r - 1) * w.width + c - 1)];
  }
  const auto refs = LayOutRefs(w, HelpPlace{1, 1}, video);
  const struct {
    int from;
    HelpDir dir;
    int to;
  } cases[] = {
      {0, HelpDir::kRight, 1}, {1, HelpDir::kLeft, 0}, {0, HelpDir::kDown, 2},
      {1, HelpDir::kDown, 3},  // the overlapping one, though farther
      {3, HelpDir::kUp, 1},    {2, HelpDir::kUp, 0},   {2, HelpDir::kLeft, 0},
      {2, HelpDir::kRight, 1},  // none on its row: the nearest to the right
      {0, HelpDir::kLeft, 3},   // none at all: the last one going right
      {0, HelpDir::kUp, 3},     // none at all: the last one going down
  };
  for (const auto& c : cases) {
    EXPECT_EQ(MoveSelection(refs, c.from, c.dir), c.to) << c.from << " dir " << int(c.dir);
  }
  EXPECT_EQ(refs[2].letter, 'T');  // from the text under it, in upper case
  EXPECT_EQ(FindByLetter(refs, 2, 't'), 3);
  EXPECT_EQ(FindByLetter(refs, 3, 'T'), 2);
  EXPECT_EQ(FindByLetter(refs, 0, 'q'), -1);
}

TEST(HelpSearch, TriesTheNameThenTheCurrentDirectoryThenPathThenBesideTheProgram) {
  const HelpPlaces places{"/usr/bin::/opt/x/", "/prog", "/share/lenslog"};
  EXPECT_EQ(HelpFileCandidates("/etc/LENSLG.HLP", places),
            (std::vector<std::string>{"/etc/LENSLG.HLP", "LENSLG.HLP", "/usr/bin/LENSLG.HLP", "/opt/x/LENSLG.HLP",
                                      "/prog/LENSLG.HLP", "/share/lenslog/LENSLG.HLP"}));
  EXPECT_EQ(HelpFileName("LENSLG"), "LENSLG.HLP");
  EXPECT_EQ(HelpFileName("help.txt"), "help.txt");
  EXPECT_EQ(HelpFileName("dir.d/LENSLG"), "dir.d/LENSLG.HLP");
  EXPECT_EQ(HelpFileName(std::string(100, 'x')).size(), 78u + 4u);
}

TEST_F(HelpTest, FindsTheFileBesideTheProgramAndRemembersWhere) {
  WriteHelp("/share/lenslog/LENSLG.HLP", {{"A       ", Window("WINDOW A")}});
  Keys({keys::kEsc});
  EXPECT_EQ(help_.Request(1, 1, 1, "A"), 0);
  EXPECT_EQ(TitleSeen(0), "WINDOW A");
  EXPECT_EQ(help_.file_name(), "/share/lenslog/LENSLG.HLP");
  ASSERT_NE(help_.index(), nullptr);
  EXPECT_EQ(help_.index()->entries.size(), 1u);
}

TEST_F(HelpTest, FollowsThreeReferencesAndComesBackWithPgUp) {
  WriteChain();
  Keys({keys::kEnter, keys::kEnter, keys::kPgDn, keys::kPgUp, keys::kPgUp, keys::kPgUp, keys::kPgUp, keys::kEsc});
  help_.Request(1, 1, 1, "A");
  ASSERT_EQ(seen_.size(), 8u);
  const char* titles[] = {"WINDOW A", "WINDOW B", "WINDOW C", "WINDOW D",
                          "WINDOW C", "WINDOW B", "WINDOW A", "WINDOW A"};
  for (size_t i = 0; i < 8; ++i) EXPECT_EQ(TitleSeen(i), titles[i]) << "before key " << i;
  EXPECT_EQ(Dump(Video()), Dump(before_));  // every cell and the cursor as they were
  EXPECT_EQ(bell_.beeps, 0);
}

TEST_F(HelpTest, ReturningSelectsTheReferenceLeftFrom) {
  WriteChain();
  // A (Tab to "Cat") -> C -> D, back to C, back to A: "Cat" is selected again.
  Keys({keys::kTab, keys::kEnter, keys::kEnter, keys::kPgUp, keys::kPgUp, keys::kEsc});
  help_.Request(1, 1, 1, "a");
  ASSERT_EQ(seen_.size(), 6u);
  EXPECT_EQ(seen_[0].at(4, 3).attr, 0x4E);  // "Bee" at first
  EXPECT_EQ(seen_[5].at(4, 11).attr, 0x4E);
  EXPECT_EQ(seen_[5].at(4, 3).attr, kWindowColour);
  // The index keeps the selection for the rest of the run.
  Keys({keys::kEsc});
  help_.Request(1, 1, 1, "A");
  EXPECT_EQ(seen_.back().at(4, 11).attr, 0x4E);
}

// In black and white the window's colour, the references' and the
// highlight would all show alike: the text is normal, the references are
// underlined and the selected one is reversed.
TEST_F(HelpTest, MonochromeUnderlinesTheReferencesAndReversesTheSelectedOne) {
  HeadlessDisplay mono;
  mono.monochrome = true;
  SetDisplay(&mono);
  WriteChain();
  Keys({keys::kTab, keys::kEsc});
  help_.Request(1, 1, 1, "A");
  SetDisplay(nullptr);
  ASSERT_EQ(seen_.size(), 2u);
  EXPECT_EQ(seen_[0].at(2, 2).attr, 0x07);   // "WINDOW A"
  EXPECT_EQ(seen_[0].at(4, 3).attr, 0x70);   // "Bee", selected
  EXPECT_EQ(seen_[0].at(4, 11).attr, 0x01);  // "Cat"
  EXPECT_EQ(seen_[1].at(4, 3).attr, 0x01);
  EXPECT_EQ(seen_[1].at(4, 11).attr, 0x70);
}

TEST_F(HelpTest, SelectionKeysAndBeeps) {
  WriteChain();
  Keys({keys::kShiftTab,  // wraps to "Quit"
        keys::kHome, keys::kEnd, 'c', 'z', keys::F(1), keys::F(5),
        keys::kRight,  // nothing to the right: as far as Left goes
        keys::kEsc});
  help_.Request(1, 1, 1, "A");
  ASSERT_EQ(seen_.size(), 9u);
  auto selected = [&](size_t i) {
    const VideoMemory& v = seen_[i];
    return v.at(4, 3).attr == 0x4E ? "Bee" : v.at(4, 11).attr == 0x4E ? "Cat" : v.at(6, 3).attr == 0x4E ? "Quit" : "?";
  };
  const char* expected[] = {"Bee", "Quit", "Bee", "Quit", "Cat", "Cat", "Cat", "Cat", "Bee"};
  for (size_t i = 0; i < 9; ++i) EXPECT_STREQ(selected(i), expected[i]) << "before key " << i;
  EXPECT_EQ(bell_.beeps, 3);  // 'z' matches nothing, F1 with nothing to go back to, F5
}

TEST_F(HelpTest, F1GoesBackToTheStartWithAnEmptyBackList) {
  WriteChain();
  Keys({keys::kEnter, keys::kEnter, keys::ShiftF(1), keys::kPgUp, keys::kEsc});
  help_.Request(1, 1, 1, "A");
  ASSERT_EQ(seen_.size(), 5u);
  EXPECT_EQ(TitleSeen(3), "WINDOW A");
  EXPECT_EQ(TitleSeen(4), "WINDOW A");  // PgUp has nothing to go back to
}

TEST_F(HelpTest, AReferenceToAMissingReturnWindowClosesQuietly) {
  WriteChain();
  Keys({keys::kEnd, keys::kEnter});
  help_.Request(1, 1, 1, "A");
  EXPECT_EQ(kb_.Remaining(), 0u);
  EXPECT_EQ(bell_.beeps, 0);
  EXPECT_EQ(Dump(Video()), Dump(before_));
  EXPECT_EQ(help_.Request(1, 1, 1, "return"), 0);  // shows nothing, reads no key
}

TEST_F(HelpTest, TopicsAreCutToEightAndFoundInUpperCase) {
  WriteHelp("LENSLG.HLP", {{"LONGTOPI", Window("LONG")}, {"TABLE   ", Window("TABLE")}});
  Keys({keys::kEsc, keys::kEsc});
  help_.Request(1, 1, 1, "longtopicname");
  help_.Request(1, 1, 1, "table");
  ASSERT_EQ(seen_.size(), 2u);
  EXPECT_EQ(Text(seen_[0], 2, 2, 4), "LONG");
  EXPECT_EQ(Text(seen_[1], 2, 2, 5), "TABLE");
  EXPECT_EQ(bell_.beeps, 0);
}

TEST_F(HelpTest, TheThreeMessagesInTheirBox) {
  struct Case {
    const char* what;
    void (*prepare)(HelpTest&);
    std::string_view message;
  };
  const Case cases[] = {
      {"no help file", [](HelpTest&) {}, kNoHelpAvailable},
      {"not a help file",
       [](HelpTest& t) {
         auto f = t.fs_->Create("LENSLG.HLP");
         ASSERT_TRUE(f.ok());
         ASSERT_TRUE((*f)->Write(0, "NOT HELP", 8).ok());
       },
       kNoHelpAvailable},
      {"file gone after the first request",
       [](HelpTest& t) {
         t.WriteChain();
         t.Keys({keys::kEsc});
         t.help_.Request(1, 1, 1, "A");
         ASSERT_TRUE(t.fs_->Delete("LENSLG.HLP").ok());
       },
       kHelpFileNotFound},
      {"topic missing", [](HelpTest& t) { t.WriteChain(); }, kNoHelpForTopic},
      {"window record past the end",
       [](HelpTest& t) {
         std::vector<uint8_t> bytes = EncodeHelpFile(kHelpByteCoded, {{"NOWHERE ", Window("X")}});
         PutU32(bytes.data() + bytes.size() - 4, uint32_t(bytes.size()));
         auto f = t.fs_->Create("LENSLG.HLP");
         ASSERT_TRUE(f.ok());
         ASSERT_TRUE((*f)->Write(0, bytes.data(), bytes.size()).ok());
       },
       kNoHelpForTopic},
  };
  for (const Case& c : cases) {
    fs_ = NewMemFileSystem();
    SetFiles(fs_.get());
    help_.SetFile("LENSLG.HLP");
    c.prepare(*this);
    seen_.clear();
    queued_ = kb_.Remaining();
    bell_.beeps = 0;
    Keys({'x', keys::kCtrlEnter});
    help_.Request(12, 40, 5, "NOWHERE");
    ASSERT_EQ(seen_.size(), 2u) << c.what;
    const VideoMemory& box = seen_[0];
    const std::string row = Text(box, 10, 21, 38);
    EXPECT_NE(row.find(c.message), std::string::npos) << c.what << ": " << row;
    EXPECT_EQ(box.at(9, 20).ch, 0xC9) << c.what;
    EXPECT_EQ(box.at(11, 59).ch, 0xBC) << c.what;
    EXPECT_EQ(box.at(10, 30).attr, kRuntimeWindowAttr) << c.what;
    EXPECT_EQ(Text(seen_[1], 10, 21, 38), row) << c.what << ": 'x' does not close it";
    EXPECT_EQ(bell_.beeps, 1) << c.what;
    EXPECT_EQ(Dump(Video()), Dump(before_)) << c.what;
  }
}

TEST_F(HelpTest, SeeThroughCellsShowWhatIsBeneath) {
  HelpWindow w = Window("SEE", 2, 6);
  w.fixed = true;
  w.top = 5;
  w.left = 10;
  w.flags[6] = kCellSeeThrough;                  // blank: character and colour beneath
  w.flags[7] = kCellSeeThrough | kFlagIntense;   // the colour beneath, intense
  w.flags[8] = kCellSeeThrough | kCellOwnColour; // the character beneath, its own colour
  w.cells[9].ch = 'X';
  w.flags[9] = kCellSeeThrough | kFlagExchange;  // its own character over the colour beneath, exchanged
  for (uint16_t signature : {kHelpByteCoded, kHelpPairCoded}) {
    WriteHelp("LENSLG.HLP", {{"SEE     ", w}}, signature);
    help_.SetFile("LENSLG.HLP");
    seen_.clear();
    queued_ = kb_.Remaining();
    Keys({keys::kEsc});
    help_.Request(1, 1, 1, "SEE");
    ASSERT_EQ(seen_.size(), 1u);
    const VideoMemory& v = seen_[0];
    if (signature == kHelpByteCoded) {
      EXPECT_EQ(v.at(6, 10), before_.at(6, 10));
      EXPECT_EQ(v.at(6, 11), (Cell{before_.at(6, 11).ch, 0x0F}));
      EXPECT_EQ(v.at(6, 12), (Cell{before_.at(6, 12).ch, kWindowColour}));
      EXPECT_EQ(v.at(6, 13), (Cell{'X', 0x70}));
    } else {  // the flags only adjust a monochrome display
      EXPECT_EQ(v.at(6, 10), (Cell{' ', kWindowColour}));
      EXPECT_EQ(v.at(6, 13), (Cell{'X', kWindowColour}));
    }
    EXPECT_EQ(v.at(5, 10), (Cell{'S', kWindowColour}));
    EXPECT_FALSE(v.cursor().visible);
  }
}

// F1 in a field of a screen with a topic shows the help window beside the
// field, through the statement that names the help file.
class HelpFromAField : public ScreenFixture {};

TEST_F(HelpFromAField, F1ShowsTheScreensTopicBesideTheField) {
  auto fs = NewMemFileSystem();
  SetFiles(fs.get());
  ASSERT_TRUE(WriteHelpFile(*fs, "LENSLG.HLP", kHelpByteCoded, {{"DATA    ", Window("FORM HELP", 3, 12)}}).ok());
  SetHelpFile("LENSLG");
  std::string text = "          ";
  Picture s10 = CompilePicture("@S10").value();
  Operand data[2] = {Var::Text(text), &s10};
  static constexpr Element kElements[] = {{.kind = kEntry, .colour = 0x31, .row = 2, .col = 5,
                                           .selected_colour = 0x13, .picture = Slot(1),
                                           .variable = Slot(0)}};
  static constexpr ScreenDecl kForm{.colour = 0x10, .rows = 10, .cols = 40, .top = Num(1), .left = Num(1),
                                    .help = Txt("data"), .elements = kElements};
  Screen s = Screen::Open(kForm, data);
  std::string seen;
  keys_.SetIdleHook([&] {
    if (seen.empty() && keys_.Remaining() == 2) seen = Text(3, 15, 9);
  });
  keys_.Key(keys::F(1)).Key(keys::kEsc, 100).Key(keys::kEnter);
  EXPECT_EQ(Accept(), 1);
  EXPECT_EQ(seen, "FORM HELP");  // below the field's row, right of its 10 columns
  EXPECT_EQ(Text(3, 15, 9), std::string(9, ' '));
  EXPECT_EQ(LastKey(), keys::kEnter);
  keys_.SetIdleHook({});
  SetHelpHook({});
  SetFiles(nullptr);
}

}  // namespace
}  // namespace lenslog
