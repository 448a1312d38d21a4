// termdemo: shows what the terminal layer decodes and draws. Every key read
// is shown with its code and name; Ins switches the cursor shape; Ctrl-C
// counts Ctrl-Breaks; Ctrl-E ends at once with exit code 255 (as a halt
// does); Ctrl-T throws an exception nothing catches; Ctrl-X ends normally.
//
//   termdemo [--ascii]
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <stdexcept>
#include <string>

#include "base/cp437.h"
#include "platform/ctrl_break.h"
#include "platform/key_names.h"
#include "platform/keyboard.h"
#include "platform/terminal.h"
#include "platform/video.h"

namespace lenslog {
namespace {

int breaks = 0;
int keys_read = 0;

// Writes code-page-437 text at a position in one attribute.
void Put(int row, int col, std::string_view text, uint8_t attr) {
  for (char c : text) {
    if (col > kCols) return;
    Video().at(row, col++) = {uint8_t(c), attr};
  }
}

void PutLine(int row, std::string_view text, uint8_t attr) {
  std::string line(text.substr(0, kCols));
  line.resize(kCols, ' ');
  Put(row, 1, line, attr);
}

void CountBreak() {
  TakeBreak();
  PutLine(4, " Breaks: " + std::to_string(++breaks), 0x07);
}

void DrawFrame() {
  Video().Fill({' ', 0x07});
  PutLine(1, "                              Lenslog terminal demo", 0x1F);
  PutLine(17, " Keys show their codes. Ins: cursor shape. Ctrl-C: break. Ctrl-X: end.", 0x07);
  // Every foreground on every background.
  for (int bg = 0; bg < 8; ++bg) {
    for (int fg = 0; fg < 16; ++fg) Put(6 + bg, 4 + fg * 3, "Ab", uint8_t(bg << 4 | fg));
  }
  Put(6, 56, "\xC9\xCD\xCD\xCD\xCD\xBB", 0x0E);
  Put(7, 56, "\xBA\x01\x03\x82\xE1\xBA", 0x0E);
  Put(8, 56, "\xC8\xCD\xCD\xCD\xCD\xBC", 0x0E);
  Put(10, 56, "blink", 0x8C);
}

void ShowKey(KeyCode key, std::string& history) {
  PutLine(3,
          " Key: " + std::to_string(key) + " " + Utf8ToCp437(KeyName(key)) + "  #" +
              std::to_string(++keys_read),
          0x0E);
  history = (std::to_string(key) + " " + history).substr(0, kCols);
  PutLine(20, " Codes: " + history, 0x07);
}

int Run(bool ascii) {
  std::unique_ptr<Terminal> terminal =
      Terminal::OpenOrSayWhy("termdemo", TerminalSettingsFromEnvironment(ascii));
  if (!terminal) return 1;
  terminal->Install();
  SetBreakHook(&CountBreak);
  DrawFrame();
  Video().cursor() = {3, 2, true, CursorShape::kUnderline};
  std::string history;
  PutLine(4, " Breaks: 0", 0x07);
  for (;;) {
    const KeyCode key = Keys().ReadKey();
    if (key == keys::Ctrl('X')) return 0;
    if (key == keys::Ctrl('E')) std::exit(255);
    if (key == keys::Ctrl('T')) throw std::runtime_error("termdemo: an exception nothing catches");
    if (key == keys::kIns) {
      CursorShape& shape = Video().cursor().shape;
      shape = shape == CursorShape::kUnderline ? CursorShape::kHalfBlock : CursorShape::kUnderline;
    }
    ShowKey(key, history);
  }
}

}  // namespace
}  // namespace lenslog

int main(int argc, char** argv) {
  bool ascii = false;
  for (int i = 1; i < argc; ++i) {
    if (std::strcmp(argv[i], "--ascii") == 0) {
      ascii = true;
    } else {
      std::fprintf(stderr, "usage: termdemo [--ascii]\n");
      return 2;
    }
  }
  return lenslog::Run(ascii);
}
