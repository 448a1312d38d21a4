// helpview: the help windows on a real terminal, without the rest of the
// program. F1 (or Shift-F1) shows the help of TOPIC for a field at ROW, COL
// of WIDTH columns; every other key is shown with its code; Ctrl-X ends.
// The help file LENSLG.HLP is looked for as the program looks for it.
//
//   helpview [--ascii] TOPIC [ROW COL WIDTH]
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "help/help.h"
#include "platform/keyboard.h"
#include "platform/terminal.h"
#include "platform/video.h"

namespace lenslog {
namespace {

struct Options {
  bool ascii = false;
  std::string topic;
  int row = 1, col = 1, width = 1;
};

void PutLine(int row, std::string_view text, uint8_t attr) {
  for (int c = 1; c <= kCols; ++c) {
    const size_t i = size_t(c - 1);
    Video().at(row, c) = Cell{i < text.size() ? uint8_t(text[i]) : uint8_t(' '), attr};
  }
}

// A backdrop to show what the windows cover and what they leave.
void DrawBackdrop(const Options& o) {
  for (int r = 2; r <= kRows - 1; ++r) PutLine(r, std::string(kCols, '\xB0'), 0x3F);
  PutLine(1, " helpview: F1 shows the help of " + o.topic + ", Ctrl-X ends", 0x1F);
  PutLine(kRows, " Key: none", 0x0E);
}

int Run(const Options& o) {
  std::unique_ptr<Terminal> terminal =
      Terminal::OpenOrSayWhy("helpview", TerminalSettingsFromEnvironment(o.ascii));
  if (!terminal) return 1;
  terminal->Install();
  SetHelpFile("LENSLG.HLP");
  DrawBackdrop(o);
  Video().cursor() = {std::clamp(o.row, 1, kRows), std::clamp(o.col, 1, kCols), true, CursorShape::kUnderline};
  for (;;) {
    const KeyCode key = Keys().ReadKey();
    if (key == keys::Ctrl('X')) return 0;
    if (key == keys::F(1) || key == keys::ShiftF(1)) {
      HelpRequest(o.row, o.col, o.width, o.topic);
    } else {
      PutLine(kRows, " Key: " + std::to_string(key), 0x0E);
    }
  }
}

bool ParseOptions(int argc, char** argv, Options& o) {
  std::vector<std::string> words;
  for (int i = 1; i < argc; ++i) {
    if (std::strcmp(argv[i], "--ascii") == 0) o.ascii = true;
    else words.emplace_back(argv[i]);
  }
  if (words.size() != 1 && words.size() != 4) return false;
  o.topic = words[0];
  if (words.size() == 4) {
    o.row = std::atoi(words[1].c_str());
    o.col = std::atoi(words[2].c_str());
    o.width = std::atoi(words[3].c_str());
  }
  return true;
}

}  // namespace
}  // namespace lenslog

int main(int argc, char** argv) {
  lenslog::Options options;
  if (!lenslog::ParseOptions(argc, argv, options)) {
    std::fprintf(stderr, "usage: helpview [--ascii] TOPIC [ROW COL WIDTH]\n");
    return 2;
  }
  return lenslog::Run(options);
}
