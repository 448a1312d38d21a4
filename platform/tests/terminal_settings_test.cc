/*
 * Tests how environment variables become terminal settings, which bytes switch the terminal into
 * and out of the program's mode, and how keys are named. The settings tests go through With, which
 * replaces the real environment by a map, so they neither read nor change the process's own
 * variables. The byte strings are compared whole where their order matters.
 */
#include "platform/terminal_settings.h"

#include <gtest/gtest.h>

#include <map>
#include <string>

#include "platform/key_names.h"

namespace lenslog {
namespace {

// A name not in the map gives nullptr, as getenv does, which keeps unset apart from set but empty.
// The pointers handed out are good only while the map lives.
TerminalSettings With(const std::map<std::string, std::string>& vars, bool ascii = false) {
  return ChooseTerminalSettings(
      [&](const char* name) -> const char* {
        auto it = vars.find(name);
        return it == vars.end() ? nullptr : it->second.c_str();
      },
      ascii);
}

TEST(TerminalSettings, FromTheEnvironment) {
  const TerminalSettings xterm = With({{"TERM", "xterm-256color"}, {"LANG", "en_GB.UTF-8"}});
  EXPECT_EQ(xterm.renderer, (RendererOptions{ColourMode::kAnsi16, false, true}));
  EXPECT_FALSE(xterm.linux_console);
  EXPECT_EQ(xterm.keys.esc_timeout_ms, 50);

  const TerminalSettings console =
      With({{"TERM", "linux"}, {"LC_ALL", "C"}, {"LANG", "en_US.utf8"}});
  EXPECT_TRUE(console.linux_console && console.keys.linux_console);
  EXPECT_TRUE(console.renderer.ascii);  // LC_ALL comes first

  EXPECT_FALSE(With({{"LC_CTYPE", "de_DE.utf8"}}).renderer.ascii);
  // With no locale variable there is no sign of UTF-8, so ASCII is used.
  EXPECT_TRUE(With({}).renderer.ascii);
  EXPECT_TRUE(With({{"LANG", "C.UTF-8"}}, true).renderer.ascii);
  EXPECT_EQ(With({{"NO_COLOR", "1"}, {"COLORTERM", "truecolor"}}).renderer.colours,
            ColourMode::kMonochrome);
  // An empty NO_COLOR counts as unset, so the colours stay.
  EXPECT_EQ(With({{"NO_COLOR", ""}}).renderer.colours, ColourMode::kAnsi16);
  EXPECT_EQ(With({{"TERM", "xterm-direct"}}).renderer.colours, ColourMode::kTrueColour);
}

TEST(TerminalSettings, WhatTermTells) {
  struct Case {
    const char* term;  // nullptr: unset
    bool linux_console, plain_vt, monochrome, synchronised;
    const char* unusable;
  };
  // An unknown name is taken for a capable terminal. An unset TERM and dumb both give a message in
  // unusable, but dumb also turns colours off.
  const Case cases[] = {
      {"xterm-256color", false, false, false, true, ""},
      {"some-new-terminal", false, false, false, true, ""},
      {"linux", true, false, false, true, ""},
      {"vt100", false, true, true, false, ""},
      {"vt220", false, true, true, false, ""},
      {"dumb", false, false, true, true,
       "Lenslog needs a terminal that can move the cursor (TERM=dumb)"},
      {nullptr, false, false, false, true,
       "Lenslog needs a terminal that can move the cursor (TERM is not set)"},
  };
  for (const Case& c : cases) {
    const TerminalSettings s =
        c.term ? With({{"TERM", c.term}, {"LANG", "C.UTF-8"}}) : With({{"LANG", "C.UTF-8"}});
    const char* name = c.term ? c.term : "(unset)";
    EXPECT_EQ(s.linux_console, c.linux_console) << name;
    EXPECT_EQ(s.plain_vt, c.plain_vt) << name;
    EXPECT_EQ(s.renderer.colours == ColourMode::kMonochrome, c.monochrome) << name;
    EXPECT_EQ(s.renderer.synchronised, c.synchronised) << name;
    EXPECT_EQ(s.unusable, c.unusable) << name;
  }

  struct Delay {
    const char* value;
    int ms;
  };
  // Values above 1000 are cut to 1000, and 0 is kept as a valid delay. A negative or unreadable
  // value falls back to 50, the same as when ESCDELAY is unset.
  for (const Delay& d :
       {Delay{"25", 25}, Delay{"0", 0}, Delay{"5000", 1000}, Delay{"-3", 50}, Delay{"x", 50}}) {
    EXPECT_EQ(With({{"ESCDELAY", d.value}}).keys.esc_timeout_ms, d.ms) << d.value;
  }
}

TEST(TerminalSettings, EnterBytesEndWithTheKeyboardProtocol) {
  // In order: the alternate screen, automatic wrap off so that writing the last column cannot
  // scroll, the application keypad, and bracketed paste. Passing true leaves out bracketed paste.
  EXPECT_EQ(TerminalEnterBytes(KeyboardProtocol::kLegacy), "\x1b[?1049h\x1b[?7l\x1b=\x1b[?2004h");
  EXPECT_EQ(TerminalEnterBytes(KeyboardProtocol::kKitty),
            "\x1b[?1049h\x1b[?7l\x1b=\x1b[?2004h\x1b[>29u");
  EXPECT_EQ(TerminalEnterBytes(KeyboardProtocol::kLegacy, true), "\x1b[?1049h\x1b[?7l\x1b=");
  EXPECT_EQ(TerminalEnterBytes(KeyboardProtocol::kModifyOtherKeys),
            "\x1b[?1049h\x1b[?7l\x1b=\x1b[?2004h\x1b[>4;2m");
  EXPECT_EQ(TooSmallNotice(60, 20), "Lenslog needs 80 x 25, this terminal is 60 x 20");
  // modifyOtherKeys goes back to what the user had, not off.
  const std::string reset(TerminalResetBytes(false));
  EXPECT_NE(reset.find("\x1b[>4m"), std::string::npos);
  EXPECT_EQ(reset.find("\x1b[>4;"), std::string::npos);
  // The keypad, wrap and cursor are restored before the alternate screen is left, and the colours
  // are reset last, so that the shell's text starts plain.
  EXPECT_EQ(TerminalResetBytes(true), "\x1b>\x1b[?7h\x1b[?25h\x1b[?1049l\x1b[0m");
}

TEST(KeyNames, NameEveryKindOfCode) {
  struct Case {
    KeyCode key;
    const char* name;
  };
  // Character codes are named in UTF-8, so 0x82 gives é. A code that fits no known kind still gets
  // a name, with its number in decimal: 0x7777 is 30583.
  const Case cases[] = {
      {'a', "a"},
      {0x82, "é"},
      {keys::kEsc, "Esc"},
      {keys::kCtrlSpace, "Ctrl-Space"},
      {keys::kCtrlPgUp, "Ctrl-PgUp"},
      {keys::Ctrl('Q'), "Ctrl-Q"},
      {keys::Ctrl('\\'), "Ctrl-\\"},
      {keys::Alt('0'), "Alt-0"},
      {keys::F(1), "F1"},
      {keys::ShiftF(12), "Shift-F12"},
      {keys::CtrlF(3), "Ctrl-F3"},
      {keys::AltF(10), "Alt-F10"},
      {0x7777, "key 30583"},
  };
  for (const Case& c : cases) EXPECT_EQ(KeyName(c.key), c.name) << c.key;
}

}  // namespace
}  // namespace lenslog
