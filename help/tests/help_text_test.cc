// The help file the build makes: every topic a screen names has its window,
// the key list names the stand-ins for keys a terminal may not send, and the
// pages of the form and the lists name the keys that save and leave.
#include <gtest/gtest.h>

#include "help/help_file.h"
#include "platform/files.h"

namespace lenslog {
namespace {

class ShippedHelp : public ::testing::Test {
 protected:
  void SetUp() override {
    auto opened = PosixFileSystem().Open(LENSLOG_HELP_FILE, OpenMode::kReadOnly);
    ASSERT_TRUE(opened.ok()) << LENSLOG_HELP_FILE;
    file_ = std::move(*opened);
    auto index = ReadHelpIndex(*file_);
    ASSERT_TRUE(index.ok());
    index_ = std::move(*index);
  }

  // The window's characters, row after row.
  std::string Text(const std::string& topic) {
    HelpIndexEntry* entry = index_.Find(TopicName(topic));
    if (entry == nullptr) return "";
    auto w = ReadHelpWindow(*file_, index_.signature, entry->offset);
    EXPECT_TRUE(w.ok()) << topic;
    std::string text;
    for (const Cell& c : w->cells) text.push_back(char(c.ch));
    return text;
  }

  std::unique_ptr<File> file_;
  HelpIndex index_;
};

TEST_F(ShippedHelp, EveryScreenTopicHasItsWindow) {
  for (const char* topic : {"LENSLG", "TABLE", "DATA", "CONTROL", "OPT", "REPORTS", "KEYS"}) {
    EXPECT_NE(Text(topic), "") << topic;
  }
}

TEST_F(ShippedHelp, EveryWindowReadsAndEveryReferenceLeadsSomewhere) {
  for (const HelpIndexEntry& e : index_.entries) {
    auto w = ReadHelpWindow(*file_, index_.signature, e.offset);
    ASSERT_TRUE(w.ok()) << e.name;
    for (const HelpRef& ref : w->refs) {
      EXPECT_TRUE(index_.Find(ref.target) != nullptr || ref.target == TopicName("RETURN")) << e.name;
    }
  }
}

TEST_F(ShippedHelp, TheKeyListNamesTheStandIns) {
  const std::string keys = Text("KEYS");
  for (const char* alias : {"Ctrl-Q", "Ctrl-J", "Alt-PgUp", "Alt-PgDn", "Alt-*", "Alt--", "Alt-+"}) {
    EXPECT_NE(keys.find(alias), std::string::npos) << alias;
  }
}

// The form's and the lists' pages name the keys that save and leave with
// their stand-ins; the main page leads to the key page first.
TEST_F(ShippedHelp, TheScreensNameTheirSaveAndLeaveKeys) {
  for (const char* topic : {"DATA", "TABLE"}) {
    const std::string text = Text(topic);
    for (const char* key : {"Ctrl-Enter", "Ctrl-J", "Ctrl-Esc", "Ctrl-Q", "Esc", "F1"})
      EXPECT_NE(text.find(key), std::string::npos) << topic << ": " << key;
  }
  HelpIndexEntry* main = index_.Find(TopicName("LENSLG"));
  ASSERT_NE(main, nullptr);
  auto w = ReadHelpWindow(*file_, index_.signature, main->offset);
  ASSERT_TRUE(w.ok());
  ASSERT_FALSE(w->refs.empty());
  EXPECT_EQ(w->refs[0].target, TopicName("KEYS"));
}

}  // namespace
}  // namespace lenslog
